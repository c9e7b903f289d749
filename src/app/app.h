// The application object: start-up, the configuration state, the word base
// object, the flags shared by the panes, and the window's commands. One per
// process. The panes and dialogs see it only through the host interfaces of
// their own folders (ui/pane_host.h, editor/editor_host.h,
// dicts/dictionary_host.h).
#pragma once

#include <QElapsedTimer>
#include <QFont>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/hook.h"
#include "config/config_file.h"
#include "config/data_folder.h"
#include "dicts/dictionary_host.h"
#include "editor/editor_host.h"
#include "formats/installed_dicts.h"
#include "ui/pane_host.h"
#include "wordbase/word_string.h"

class QComboBox;
class QLineEdit;
class QLocalServer;
class QPrinter;
class QMenu;
class QScrollBar;
class QSplashScreen;

namespace lexara {

class CInput;
class CLXList;
class CHelpWindow;
class CMainFrame;
class CForgiving;
class CMissedWordsKeeper;
class CFavouritesKeeper;
class CLexaraViewWeb;
class HistoryFile;
class CProgressDlg;
class QtPrompts;

class CCorvaneApp : public QObject, public FrameHost, public EditorHost, public DictionaryHost {
  Q_OBJECT

 public:
  struct Options {
    QString data_dir;    // --data-dir; else the usual rule
    bool splash = true;  // the start-up splash window and its pauses
    bool listen = true;  // answer `lexara --paste` on a local socket
    QString lookup;      // --lookup WORD: typed into the main edit box after start
    // With lookup: print the wall-clock time at which the entry was shown
    // ("shown NANOSECONDS" on standard error) and quit; for the start-up bench.
    bool quit_after_lookup = false;
    // The file named on the command line (the desktop's "lexara %f"): an
    // entry file to add to the data folder.
    QString open_file;
    // Where the installed dictionaries are looked for; unset: the usual
    // places (DefaultInstalledRoots).
    std::optional<InstalledRoots> installed_roots;
    // The file layer of the data folder; unset: Env::Default(). Whether the
    // folder can be written is its CanWrite.
    Env* env = nullptr;
  };

  explicit CCorvaneApp(Options options);
  ~CCorvaneApp() override;

  // The one application object while it lives.
  static CCorvaneApp* Instance();

  // Start-up; false ends the program (the message has been shown).
  bool InitInstance();

  // Refresh (app.cc).
  bool RefreshDictionary() override;
  void SetInputFont();
  void UpdateStatusPane();
  // The word of box 1000 into the history when its entry is shown, unless
  // the history box shows it already (it came from there) or it is the
  // newest item.
  void AddToHistory() override;
  void ShowEntry(const std::u16string& entry_text) override;
  bool WordExists(const std::u16string& key) { return ws_->WordExists(key); }
  // The current record's dictionary opened afresh at its first entry, with
  // the panes cleared before and laid out after; false when it could not
  // be opened (the panes stay cleared).
  bool ReopenCurrentDictionary() override;
  // An empty main edit box and a cleared display.
  void ClearPanes();
  // Makes record `index` current and opens it afresh; false when it could
  // not be opened (the entry pane then offers the installed dictionaries).
  bool MakeCurrent(int index);
  // Re-lays out the input pane (and so refreshes the dictionary).
  void RelayoutInput();
  void RelayoutOutput();

  // Commands (commands.cc).
  void RunCommand(int id) override;
  bool IsCommandEnabled(int id) const override;
  bool IsCommandChecked(int id) const override;
  void OnFileOpen();
  void OnAddNewWord();
  void OnEditCurrentWord();
  void OnSave();
  void OnDeleteCurrentWord();
  void OnViewHistory();
  void OnClearHistory();
  // Back and Forward: the older and the newer word of the history.
  void OnHistoryBack();
  void OnHistoryForward();
  bool CanGoBack() const;
  bool CanGoForward() const;
  void OnFollowInputLanguage();
  // What the window adds to a lookup (ui/forgiving.h); null before start-up.
  CForgiving* Forgiving() const { return forgiving_.get(); }
  void OnHelpTopics() override;
  void OnAbout();
  void OnPaste();
  void OnCopy();
  bool CanSave() const;
  bool CanEditCurrentWord() const;
  bool CanDeleteCurrentWord() const;
  bool CanClearHistory() const;
  // The writing tools (writing.cc).
  void OnUndo();
  void OnRedo();
  bool CanUndo() const;
  bool CanRedo() const;
  // The Undo and Redo items name the step they take back or do again.
  void UpdateUndoTexts();
  void OnFindInEntries();
  bool CanFindInEntries() const;
  void OnMissedWords();
  void OnRestoreDeleted();
  CMissedWordsKeeper* MissedKeeper() const { return missed_.get(); }
  // View, Add to Favourites and View, Favourites (favourites.cc).
  void OnAddToFavourites();
  void OnViewFavourites();
  bool CanAddToFavourites() const;
  CFavouritesKeeper* FavouritesKeeper() const { return favourites_.get(); }
  // The reading aids of the entry pane (reading.cc).
  void OnFindInEntry();
  void OnZoomIn();
  void OnZoomOut();
  void OnZoomActualSize();
  void OnPrintEntry();
  void OnSaveEntryAs();
  bool CanUseEntryPane() const;
  bool CanZoomIn() const;
  bool CanZoomOut() const;
  bool CanZoomActualSize() const;
  bool CanPrintEntry() const;
  bool CanSaveEntry() const;
  // The entry pane's zoom factor for the current dictionary.
  double Zoom() const { return zoom_; }
  // Sets it (and keeps it for the dictionary): clamped to the factors the
  // settings may hold.
  void SetZoom(double factor);
  // Print asks for the printer with this instead of the print dialog (true:
  // print); Save Entry As asks for the file with this instead of the file
  // dialog (given the name it suggests; empty: cancelled).
  using PrintAsker = std::function<bool(QPrinter*)>;
  using SaveChooser = std::function<QString(const QString& suggested)>;
  void SetPrintAsker(PrintAsker ask) { print_asker_ = std::move(ask); }
  void SetSaveChooser(SaveChooser choose) { save_chooser_ = std::move(choose); }
  // The save question at exit (Yes and No).
  void AskSaveAtExit();
  // The save question before another dictionary becomes current (Yes, No
  // and Cancel); false when the user cancelled.
  bool AskSaveBeforeSwitch();

  // The installed dictionaries (import.cc): what the entry pane offers while
  // the current dictionary cannot be opened, and the File, Import menu.
  std::vector<InstalledDict> FindInstalled() const;
  // Imports one with the progress dialog and makes it current; false when
  // the user cancelled, the import failed (the message has been shown) or
  // the new dictionary could not be opened.
  bool ImportInstalled(const InstalledDict& dict);
  // The New Dictionary dialog; the dictionary it creates becomes current.
  bool NewEmptyDictionary();
  // Whether the entry pane offers the imports now (the current dictionary
  // could not be opened at the last refresh).
  bool OfferShown() const { return open_failed_; }
  // The offer's markup as the entry pane shows it, with its links.
  std::u16string OfferMarkup();
  // The records other than the current one whose entry file is in the
  // folder, in record order: what the offer lists before the installed ones.
  std::vector<std::u16string> OwnOpenable() const;
  // Fills the File, Import menu anew from the installed dictionaries.
  void FillImportMenu(QMenu* menu);
  // A dictionary file of any format the import reads (ours, or through the
  // converter): imported with the progress dialog under a free name made of
  // the file's name, made current. False as ImportInstalled.
  bool ImportFile(const QString& path);
  // The file dialog of File, Import, From a File, then ImportFile.
  void ChooseImportFile();
  // File, Import, New Reversed Dictionary: the current dictionary the other
  // way round (formats/reverse.h) under a name asked for (offered by
  // ReversedName), or under `name` when it is not empty; made current.
  // False as ImportInstalled.
  bool NewReversedDictionary(const QString& name = {});
  // The entry file named on the command line: after the question, copied
  // into the data folder under its name as a new record, which becomes
  // current. Refused with a message when it is not an entry file, its name
  // is not a valid one or is taken. True when it was added.
  bool OfferFileArgument(const QString& path);
  // The user guide's window (null until help was asked for).
  CHelpWindow* HelpWindow() const;

  // Questions and messages go through these, so tests can answer them.
  QMessageBox::StandardButton Ask(const QString& text, QMessageBox::StandardButtons buttons,
                                  QMessageBox::Icon icon) override;
  void Tell(const QString& text) override;
  QMessageBox::StandardButton AskDefaultNo(const QString& text) override;
  // The data folder cannot be written (decided at start-up): the dictionary
  // is open for reading only, nothing is written into the folder, and the
  // commands that would write are disabled with ReadOnlyTip as their tip.
  bool ReadOnly() const override { return read_only_; }
  QString ReadOnlyTip() const override;
  using Answerer =
      std::function<QMessageBox::StandardButton(const QString&, QMessageBox::StandardButtons)>;
  void SetAnswerOverride(Answerer answer) { answer_override_ = std::move(answer); }
  void SetTellOverride(std::function<void(const QString&)> tell) {
    tell_override_ = std::move(tell);
  }

  // The configuration state and the word base object (null before
  // InitInstance has made it).
  AppConfig& Config() override { return config_; }
  CWordString* WordBase() override { return ws_.get(); }
  const std::string& DataFolder() const override { return m_strFolder; }
  CMainFrame* MainFrame() const;

  // PaneHost.
  void SuppressNextChange() override { m_bSuppressChange = true; }
  bool TakeSuppressedChange() override;
  void MarkLookupFromHistory() override;
  bool FollowLinkElsewhere(const std::u16string& word) override;
  void AttachInputControls(CInput* input) override;
  void AttachInputView(CInput* input) override;
  void AttachOutput(COutput* output) override;
  CInput* InputView() const override;
  CLXList* WordList() const override;
  QLineEdit* PasteEdit() const override;

  // FrameHost.
  void InstallHook(int32_t window) override;
  void FrameClosing() override;

  // EditorHost.
  const FontRecord& OutputFont() override;
  int OutputFontHeight() const override { return m_nFontHeight; }
  bool TextView() override { return config_.m_bTextView == 1; }
  void SetTextView(bool text_view) override { config_.m_bTextView = text_view ? 1 : 0; }
  CEditToolbar* MainFormatBar() const override;
  QMenu* MainEditMenu() const override;

  // DictionaryHost.
  void ApplyFonts(bool output_too) override;

  // The folder of the word base files and "Lexara.cfg", with a trailing '/'.
  std::string m_strFolder;
  InstanceLock m_hMutex;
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

  HookLibrary* hook() const { return hook_.get(); }
  void SetHook(std::unique_ptr<HookLibrary> hook) { hook_ = std::move(hook); }
  CProgressDlg* progress() const { return progress_.get(); }
  const Options& options() const { return options_; }

  // The local socket name that `lexara --paste` talks to for a data folder.
  static QString PasteServerName(const std::string& folder);

 private:
  void ShowSplash(const std::function<void()>& prepare);
  // Closes the splash window once the main window shows, and not before its
  // last line has been seen.
  void FinishSplash();
  void StartPasteServer();
  // The --lookup word, once the window has settled.
  void LookupFromCommandLine();
  void WatchStartForBench();
  void ScanAhead();
  void SetOpenFailed(bool failed);
  void OnCommandLink(const QString& verb, const QString& argument);
  void ShowUserGuide();
  void KeepCurrentStored();
  // headword: what the add mode's headword box starts with.
  void RunWordEditor(const char* mode, const QString& headword = QString());
  void UndoOrRedo(bool undo);
  QMessageBox::StandardButton ShowQuestion(const QString& text,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::Icon icon,
                                           QMessageBox::StandardButton default_button);
  // In a folder that cannot be written: the tips of the commands that would
  // write, the import menu and the status bar's note.
  void ShowReadOnly();
  // The history box's items read from "Lexara.json", and written back
  // (at most every few seconds) whenever they change.
  void LoadHistory();
  void HistoryChanged();
  // The item of the history box whose word box 1000 shows: the one the
  // last history lookup chose while the box still holds what it wrote, or
  // the selected item when the box's word folds to it; -1 when neither.
  int ShownHistoryIndex() const;
  // Looks item i of the history box up as a choice in it.
  void WalkHistory(int i);
  // The zoom kept for the current dictionary, into the display.
  void RestoreZoom();
  // The zoom changes not yet in "Lexara.json", written now.
  void FlushZoom();

  Options options_;
  Env* env_;
  bool read_only_ = false;
  AppConfig config_;
  std::unique_ptr<CWordString> ws_;
  std::future<EntryScan> scan_ahead_;  // see ScanAhead
  QPointer<CMainFrame> main_frame_;
  Answerer answer_override_;
  std::function<void(const QString&)> tell_override_;
  std::unique_ptr<HookLibrary> hook_;
  std::unique_ptr<CProgressDlg> progress_;
  std::unique_ptr<QtPrompts> prompts_;
  QLocalServer* paste_server_ = nullptr;
  std::unique_ptr<QSplashScreen> splash_;
  QElapsedTimer splash_clock_;  // since the splash's last line
  bool open_failed_ = false;
  QString command_key_;                      // of the offer's links
  std::vector<InstalledDict> offered_;       // what the offer's links name, by index
  std::vector<std::u16string> own_offered_;  // the folder's dictionaries it names
  QPointer<CHelpWindow> help_;
  std::unique_ptr<CForgiving> forgiving_;
  std::unique_ptr<CMissedWordsKeeper> missed_;
  std::unique_ptr<CFavouritesKeeper> favourites_;
  std::unique_ptr<HistoryFile> history_file_;
  QTimer* history_flush_ = nullptr;
  // The item the last history lookup chose, and the text it left in box
  // 1000 (see ShownHistoryIndex).
  int walk_index_ = -1;
  QString walk_text_;
  mutable QPointer<QMenu> editor_menu_;  // the word editor's context menu
  double zoom_ = 1.0;
  std::map<std::u16string, double> zoom_unsaved_;  // by dictionary name
  QTimer* zoom_flush_ = nullptr;
  PrintAsker print_asker_;
  SaveChooser save_chooser_;
  std::unique_ptr<QPrinter> printer_;  // while a print runs
};

}  // namespace lexara
