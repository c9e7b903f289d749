/*
 * Turns a web engine view into a rich text editor whose edits, queries and reads are scripts sent
 * to the page, with results coming back later through callbacks. Scripts asked for before the
 * blank page has loaded wait in a queue; the first load switches on editing and then sends them in
 * order. A menu or toolbar command is looked up in the command map, becomes an engine command name
 * and runs with the status flags it needs. Status and the caret's font are fetched in one pass and
 * cached, and command updates read that cache, so they show the last answered pass. A shared life
 * token keeps answers from reaching a view that is gone.
 */
#include "editor/editor_view.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QInputDialog>
#include <QJsonDocument>
#include <QMenu>
#include <QRegularExpression>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineSettings>

#include "editor/editor_host.h"
#include "editor/editor_ids.h"
#include "editor/format_menu.h"
#include "editor/picture_dialog.h"
#include "render/entry_html.h"
#include "ui/edit_toolbar.h"
#include "ui/font_map.h"
#include "ui/url_guard.h"
#include "ui/web_view.h"

namespace lexara {

namespace {

// Bits 1 and 2, so 3. The picture and link insertions pass idm::kSupported alone instead.
constexpr int kSupportedEnabled = idm::kSupported | idm::kEnabled;

// Our own editing commands, which the engine does not have.
constexpr char kOwnPosition[] = "#position";
constexpr char kOwnBlockFormats[] = "#blockformats";

// The editing helpers every script starts with (editor_helpers.js, compiled
// in as a resource), after the block format tags they use.
QString Helpers(const QString& tags_literal) {
  QFile file(QStringLiteral(":/editor/editor_helpers.js"));
  // Every script begins with these helpers, so without the resource no command could run; the
  // program stops here.
  if (!file.open(QIODevice::ReadOnly)) qFatal("editor_helpers.js is not compiled in");
  // arg() fills only the short first line; the file's text is appended afterwards, so percent
  // signs in it are left alone.
  return QStringLiteral("var TAGS = %1;\n").arg(tags_literal) + QString::fromUtf8(file.readAll());
}

// A value as a script literal: the first element of a JSON array.
QString Literal(const QVariant& v) {
  // The array is there because a JSON document holds an array or an object, not a bare value. The
  // text a"b becomes ["a\"b"][0], so quotes and backslashes stay inside one script string; an
  // invalid QVariant becomes [null][0].
  return QString::fromUtf8(
             QJsonDocument::fromVariant(QVariantList{v}).toJson(QJsonDocument::Compact)) +
         QStringLiteral("[0]");
}

QString BlockTagsLiteral() {
  QVariantList tags;
  for (const BlockFormat& f : BlockFormats()) tags.push_back(QString::fromLatin1(f.tag));
  return QString::fromUtf8(QJsonDocument::fromVariant(tags).toJson(QJsonDocument::Compact));
}

// The first family of a CSS font list, unquoted.
QString FirstFamily(QString css) {
  // From "Times New Roman", serif the cut at the comma leaves the quoted name, and the quotes come
  // off below.
  const int comma = css.indexOf(QLatin1Char(','));
  if (comma >= 0) css.truncate(comma);
  css = css.trimmed();
  // The size test matters for a lone quote mark, which is its own first and last character; it is
  // returned unchanged.
  if (css.size() >= 2 && (css.front() == QLatin1Char('"') || css.front() == QLatin1Char('\'')) &&
      css.back() == css.front())
    css = css.mid(1, css.size() - 2);
  return css;
}

// Only the blank entry page is ever loaded: a dropped file or a link cannot
// take the editor somewhere else. The page is on the entry profile, whose
// guard keeps the entry's markup from loading anything but local pictures.
class EditorPage : public QWebEnginePage {
 public:
  explicit EditorPage(QObject* parent) : QWebEnginePage(EntryProfile(), parent) {}
  bool loaded = false;

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool main_frame) override {
    // Frames inside the page are refused, and so is the entry page itself once the view has set
    // loaded after the first load.
    return main_frame && !loaded && IsEntryPage(url);
  }
};

}  // namespace

// --- the command map -----------------------------------------------------------------

const std::vector<CLexaraViewEditor::MapRow>& CLexaraViewEditor::CommandMap() {
  namespace e = editor_ids;
  // The last column says whether OnUpdateCmdUI also sets a check mark. Each engine number used
  // here needs a name in EngineCommand, because RequestStatus converts that name without testing
  // for null. The two position commands share one number and differ in the value that OnCommand
  // passes.
  static const std::vector<MapRow> kMap = {
      {e::kCut, idm::kCut, false},
      {e::kCopy, idm::kCopy, false},
      {e::kPaste, idm::kPaste, false},
      {e::kUndo, idm::kUndo, false},
      {e::kSelectAll, idm::kSelectAll, false},
      {e::kIndent, idm::kIndent, false},
      {e::kOutdent, idm::kOutdent, false},
      {e::kInsertImage, idm::kImage, false},
      {e::kPositionAbsolute, idm::kAbsolutePosition, false},
      {e::kPositionStatic, idm::kAbsolutePosition, false},
      {e::kHyperlink, idm::kHyperlink, false},
      {e::kBold, idm::kBold, true},
      {e::kItalic, idm::kItalic, true},
      {e::kUnderline, idm::kUnderline, true},
      {e::kBulletedList, idm::kUnorderList, true},
      {e::kNumberedList, idm::kOrderList, true},
      {e::kJustifyLeft, idm::kJustifyLeft, true},
      {e::kJustifyCenter, idm::kJustifyCenter, true},
      {e::kJustifyRight, idm::kJustifyRight, true},
  };
  return kMap;
}

// The result points into the static table, so it stays valid. Null means the command is not
// mapped, as with the font name, font size and text colour ids, which have no row.
const CLexaraViewEditor::MapRow* CLexaraViewEditor::FindCommand(int command) {
  for (const MapRow& r : CommandMap())
    if (r.command == command) return &r;
  return nullptr;
}

// The name goes to the script helpers exec, status and output. Null marks an unknown number:
// ExecCommand and QueryValue then answer false without running a script, and QueryStatus leaves
// the number out.
const char* CLexaraViewEditor::EngineCommand(int number) {
  switch (number) {
    case idm::kCut:
      return "cut";
    case idm::kCopy:
      return "copy";
    case idm::kPaste:
      return "paste";
    case idm::kUndo:
      return "undo";
    case idm::kSelectAll:
      return "selectAll";
    case idm::kIndent:
      return "indent";
    case idm::kOutdent:
      return "outdent";
    case idm::kImage:
      return "insertImage";
    case idm::kHyperlink:
      return "createLink";
    case idm::kBold:
      return "bold";
    case idm::kItalic:
      return "italic";
    case idm::kUnderline:
      return "underline";
    case idm::kOrderList:
      return "insertOrderedList";
    case idm::kUnorderList:
      return "insertUnorderedList";
    case idm::kJustifyLeft:
      return "justifyLeft";
    case idm::kJustifyCenter:
      return "justifyCenter";
    case idm::kJustifyRight:
      return "justifyRight";
    case idm::kForeColor:
      return "foreColor";
    case idm::kFontName:
      return "fontName";
    case idm::kFontSize:
      return "fontSize";
    case idm::kBlockFormat:
      return "formatBlock";
    case idm::kAbsolutePosition:
      return kOwnPosition;
    case idm::kGetBlockFormats:
      return kOwnBlockFormats;
    default:
      return nullptr;
  }
}

// The precision pads each part to two digits: red 255, green 0, blue 10 gives ff000a. The "#" is
// added later by ExecCommand.
QString CLexaraViewEditor::ColorText(const QColor& color) {
  return QString::asprintf("%.2x%.2x%.2x", color.red(), color.green(), color.blue());
}

// --- the view --------------------------------------------------------------------------

CLexaraViewEditor::CLexaraViewEditor(EditorHost* host, QWidget* parent)
    : QWebEngineView(parent), host_(host) {
  setObjectName(QString::number(editor_ids::kEditorView));
  setAccessibleName(tr("Entry text"));
  auto* page = new EditorPage(this);
  setPage(page);
  QWebEngineSettings* s = page->settings();
  // This switches off script in the page's main world only. Run uses ApplicationWorld, which still
  // works; moving our scripts to the main world would stop all editing.
  s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
  s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  // Cut, copy and paste are our scripts' commands; with the page's script
  // off, nothing else can reach the clipboard.
  s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
  s->setAttribute(QWebEngineSettings::JavascriptCanPaste, true);
  // A face that the desktop lacks falls back to its sans family.
  ApplyEntryFonts(s);
  // With this policy Qt delivers menu requests to contextMenuEvent, where our own menu is built.
  setContextMenuPolicy(Qt::DefaultContextMenu);
  connect(this, &QWebEngineView::loadFinished, this, [this, page](bool) {
    // The setup must happen once: a later loadFinished would send the styles again and emit Ready
    // again.
    if (loaded_) return;
    // From here RunScript sends directly instead of queueing, and the page refuses further
    // navigation.
    loaded_ = true;
    page->loaded = true;
    // The fallback style goes into the head, outside the edited body.
    Run(EntryStyleScript(), {});
    const QString colours = PagePaletteScript(QApplication::palette());
    if (!colours.isEmpty()) Run(colours, {});
    // Ready comes from this script's answer, not from the load itself, so a listener finds ready_
    // set and the request for design mode already carried out.
    Run(QStringLiteral("(d.designMode = 'on') === 'on'"), [this](const QVariant&) {
      ready_ = true;
      emit Ready();
    });
    // The queue is moved out before it is walked, so nothing done on the way can change the list
    // being iterated; clear() then gives the moved-from member a definite empty state.
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& [body, done] : pending) Run(body, std::move(done));
  });
}

// Dropping the token first means that an answer arriving while the page and the base class are
// torn down finds it expired and does not touch this object.
CLexaraViewEditor::~CLexaraViewEditor() { life_.reset(); }

// Nothing is sent to the page until this load has finished; requests made earlier just collect in
// pending_.
void CLexaraViewEditor::InitialUpdate() { load(EntryPageUrl()); }

// Callers need not wait for Ready. A queued request keeps its place and its callback, which is
// called once the script has run.
void CLexaraViewEditor::RunScript(const QString& body, std::function<void(const QVariant&)> done) {
  if (!loaded_) {
    pending_.emplace_back(body, std::move(done));
    return;
  }
  Run(body, std::move(done));
}

void CLexaraViewEditor::Run(const QString& body, std::function<void(const QVariant&)> done) {
  // Built on the first script and kept, so the resource is read and the tag list is made only
  // once.
  static const QString helpers = Helpers(BlockTagsLiteral());
  // The body must be a single expression, since it lands inside return (...); loops need their own
  // function, as in QueryStatus. Both values go into one arg() call, which substitutes in a single
  // pass, so a "%1" or "%2" inside the helpers or the user's text is not taken for a placeholder.
  const QString script = QStringLiteral("(function(){%1\nreturn (%2);})()").arg(helpers, body);
  std::weak_ptr<int> life = life_;
  page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                        [life, done = std::move(done)](const QVariant& v) {
                          // The token is tested before the callback because many callbacks capture
                          // this. An empty callback is allowed.
                          if (life.expired() || !done) return;
                          done(v);
                        });
}

void CLexaraViewEditor::RenderEditorEntry(const std::u16string& entry_text) {
  // The font and height are read when the call is made, even if the script has to wait in the
  // queue. Setting innerHTML replaces the whole body, earlier edits included.
  const std::u16string html =
      BuildEditingHtml(host_->OutputFont(), host_->OutputFontHeight(), entry_text);
  RunScript(QStringLiteral("d.body ? (d.body.innerHTML = %1, true) : false")
                .arg(Literal(QString::fromStdU16String(html))));
}

void CLexaraViewEditor::ExecCommand(int number, int minimum, const QVariant& value, Done done) {
  const char* name = EngineCommand(number);
  QVariant v = value;
  // Block formats arrive as the display name from the menu and are turned into their tag; a name
  // without a tag ends in done(false) below.
  if (number == idm::kBlockFormat) v = BlockFormatTag(value.toString());
  // The engine wants a CSS colour: "#" before the six digits.
  if (number == idm::kForeColor && !value.toString().startsWith(QLatin1Char('#')))
    v = QStringLiteral("#") + value.toString();
  // This refusal is answered at once, before the call returns, unlike the script's answer.
  if (!name || (number == idm::kBlockFormat && v.toString().isEmpty())) {
    if (done) done(false);
    return;
  }
  // The user's value is filled in last, so a percent sequence in it cannot be mistaken for one of
  // the other placeholders.
  RunScript(QStringLiteral("exec(%1, %2, %3)")
                .arg(Literal(QString::fromLatin1(name)))
                .arg(minimum)
                .arg(Literal(v)),
            [done](const QVariant& r) {
              if (done) done(r.toBool());
            });
}

// The script answers with a pair, success and value; a missing or short answer reads as false. The
// callback is called without a test, so it must not be empty.
void CLexaraViewEditor::QueryValue(int number, int minimum,
                                   std::function<void(bool, const QVariant&)> done) {
  const char* name = EngineCommand(number);
  if (!name) {
    done(false, {});
    return;
  }
  RunScript(QStringLiteral("output(%1, %2)").arg(Literal(QString::fromLatin1(name))).arg(minimum),
            [done](const QVariant& r) {
              const QVariantList l = r.toList();
              done(l.value(0).toBool(), l.value(1));
            });
}

void CLexaraViewEditor::QueryStatus(const std::vector<int>& numbers,
                                    std::function<void(std::map<int, int>)> done) {
  // Numbers travel as text keys: 52 goes out as "52": "bold" and comes back as "52" with its
  // flags. Numbers without a name are absent from the result, so callers that index the map read 0
  // for them.
  QVariantMap names;
  for (int n : numbers)
    if (const char* name = EngineCommand(n))
      names.insert(QString::number(n), QString::fromLatin1(name));
  RunScript(QStringLiteral("(function(n){var r={};for(var k in n)r[k]=status(n[k]);return r;})(%1)")
                .arg(Literal(names)),
            [done](const QVariant& r) {
              std::map<int, int> out;
              const QVariantMap m = r.toMap();
              for (auto it = m.begin(); it != m.end(); ++it)
                out[it.key().toInt()] = it.value().toInt();
              done(std::move(out));
            });
}

// Before the first pass has been answered every number gives 0, which OnUpdateCmdUI shows as
// disabled.
int CLexaraViewEditor::CachedStatus(int number) const {
  auto it = status_.find(number);
  return it == status_.end() ? 0 : it->second;
}

// One script per pass: the status of every mapped command and the font at
// the caret.
void CLexaraViewEditor::RequestStatus() {
  if (status_pending_) return;  // the previous pass is still being answered
  // Set even while the page is still loading, so repeated calls leave one pass in the queue rather
  // than one for each call.
  status_pending_ = true;
  // The 19 rows give 18 keys, because both position commands use the same number.
  QVariantMap names;
  for (const MapRow& r : CommandMap())
    names.insert(QString::number(r.idm), QString::fromLatin1(EngineCommand(r.idm)));
  RunScript(
      QStringLiteral("(function(n){var r={};for(var k in n)r[k]=status(n[k]);"
                     "return {flags:r, name:output('fontName',%2), size:output('fontSize',%3)};"
                     "})(%1)")
          .arg(Literal(names))
          .arg(kSupportedEnabled)
          .arg(idm::kSupported),
      [this](const QVariant& v) {
        // Cleared before StatusUpdated is emitted, so that a listener may start the next pass from
        // its slot.
        status_pending_ = false;
        const QVariantMap m = v.toMap();
        std::map<int, int> flags;
        const QVariantMap f = m.value(QStringLiteral("flags")).toMap();
        for (auto it = f.begin(); it != f.end(); ++it) flags[it.key().toInt()] = it.value().toInt();
        // The whole map is replaced, so flags from an earlier pass cannot linger.
        status_ = std::move(flags);
        const QVariantList name = m.value(QStringLiteral("name")).toList();
        font_name_ok_ = name.value(0).toBool();
        font_name_ = font_name_ok_ ? FirstFamily(name.value(1).toString()) : QString();
        const QVariantList size = m.value(QStringLiteral("size")).toList();
        // Zero stands for no usable size: the query failed or its text is not a number.
        font_size_ = size.value(0).toBool() ? size.value(1).toString().toInt() : 0;
        emit StatusUpdated();
        UpdateFontBoxes();
      });
}

// For a missing family, "X,monospace" is as wide as monospace and "X,serif" as wide as serif, so X
// is left out. Two generics are needed because the family behind one of them measures the same as
// that one and shows up only against the other. The helper w resets the canvas font first, so a
// rejected value cannot keep the previous family's width. The answer keeps the order of names.
void CLexaraViewEditor::ShownFamilies(const QStringList& names,
                                      std::function<void(const QStringList&)> done) {
  // A family is drawn with when a line in it, with either of two generic
  // families behind it, measures other than that generic family alone.
  RunScript(
      QStringLiteral(
          "(function(names){"
          "var c=d.createElement('canvas').getContext('2d'),"
          "s='AaBbGgMmWwQqYy 0123 \u0416\u0436\u042f\u044f \u0531\u0561\u0547\u0577 "
          "\u03a9\u03c9\u03a3\u03c3';"
          "function w(f){c.font='24px monospace';c.font='24px '+f;return c.measureText(s).width;}"
          "var mono=w('monospace'),serif=w('serif'),r=[];"
          "for(var i=0;i<names.length;i++){"
          "var q='\"'+names[i].replace(/[\\\\\"]/g,'\\\\$&')+'\"';"
          "if(w(q+',monospace')!==mono||w(q+',serif')!==serif)r.push(names[i]);}"
          "return r;})(%1)")
          .arg(Literal(names)),
      [done](const QVariant& v) { done(v.toStringList()); });
}

// False tells the caller that the command is not ours and ui is untouched. For a row with a check
// mark, flags 7 give enabled and checked, 3 enabled and unchecked, 1 disabled.
bool CLexaraViewEditor::OnUpdateCmdUI(CCmdUI& ui) {
  const MapRow* row = FindCommand(ui.id());
  if (!row) return false;
  const int f = CachedStatus(row->idm);
  ui.Enable(f & idm::kEnabled);
  if (row->check) ui.SetCheck(f & idm::kLatched);
  return true;
}

void CLexaraViewEditor::OnUpdateUI() { RequestStatus(); }

void CLexaraViewEditor::UpdateFontBoxes() {
  CEditToolbar* bar = host_ ? host_->MainFormatBar() : nullptr;
  if (!bar) return;
  QComboBox* name_box = bar->FontNameBox();
  // A box whose list is open is left alone, so the selection does not move while the user is
  // choosing. An unknown face also leaves the box as it was.
  if (name_box && !name_box->view()->isVisible() && !font_name_.isEmpty() &&
      name_box->currentText() != font_name_) {
    const int i = name_box->findText(font_name_, Qt::MatchStartsWith);
    if (i >= 0) name_box->setCurrentIndex(i);
  }
  QComboBox* size_box = bar->FontSizeBox();
  if (size_box && !size_box->view()->isVisible()) {
    // A size with no matching entry gives -1, and the box keeps its present entry.
    const int i = size_box->findText(QString::number(font_size_), Qt::MatchStartsWith);
    if (i >= 0) size_box->setCurrentIndex(i);
  }
}

// --- commands ----------------------------------------------------------------------------

void CLexaraViewEditor::OnCommand(int command) {
  const MapRow* row = FindCommand(command);
  if (!row) return;
  switch (command) {
    case editor_ids::kInsertImage:
      InsertImage();
      return;
    case editor_ids::kHyperlink:
      InsertHyperlink();
      return;
    case editor_ids::kPositionAbsolute:
      ExecCommand(row->idm, kSupportedEnabled, true);
      return;
    case editor_ids::kPositionStatic:
      ExecCommand(row->idm, kSupportedEnabled, false);
      return;
    default:
      ExecCommand(row->idm, kSupportedEnabled);
  }
}

void CLexaraViewEditor::OnBlockFormat(int command) {
  // Command 203 gives k = 3, the fourth name in the menu. The menu exists only after
  // ShowBlockFormatMenu has run, and k is also checked against the names it holds now.
  const int k = command - editor_ids::kFirstBlockFormat;
  if (!m_pBlockFormatMenu || k < 0 || command > editor_ids::kLastBlockFormat ||
      k >= m_pBlockFormatMenu->Names().size())
    return;
  ExecCommand(idm::kBlockFormat, kSupportedEnabled, m_pBlockFormatMenu->Names()[k]);
}

// The engine has no picture or link dialog of its own: ours asks, and the
// insertion needs only the "supported" flag.
void CLexaraViewEditor::AskAndInsert(int number, const char* title, const char* prompt,
                                     bool url_from_file) {
  // The dialogs below run their own event loop, during which the view can be destroyed. This local
  // copy of the token is tested after each exec(), before any member is used.
  std::weak_ptr<int> life = life_;
  QueryStatus({number}, [this, life, number, title, prompt, url_from_file](std::map<int, int> st) {
    if (life.expired() || !(st[number] & idm::kSupported)) return;
    QString text;
    if (number == idm::kImage) {
      // A picture: typed, or chosen among the local pictures.
      CPictureDialog dlg(window());
      dlg.setObjectName(QString::fromLatin1(EngineCommand(number)));
      if (dlg.exec() != QDialog::Accepted || life.expired()) return;
      text = dlg.textValue().trimmed();
    } else {
      QInputDialog dlg(window());
      dlg.setObjectName(QString::fromLatin1(EngineCommand(number)));
      dlg.setWindowTitle(QString::fromUtf8(title));
      dlg.setLabelText(QString::fromUtf8(prompt));
      dlg.setInputMode(QInputDialog::TextInput);
      if (dlg.exec() != QDialog::Accepted || life.expired()) return;
      text = dlg.textValue().trimmed();
    }
    if (text.isEmpty()) return;
    const QString value =
        url_from_file ? QUrl::fromUserInput(text, QString(), QUrl::AssumeLocalFile).toString()
                      : text;
    ExecCommand(number, idm::kSupported, value);
  });
}

void CLexaraViewEditor::InsertImage() {
  AskAndInsert(idm::kImage, editor_text::kImageTitle, editor_text::kImagePrompt, true);
}

void CLexaraViewEditor::InsertHyperlink() {
  AskAndInsert(idm::kHyperlink, editor_text::kLinkTitle, editor_text::kLinkPrompt, false);
}

void CLexaraViewEditor::ChooseForeColor(const QRect& anchor) {
  QColorDialog dlg(Qt::black, window());
  dlg.setObjectName(QStringLiteral("foreColor"));
  dlg.setOption(QColorDialog::DontUseNativeDialog);
  dlg.setWindowTitle(QString::fromUtf8(editor_text::kColorTitle));
  // The dialog's corner goes to the far corner of the anchor: x 100, y 50, 24 by 24 gives 124, 74.
  // An empty anchor leaves the placement to the toolkit.
  if (!anchor.isEmpty()) dlg.move(anchor.x() + anchor.width(), anchor.y() + anchor.height());
  std::weak_ptr<int> life = life_;
  if (dlg.exec() != QDialog::Accepted || life.expired()) return;
  ExecCommand(idm::kForeColor, kSupportedEnabled, ColorText(dlg.selectedColor()));
}

void CLexaraViewEditor::ShowBlockFormatMenu(const QPoint& at) {
  // One menu is kept and reused, so FormatChosen is connected once and a choice is applied once.
  if (m_pBlockFormatMenu) {
    m_pBlockFormatMenu->hide();
  } else {
    m_pBlockFormatMenu = new CFormatMenu(this);
    connect(m_pBlockFormatMenu, &CFormatMenu::FormatChosen, this,
            [this](int id) { OnBlockFormat(id); });
  }
  m_pBlockFormatMenu->Reset();
  // The list of formats and the format at the caret, in one script.
  RunScript(QStringLiteral("[status('%1'), output('formatBlock', %2)]")
                .arg(QString::fromLatin1(kOwnBlockFormats))
                .arg(kSupportedEnabled),
            [this, at](const QVariant& v) {
              const QVariantList l = v.toList();
              // No menu appears unless the format list is enabled or latched and the format at the
              // caret could be read.
              if (!(l.value(0).toInt() & (idm::kEnabled | idm::kLatched))) return;
              const QVariantList current = l.value(1).toList();
              if (!current.value(0).toBool()) return;
              const QString name = BlockFormatName(current.value(1).toString());
              // Reset a second time, since the answer to another call may have filled the menu
              // after the reset above.
              m_pBlockFormatMenu->Reset();
              for (const BlockFormat& f : BlockFormats()) {
                const QString n = QString::fromLatin1(f.name);
                m_pBlockFormatMenu->AppendFormat(n, n == name);
              }
              m_pBlockFormatMenu->popup(at);
            });
}

void CLexaraViewEditor::ShowContextMenu(const QPoint& global_pos) {
  QMenu* edit = host_ ? host_->MainEditMenu() : nullptr;
  if (!edit) return;
  struct Item {
    QString text;
    int id;  // 0: separator
  };
  // Texts and ids are copied now because the menu is built later, in the answer, when the host's
  // actions may have changed.
  std::vector<Item> items;
  std::vector<int> numbers;
  for (QAction* a : edit->actions()) {
    // An action with no number in its data also gets 0 and so appears as a separator.
    const int id = a->isSeparator() ? 0 : a->data().toInt();
    items.push_back({a->text(), id});
    if (const MapRow* row = id > 0 ? FindCommand(id) : nullptr) numbers.push_back(row->idm);
  }
  QueryStatus(numbers, [this, items, global_pos](std::map<int, int> st) {
    if (context_menu_) context_menu_->close();
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("editorContext"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const Item& item : items) {
      if (item.id == 0) {
        menu->addSeparator();
        continue;
      }
      QAction* a = menu->addAction(item.text);
      a->setData(item.id);
      a->setObjectName(QString::number(item.id));
      const MapRow* row = FindCommand(item.id);
      // An id outside the command map has no row and is shown disabled.
      a->setEnabled(row && (st[row->idm] & idm::kEnabled));
      const int id = item.id;
      connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    }
    context_menu_ = menu;
    menu->popup(global_pos);
  });
}

void CLexaraViewEditor::contextMenuEvent(QContextMenuEvent* event) {
  // Ours instead of the engine's.
  ShowContextMenu(event->globalPos());
  event->accept();
}

QString CLexaraViewEditor::LineFeedsAsSpaces(QString text) {
  // Each line feed becomes exactly one space, so the length stays the same; other white space is
  // untouched.
  text.replace(QChar(0x000A), QChar(0x0020));
  return text;
}

// The comma in the script makes dropTypingMarks run first and discards its result; only the second
// part is returned. A page without a body gives an empty text.
void CLexaraViewEditor::GetEditorText(bool html, std::function<void(const QString&)> done) {
  RunScript(html ? QStringLiteral("(dropTypingMarks(), markupWithBreaks())")
                 : QStringLiteral("(dropTypingMarks(), d.body ? d.body.innerText : '')"),
            [done](const QVariant& v) { done(LineFeedsAsSpaces(v.toString())); });
}

void CLexaraViewEditor::ReadTextAndMarkup(
    std::function<void(const QString& text, const QString& markup)> done) {
  // Editing HTML around an empty entry, made from the same font data that RenderEditorEntry uses,
  // for entryMarkup to work with. Text and markup are read in one script, so both describe the
  // same state of the document.
  const QString wrapper = QString::fromStdU16String(
      BuildEditingHtml(host_->OutputFont(), host_->OutputFontHeight(), u""));
  RunScript(QStringLiteral("(dropTypingMarks(), [d.body ? d.body.innerText : '', entryMarkup(%1)])")
                .arg(Literal(wrapper)),
            [done](const QVariant& v) {
              const QVariantList l = v.toList();
              done(LineFeedsAsSpaces(l.value(0).toString()), l.value(1).toString());
            });
}

// Compares what the two forms hold once white space is ignored. A remaining tag makes them differ:
// <b>a</b> against a gives false, while "a &gt; b" against "a > b" gives true. "&lt;" is
// deliberately not decoded, so an entry with a literal "<" gives false as well.
bool CLexaraViewEditor::PlainTextKeepsMarkup(const QString& text, const QString& markup) {
  const auto without_spaces = [](const QString& s) {
    QString out;
    out.reserve(s.size());
    for (QChar c : s)
      if (!c.isSpace()) out.append(c);
    return out;
  };
  QString shown = markup;
  // The space put in here is dropped again by without_spaces, which also drops a real no-break
  // space in the text.
  shown.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
  shown.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
  // Not an "&amp;" that plain text would turn into an entity ("&amp;lt;").
  static const QRegularExpression amp(QStringLiteral("&amp;(?![A-Za-z0-9#]+;)"));
  // "R&amp;D" becomes "R&D" and matches the text, but "&amp;lt;" stays as it is and makes the
  // comparison fail.
  shown.replace(amp, QStringLiteral("&"));
  return without_spaces(text) == without_spaces(shown);
}

// The flag tells a missing body from an empty one. The markup comes back raw: line feeds stay and
// dropTypingMarks is not run.
void CLexaraViewEditor::ReadBodyHtml(std::function<void(bool ok, const QString&)> done) {
  RunScript(QStringLiteral("d.body ? [true, d.body.innerHTML] : [false, '']"),
            [done](const QVariant& v) {
              const QVariantList l = v.toList();
              done(l.value(0).toBool(), l.value(1).toString());
            });
}

}  // namespace lexara
