// The application object: start-up, the configuration state, the word base
// object, the flags shared by the panes, and the commands that are not tied
// to one pane. One per process.
#pragma once

#include <QFont>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "app/hook.h"
#include "config/config_file.h"
#include "config/data_folder.h"
#include "wordbase/word_string.h"

class QComboBox;
class QLineEdit;
class QLocalServer;
class QScrollBar;

namespace lexara {

class CInput;
class CLXList;
class CMainFrame;
class CLexaraViewWeb;
class CProgressDlg;
class QtPrompts;

class CCorvaneApp : public QObject {
  Q_OBJECT

 public:
  struct Options {
    QString data_dir;      // --data-dir; else the usual rule
    bool splash = true;    // the start-up splash window and its pauses
    bool listen = true;    // answer `lexara --paste` on a local socket
    QString lookup;        // --lookup WORD: typed into the main edit box after start
    // With lookup: print the wall-clock time at which the entry was shown
    // ("shown NANOSECONDS" on standard error) and quit; for the start-up bench.
    bool quit_after_lookup = false;
  };

  explicit CCorvaneApp(Options options);
  ~CCorvaneApp() override;

  // The one application object while it lives.
  static CCorvaneApp* Instance();

  // Start-up; false ends the program (the message has been shown).
  bool InitInstance();

  bool RefreshDictionary();
  void SetInputFont();
  void UpdateStatusPane();
  void AddToHistory();
  void ShowEntry(const std::u16string& entry_text);
  bool WordExists(const std::u16string& key) { return m_ws->WordExists(key); }

  // Commands.
  void OnFileOpen();         // choose a dictionary (src/dicts/)
  void OnAddNewWord();       // the word editor (src/editor/)
  void OnEditCurrentWord();
  void OnSave();
  void OnDeleteCurrentWord();
  void OnViewHistory();
  void OnClearHistory();
  void OnHelpTopics();
  void OnAbout();
  void OnPaste();
  void OnCopy();
  bool CanSave() const;
  bool CanEditCurrentWord() const;
  bool CanDeleteCurrentWord() const;
  bool CanClearHistory() const;
  // Re-lays out the input pane (and so refreshes the dictionary).
  void RelayoutInput();
  void RelayoutOutput();
  // The save question at exit (Yes and No).
  void AskSaveAtExit();

  // Questions and messages go through these, so tests can answer them.
  QMessageBox::StandardButton Ask(const QString& text, QMessageBox::StandardButtons buttons,
                                  QMessageBox::Icon icon);
  void Tell(const QString& text);
  std::function<QMessageBox::StandardButton(const QString&, QMessageBox::StandardButtons)>
      answer_override;
  std::function<void(const QString&)> tell_override;

  // The folder of the word base files and "Lexara.cfg", with a trailing '/'.
  std::string m_strFolder;
  InstanceLock m_hMutex;
  AppConfig m_config;
  std::unique_ptr<CWordString> m_ws;
  int m_bReopen = 1;
  bool m_bSuppressChange = false;
  int m_bFromHistory = 0;
  int m_nFontHeight = 3;
  QFont m_fontInput;

  // Borrowed from the panes; cleared when they go.
  QPointer<CInput> m_pInputView;
  QPointer<QLineEdit> m_pMainEdit;
  QPointer<QLineEdit> m_pPasteEdit;
  QPointer<CLXList> m_pWordList;
  QPointer<QScrollBar> m_pScrollBar;
  QPointer<QComboBox> m_pHistoryBox;
  QPointer<CLexaraViewWeb> m_pDisplayView;
  QPointer<CMainFrame> m_pMainFrame;

  HookLibrary* hook() const { return hook_.get(); }
  void SetHook(std::unique_ptr<HookLibrary> hook) { hook_ = std::move(hook); }
  CProgressDlg* progress() const { return progress_.get(); }
  const Options& options() const { return options_; }

  // The local socket name that `lexara --paste` talks to for a data folder.
  static QString PasteServerName(const std::string& folder);

 private:
  void ShowSplash();
  void StartPasteServer();

  Options options_;
  std::unique_ptr<HookLibrary> hook_;
  std::unique_ptr<CProgressDlg> progress_;
  std::unique_ptr<QtPrompts> prompts_;
  QLocalServer* paste_server_ = nullptr;
};

}  // namespace lexara
