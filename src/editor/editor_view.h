// The word editor's HTML view: a blank document in design mode whose
// formatting is done by the engine's editing commands. The page runs no
// script of its own (an entry is data, and may carry handlers); every
// editing command, status query and read of the body is a script of the
// application's world, which the page's settings do not switch off.
//
// The engine answers scripts asynchronously, so the button states come from
// one script per toolbar pass that gathers the status of every mapped
// command; the buttons show the answer as soon as it arrives. Commands that
// must meet a minimum status check it in the same script that executes
// them.
#pragma once

#include <QMenu>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWebEngineView>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/toolbar_ex.h"

namespace lexara {

class CFormatMenu;
class EditorHost;

class CLexaraViewEditor : public QWebEngineView, public CCmdUITarget {
  Q_OBJECT

 public:
  // One row of the editing command map.
  struct MapRow {
    int command;  // the command id of a button or menu item
    int idm;      // the editing command
    bool check;   // the button shows the latched state
  };
  static const std::vector<MapRow>& CommandMap();
  static const MapRow* FindCommand(int command);
  // The engine's name of an editing command; our own commands have names
  // that begin with '#'. Null for a number we do not know.
  static const char* EngineCommand(int idm);
  // "%.2x%.2x%.2x" of red, green and blue.
  static QString ColorText(const QColor& color);

  // host must outlive the view.
  CLexaraViewEditor(EditorHost* host, QWidget* parent);
  ~CLexaraViewEditor() override;

  // First update: the blank document, switched into design mode.
  void InitialUpdate();
  // The blank document is loaded and editable.
  bool IsReady() const { return ready_; }
  // The editing HTML of an entry text into the body.
  void RenderEditorEntry(const std::u16string& entry_text);

  using Done = std::function<void(bool ok)>;
  // Executes an editing command when its status has every flag of
  // `minimum`; `done` learns whether it ran.
  void ExecCommand(int idm, int minimum, const QVariant& value = {}, Done done = {});
  // The output value of an editing command (font name, font size, block
  // format) when its status has every flag of `minimum`.
  void QueryValue(int idm, int minimum, std::function<void(bool ok, const QVariant&)> done);
  // The status flags of editing commands, in one script.
  void QueryStatus(const std::vector<int>& idms, std::function<void(std::map<int, int>)> done);
  // The status that the last pass gathered; 0 before the first answer.
  int CachedStatus(int idm) const;

  // Commands of the format toolbar (through the dialog) and of the
  // context menu: the map's commands and the block formats 200 .. 300.
  void OnCommand(int command);
  void OnBlockFormat(int command);
  void InsertImage();
  void InsertHyperlink();
  // The colour chooser placed with its top-left corner at the bottom-right
  // of `anchor` (screen coordinates; ignored when empty).
  void ChooseForeColor(const QRect& anchor);
  // The block format menu with its left edge at `at` (screen coordinates).
  void ShowBlockFormatMenu(const QPoint& at);
  // The Edit menu of the main window with the editing states of its items.
  void ShowContextMenu(const QPoint& global_pos);

  // The body's inner HTML (html) or inner text, as the entry text to store;
  // empty when there is no body. It holds no U+000A: a line break that the
  // markup shows as one (a <pre> block, white space that keeps its lines)
  // becomes <br>, every other line feed a space, so that no two words run
  // together.
  void GetEditorText(bool html, std::function<void(const QString&)> done);
  // Every U+000A of `text` as a space.
  static QString LineFeedsAsSpaces(QString text);
  // What Save in text view would store (GetEditorText's plain text) and the
  // entry's own markup: the body's markup as Save in HTML view stores it,
  // without the font element that opening an entry puts around it.
  void ReadTextAndMarkup(std::function<void(const QString& text, const QString& markup)> done);
  // Storing `text` in place of `markup` loses nothing but white space. The
  // markup's spellings of characters that plain text shows the same ("&amp;",
  // "&gt;", "&nbsp;") count as those characters; "&lt;" does not, since a
  // stored "<" would be read as markup.
  static bool PlainTextKeepsMarkup(const QString& text, const QString& markup);
  // The body's inner HTML as the engine writes it out; ok is false when
  // there is no body.
  void ReadBodyHtml(std::function<void(bool ok, const QString& html)> done);

  // The families of `names` that the view draws text with: a family it
  // does not have, or one without the letters of the dictionaries' scripts
  // (Latin, Cyrillic, Armenian, Greek), leaves the text as it was and is
  // left out. In the order given.
  void ShownFamilies(const QStringList& names, std::function<void(const QStringList&)> done);

  // Keeps the boxes of the main window's hidden format toolbar in step with
  // the caret.
  void UpdateFontBoxes();

  CFormatMenu* BlockFormatMenu() const { return m_pBlockFormatMenu; }
  QMenu* ContextMenu() const { return context_menu_; }

  // CCmdUITarget.
  bool OnUpdateCmdUI(CCmdUI& ui) override;
  void OnUpdateUI() override;

 signals:
  void Ready();
  // A status pass has been answered.
  void StatusUpdated();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  // Runs body (an expression over the editing helpers) once the document is
  // editable; `done` gets its value. Scripts run in the order given.
  void RunScript(const QString& body, std::function<void(const QVariant&)> done = {});
  void Run(const QString& body, std::function<void(const QVariant&)> done);
  void RequestStatus();
  void AskAndInsert(int idm, const char* title, const char* prompt, bool url_from_file);

  EditorHost* host_;
  CFormatMenu* m_pBlockFormatMenu = nullptr;
  QPointer<QMenu> context_menu_;
  bool loaded_ = false;
  bool ready_ = false;
  std::vector<std::pair<QString, std::function<void(const QVariant&)>>> pending_;
  std::map<int, int> status_;
  bool status_pending_ = false;
  QString font_name_;
  bool font_name_ok_ = false;
  int font_size_ = 0;
  // Answers that arrive after the view has gone find this expired.
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace lexara
