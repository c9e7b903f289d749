#include "editor/editor_view.h"

#include <QAbstractItemView>
#include <QColorDialog>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QInputDialog>
#include <QJsonDocument>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineSettings>

#include "app/app.h"
#include "editor/editor_ids.h"
#include "editor/format_menu.h"
#include "render/entry_html.h"
#include "ui/edit_toolbar.h"
#include "ui/main_frame.h"
#include "ui/url_guard.h"

namespace lexara {

namespace {

constexpr int kSupportedEnabled = idm::kSupported | idm::kEnabled;

// Our own editing commands, which the engine does not have.
constexpr char kOwnPosition[] = "#position";
constexpr char kOwnBlockFormats[] = "#blockformats";

// The editing helpers every script starts with. `d` is the document; the
// page's own script world never sees any of this.
constexpr char kHelpers[] = R"JS(
var d = document;
var TAGS = %1;
function range() {
  var s = d.getSelection();
  return s && s.rangeCount ? s.getRangeAt(0) : null;
}
function inBody(n) { return !!(n && d.body && d.body.contains(n)); }
function caretElement() {
  var r = range();
  if (!r) return null;
  var n = r.startContainer;
  if (n.nodeType === 1 && !r.collapsed && r.startContainer === r.endContainer &&
      r.endOffset === r.startOffset + 1 && n.childNodes[r.startOffset].nodeType === 1)
    n = n.childNodes[r.startOffset];
  else if (n.nodeType !== 1)
    n = n.parentNode;
  return n && n !== d.body && inBody(n) ? n : null;
}
function tagOf(n) { return n && n.tagName ? n.tagName.toLowerCase() : ''; }
function currentBlock() {
  var r = range();
  if (!r) return '';
  for (var n = r.startContainer; n && n !== d.body; n = n.parentNode) {
    if (n.nodeType !== 1) continue;
    var t = tagOf(n);
    if (t === 'li') {
      var p = tagOf(n.parentNode);
      if (TAGS.indexOf(p) >= 0) return p;
      continue;
    }
    if (TAGS.indexOf(t) >= 0) return t;
  }
  return '';
}
function listAt() {
  var r = range();
  for (var n = r ? r.startContainer : null; n && n !== d.body; n = n.parentNode)
    if (/^(ol|ul|dir|menu)$/.test(tagOf(n))) return n;
  return null;
}
function rename(el, tag) {
  var s = d.getSelection();
  var a = s.anchorNode, ao = s.anchorOffset, f = s.focusNode, fo = s.focusOffset;
  var n = d.createElement(tag);
  for (var i = 0; i < el.attributes.length; ++i)
    n.setAttribute(el.attributes[i].name, el.attributes[i].value);
  while (el.firstChild) n.appendChild(el.firstChild);
  el.parentNode.replaceChild(n, el);
  try { s.setBaseAndExtent(a, ao, f, fo); } catch (e) {}
  return true;
}
function setBlock(tag) {
  var lists = {ol: 'insertOrderedList', ul: 'insertUnorderedList',
               dir: 'insertUnorderedList', menu: 'insertUnorderedList'};
  if (!lists[tag]) return d.execCommand('formatBlock', false, tag);
  var l = listAt();
  var cur = tagOf(l);
  if (l && cur === tag) return true;
  if (l && (cur === 'dir' || cur === 'menu' || tag === 'dir' || tag === 'menu'))
    return rename(l, tag);
  if (!d.execCommand(lists[tag], false, null)) return false;
  l = listAt();
  if (l && tagOf(l) !== tag) rename(l, tag);
  return true;
}
function position(on) {
  var e = caretElement();
  if (!e) return false;
  if (on) {
    var r = e.getBoundingClientRect();
    e.style.position = 'absolute';
    e.style.left = Math.round(r.left + window.scrollX) + 'px';
    e.style.top = Math.round(r.top + window.scrollY) + 'px';
  } else {
    e.style.position = '';
    e.style.left = '';
    e.style.top = '';
    if (!e.getAttribute('style')) e.removeAttribute('style');
  }
  return true;
}
function status(name) {
  if (!d.body) return 0;
  if (name === '#position') {
    var e = caretElement();
    return 1 | (e ? 2 : 0) | (e && getComputedStyle(e).position === 'absolute' ? 4 : 0);
  }
  if (name === '#blockformats') return 3;
  try {
    return (d.queryCommandSupported(name) ? 1 : 0) | (d.queryCommandEnabled(name) ? 2 : 0) |
           (d.queryCommandState(name) ? 4 : 0);
  } catch (e) {
    return 0;
  }
}
function value(name) {
  if (name === 'formatBlock') return currentBlock();
  try { return d.queryCommandValue(name); } catch (e) { return ''; }
}
function exec(name, minimum, v) {
  if ((status(name) & minimum) !== minimum) return false;
  if (name === '#position') return position(!!v);
  if (name === 'formatBlock') return setBlock(v);
  return d.execCommand(name, false, v === null || v === undefined ? null : v);
}
// The body's markup with every line feed that the reader sees as a line
// break (text whose white space keeps its lines, as in <pre>) turned into
// <br>. The document itself is left as it is.
function markupWithBreaks() {
  if (!d.body) return '';
  var copy = d.body.cloneNode(true);
  var raw = /^(textarea|script|style|xmp|iframe|noembed|noframes|noscript|plaintext|title)$/;
  var keeps = /^(pre|pre-wrap|pre-line|break-spaces)$/;
  var live = d.createTreeWalker(d.body, NodeFilter.SHOW_TEXT);
  var mirror = d.createTreeWalker(copy, NodeFilter.SHOW_TEXT);
  var lined = [], a, b;
  while ((a = live.nextNode()) && (b = mirror.nextNode())) {
    var p = a.parentNode;
    if (a.data.indexOf('\n') < 0 || !p || p.nodeType !== 1 || raw.test(tagOf(p))) continue;
    if (keeps.test(getComputedStyle(p).whiteSpace)) lined.push(b);
  }
  lined.forEach(function(t) {
    var f = d.createDocumentFragment();
    t.data.split('\n').forEach(function(part, i) {
      if (i) f.appendChild(d.createElement('br'));
      if (part) f.appendChild(d.createTextNode(part));
    });
    t.parentNode.replaceChild(f, t);
  });
  return copy.innerHTML;
}
function output(name, minimum) {
  if ((status(name) & minimum) !== minimum) return [false, null];
  return [true, value(name)];
}
)JS";

// A value as a script literal: the first element of a JSON array.
QString Literal(const QVariant& v) {
  return QString::fromUtf8(QJsonDocument::fromVariant(QVariantList{v}).toJson(QJsonDocument::Compact)) +
         QStringLiteral("[0]");
}

QString BlockTagsLiteral() {
  QVariantList tags;
  for (const BlockFormat& f : BlockFormats()) tags.push_back(QString::fromLatin1(f.tag));
  return QString::fromUtf8(QJsonDocument::fromVariant(tags).toJson(QJsonDocument::Compact));
}

// The first family of a CSS font list, unquoted.
QString FirstFamily(QString css) {
  const int comma = css.indexOf(QLatin1Char(','));
  if (comma >= 0) css.truncate(comma);
  css = css.trimmed();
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
    return main_frame && !loaded && IsEntryPage(url);
  }
};

}  // namespace

// --- the command map -----------------------------------------------------------------

const std::vector<CLexaraViewEditor::MapRow>& CLexaraViewEditor::CommandMap() {
  namespace e = editor_ids;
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

const CLexaraViewEditor::MapRow* CLexaraViewEditor::FindCommand(int command) {
  for (const MapRow& r : CommandMap())
    if (r.command == command) return &r;
  return nullptr;
}

const char* CLexaraViewEditor::EngineCommand(int number) {
  switch (number) {
    case idm::kCut: return "cut";
    case idm::kCopy: return "copy";
    case idm::kPaste: return "paste";
    case idm::kUndo: return "undo";
    case idm::kSelectAll: return "selectAll";
    case idm::kIndent: return "indent";
    case idm::kOutdent: return "outdent";
    case idm::kImage: return "insertImage";
    case idm::kHyperlink: return "createLink";
    case idm::kBold: return "bold";
    case idm::kItalic: return "italic";
    case idm::kUnderline: return "underline";
    case idm::kOrderList: return "insertOrderedList";
    case idm::kUnorderList: return "insertUnorderedList";
    case idm::kJustifyLeft: return "justifyLeft";
    case idm::kJustifyCenter: return "justifyCenter";
    case idm::kJustifyRight: return "justifyRight";
    case idm::kForeColor: return "foreColor";
    case idm::kFontName: return "fontName";
    case idm::kFontSize: return "fontSize";
    case idm::kBlockFormat: return "formatBlock";
    case idm::kAbsolutePosition: return kOwnPosition;
    case idm::kGetBlockFormats: return kOwnBlockFormats;
    default: return nullptr;
  }
}

QString CLexaraViewEditor::ColorText(const QColor& color) {
  return QString::asprintf("%.2x%.2x%.2x", color.red(), color.green(), color.blue());
}

// --- the view --------------------------------------------------------------------------

CLexaraViewEditor::CLexaraViewEditor(CCorvaneApp* app, QWidget* parent)
    : QWebEngineView(parent), app_(app) {
  setObjectName(QString::number(editor_ids::kEditorView));
  auto* page = new EditorPage(this);
  setPage(page);
  QWebEngineSettings* s = page->settings();
  s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
  s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  // Cut, copy and paste are our scripts' commands; with the page's script
  // off, nothing else can reach the clipboard.
  s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
  s->setAttribute(QWebEngineSettings::JavascriptCanPaste, true);
  setContextMenuPolicy(Qt::DefaultContextMenu);
  connect(this, &QWebEngineView::loadFinished, this, [this, page](bool) {
    if (loaded_) return;
    loaded_ = true;
    page->loaded = true;
    Run(QStringLiteral("(d.designMode = 'on') === 'on'"), [this](const QVariant&) {
      ready_ = true;
      emit Ready();
    });
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& [body, done] : pending) Run(body, std::move(done));
  });
}

CLexaraViewEditor::~CLexaraViewEditor() { life_.reset(); }

void CLexaraViewEditor::InitialUpdate() { load(EntryPageUrl()); }

void CLexaraViewEditor::RunScript(const QString& body, std::function<void(const QVariant&)> done) {
  if (!loaded_) {
    pending_.emplace_back(body, std::move(done));
    return;
  }
  Run(body, std::move(done));
}

void CLexaraViewEditor::Run(const QString& body, std::function<void(const QVariant&)> done) {
  static const QString helpers = QString::fromUtf8(kHelpers).arg(BlockTagsLiteral());
  const QString script = QStringLiteral("(function(){%1\nreturn (%2);})()").arg(helpers, body);
  std::weak_ptr<int> life = life_;
  page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                        [life, done = std::move(done)](const QVariant& v) {
                          if (life.expired() || !done) return;
                          done(v);
                        });
}

void CLexaraViewEditor::RenderEditorEntry(const std::u16string& entry_text) {
  const std::u16string html = BuildEditingHtml(app_->m_config.CurrentDict().m_lfOutput,
                                               app_->m_nFontHeight, entry_text);
  RunScript(QStringLiteral("d.body ? (d.body.innerHTML = %1, true) : false")
                .arg(Literal(QString::fromStdU16String(html))));
}

void CLexaraViewEditor::ExecCommand(int number, int minimum, const QVariant& value, Done done) {
  const char* name = EngineCommand(number);
  QVariant v = value;
  if (number == idm::kBlockFormat) v = BlockFormatTag(value.toString());
  // The engine wants a CSS colour: "#" before the six digits.
  if (number == idm::kForeColor && !value.toString().startsWith(QLatin1Char('#')))
    v = QStringLiteral("#") + value.toString();
  if (!name || (number == idm::kBlockFormat && v.toString().isEmpty())) {
    if (done) done(false);
    return;
  }
  RunScript(QStringLiteral("exec(%1, %2, %3)")
                .arg(Literal(QString::fromLatin1(name)))
                .arg(minimum)
                .arg(Literal(v)),
            [done](const QVariant& r) {
              if (done) done(r.toBool());
            });
}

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
  QVariantMap names;
  for (int n : numbers)
    if (const char* name = EngineCommand(n)) names.insert(QString::number(n), QString::fromLatin1(name));
  RunScript(QStringLiteral("(function(n){var r={};for(var k in n)r[k]=status(n[k]);return r;})(%1)")
                .arg(Literal(names)),
            [done](const QVariant& r) {
              std::map<int, int> out;
              const QVariantMap m = r.toMap();
              for (auto it = m.begin(); it != m.end(); ++it) out[it.key().toInt()] = it.value().toInt();
              done(std::move(out));
            });
}

int CLexaraViewEditor::CachedStatus(int number) const {
  auto it = status_.find(number);
  return it == status_.end() ? 0 : it->second;
}

// One script per pass: the status of every mapped command and the font at
// the caret.
void CLexaraViewEditor::RequestStatus() {
  if (status_pending_) return;  // the previous pass is still being answered
  status_pending_ = true;
  QVariantMap names;
  for (const MapRow& r : CommandMap())
    names.insert(QString::number(r.idm), QString::fromLatin1(EngineCommand(r.idm)));
  RunScript(QStringLiteral("(function(n){var r={};for(var k in n)r[k]=status(n[k]);"
                           "return {flags:r, name:output('fontName',%2), size:output('fontSize',%3)};"
                           "})(%1)")
                .arg(Literal(names))
                .arg(kSupportedEnabled)
                .arg(idm::kSupported),
            [this](const QVariant& v) {
              status_pending_ = false;
              const QVariantMap m = v.toMap();
              std::map<int, int> flags;
              const QVariantMap f = m.value(QStringLiteral("flags")).toMap();
              for (auto it = f.begin(); it != f.end(); ++it)
                flags[it.key().toInt()] = it.value().toInt();
              status_ = std::move(flags);
              const QVariantList name = m.value(QStringLiteral("name")).toList();
              font_name_ok_ = name.value(0).toBool();
              font_name_ = font_name_ok_ ? FirstFamily(name.value(1).toString()) : QString();
              const QVariantList size = m.value(QStringLiteral("size")).toList();
              font_size_ = size.value(0).toBool() ? size.value(1).toString().toInt() : 0;
              emit StatusUpdated();
              UpdateFontBoxes();
            });
}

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
  CMainFrame* frame = app_ ? app_->m_pMainFrame.data() : nullptr;
  CEditToolbar* bar = frame ? frame->FormatToolBar() : nullptr;
  if (!bar) return;
  QComboBox* name_box = bar->FontNameBox();
  if (name_box && !name_box->view()->isVisible() && !font_name_.isEmpty() &&
      name_box->currentText() != font_name_) {
    const int i = name_box->findText(font_name_, Qt::MatchStartsWith);
    if (i >= 0) name_box->setCurrentIndex(i);
  }
  QComboBox* size_box = bar->FontSizeBox();
  if (size_box && !size_box->view()->isVisible()) {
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
  std::weak_ptr<int> life = life_;
  QueryStatus({number}, [this, life, number, title, prompt, url_from_file](std::map<int, int> st) {
    if (life.expired() || !(st[number] & idm::kSupported)) return;
    QInputDialog dlg(window());
    dlg.setObjectName(QString::fromLatin1(EngineCommand(number)));
    dlg.setWindowTitle(QString::fromUtf8(title));
    dlg.setLabelText(QString::fromUtf8(prompt));
    dlg.setInputMode(QInputDialog::TextInput);
    if (dlg.exec() != QDialog::Accepted || life.expired()) return;
    const QString text = dlg.textValue().trimmed();
    if (text.isEmpty()) return;
    const QString value =
        url_from_file ? QUrl::fromUserInput(text, QString(), QUrl::AssumeLocalFile).toString() : text;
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
  if (!anchor.isEmpty()) dlg.move(anchor.x() + anchor.width(), anchor.y() + anchor.height());
  std::weak_ptr<int> life = life_;
  if (dlg.exec() != QDialog::Accepted || life.expired()) return;
  ExecCommand(idm::kForeColor, kSupportedEnabled, ColorText(dlg.selectedColor()));
}

void CLexaraViewEditor::ShowBlockFormatMenu(const QPoint& at) {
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
              if (!(l.value(0).toInt() & (idm::kEnabled | idm::kLatched))) return;
              const QVariantList current = l.value(1).toList();
              if (!current.value(0).toBool()) return;
              const QString name = BlockFormatName(current.value(1).toString());
              m_pBlockFormatMenu->Reset();
              for (const BlockFormat& f : BlockFormats()) {
                const QString n = QString::fromLatin1(f.name);
                m_pBlockFormatMenu->AppendFormat(n, n == name);
              }
              m_pBlockFormatMenu->popup(at);
            });
}

void CLexaraViewEditor::ShowContextMenu(const QPoint& global_pos) {
  CMainFrame* frame = app_ ? app_->m_pMainFrame.data() : nullptr;
  if (!frame) return;
  const QList<QAction*> bar = frame->menuBar()->actions();
  QMenu* edit = bar.size() > 1 ? bar[1]->menu() : nullptr;
  if (!edit) return;
  struct Item {
    QString text;
    int id;  // 0: separator
  };
  std::vector<Item> items;
  std::vector<int> numbers;
  for (QAction* a : edit->actions()) {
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
  text.replace(QChar(0x000A), QChar(0x0020));
  return text;
}

void CLexaraViewEditor::GetEditorText(bool html, std::function<void(const QString&)> done) {
  RunScript(html ? QStringLiteral("markupWithBreaks()")
                 : QStringLiteral("d.body ? d.body.innerText : ''"),
            [done](const QVariant& v) { done(LineFeedsAsSpaces(v.toString())); });
}

void CLexaraViewEditor::ReadBodyHtml(std::function<void(bool ok, const QString&)> done) {
  RunScript(QStringLiteral("d.body ? [true, d.body.innerHTML] : [false, '']"),
            [done](const QVariant& v) {
              const QVariantList l = v.toList();
              done(l.value(0).toBool(), l.value(1).toString());
            });
}

}  // namespace lexara
