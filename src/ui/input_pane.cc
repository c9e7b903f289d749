#include "ui/input_pane.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QResizeEvent>
#include <climits>

#include "base/text.h"
#include "res/ids.h"
#include "ui/pane_host.h"
#include "wordbase/word_string.h"

namespace lexara {

namespace {
bool HasAllFiveMarks(const std::u16string& t) {
  for (char16_t c : std::u16string(u" .,;:"))
    if (t.find(c) == std::u16string::npos) return false;
  return true;
}
}  // namespace

// --- CLXList -------------------------------------------------------------------

CLXList::CLXList(PaneHost* host, QWidget* parent) : QListWidget(parent), host_(host) {
  setObjectName(QString::number(ids::kWordList));
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformItemSizes(true);
  setSpacing(0);
  setFrameShape(QFrame::Box);
  setFrameShadow(QFrame::Plain);
  setLineWidth(1);
}

void CLXList::keyPressEvent(QKeyEvent* event) {
  CWordString& ws = *host_->WordBase();
  switch (event->key()) {
    case Qt::Key_PageUp:
      ws.PageUp();
      return;
    case Qt::Key_PageDown:
      ws.PageDown();
      return;
    case Qt::Key_Up:
      ws.LineUp();
      return;
    case Qt::Key_Down:
      ws.LineDown();
      return;
    default:
      QListWidget::keyPressEvent(event);
  }
}

// --- CMainEdit ----------------------------------------------------------------

void CMainEdit::keyPressEvent(QKeyEvent* event) {
  ++typing_;
  QLineEdit::keyPressEvent(event);
  --typing_;
}

void CMainEdit::inputMethodEvent(QInputMethodEvent* event) {
  ++typing_;
  QLineEdit::inputMethodEvent(event);
  --typing_;
}

// --- CInput --------------------------------------------------------------------

CInput::CInput(PaneHost* host, QWidget* parent) : QWidget(parent), host_(host) {
  paste_edit_ = new QLineEdit(this);
  paste_edit_->setObjectName(QString::number(ids::kPasteEdit));
  paste_edit_->setGeometry(0, 0, 0, 0);
  paste_edit_->setFocusPolicy(Qt::NoFocus);
  list_ = new CLXList(host, this);
  list_->setAccessibleName(tr("Headwords"));
  main_edit_ = new CMainEdit(this);
  main_edit_->setObjectName(QString::number(ids::kMainEdit));
  main_edit_->setAccessibleName(tr("Word"));
  scroll_ = new QScrollBar(Qt::Vertical, this);
  scroll_->setObjectName(QString::number(ids::kScrollBar));
  scroll_->setAccessibleName(tr("Position in the dictionary"));
  scroll_->setRange(0, 0);
  // Out of sight until a layout that opened the dictionary places it.
  scroll_->setGeometry(0, 0, 0, 0);
  setMinimumWidth(3);
  connect(main_edit_, &QLineEdit::textChanged, this, [this] { OnMainChanged(); });
  // Enter: the entry shown has been read.
  connect(main_edit_, &QLineEdit::returnPressed, this, [this] { host_->AddToHistory(); });
  connect(paste_edit_, &QLineEdit::textChanged, this, [this] { OnPasteChanged(); });
  // The selection, not the current row: a mouse press moves the current row
  // before it selects the line.
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
    if (!selecting_) OnListSelectionChanged();
  });
  connect(scroll_, &QScrollBar::actionTriggered, this, [this](int a) { OnScrollAction(a); });
  setTabOrder(main_edit_, list_);
  main_edit_->installEventFilter(this);
}

CInput::~CInput() {
  if (CWordString* ws = host_->WordBase()) ws->SetListView(nullptr);
}

void CInput::InitialUpdate() {
  host_->AttachInputControls(this);
  LayoutInput();
  host_->AttachInputView(this);
}

void CInput::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A resize that the window's show delivers comes while the toolkit is
  // showing the children: the layout may open the word base, whose progress
  // dialog lets events through, and those must not run in the middle of the
  // show. Such a layout waits for the event loop.
  if (!isVisible()) {
    QMetaObject::invokeMethod(
        this, [this] { LayoutInput(); }, Qt::QueuedConnection);
    return;
  }
  LayoutInput();
}

// Paste and Copy are the window's commands also while box 1000 has the
// keyboard: their keys must not become the box's own paste and copy.
bool CInput::eventFilter(QObject* watched, QEvent* event) {
  if (watched == main_edit_ && event->type() == QEvent::ShortcutOverride) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Copy)) return true;
  }
  return QWidget::eventFilter(watched, event);
}

void CInput::LayoutInput() {
  if (!main_edit_) return;
  const int w = width(), h = height();
  const int l = LineHeight();
  const int e = l + l / 2;
  main_edit_->setGeometry(5, 5, w - 10, e);
  paste_edit_->setGeometry(0, 0, 0, 0);
  list_->setGeometry(5, e + 10, w - 30, h - e - 15);
  if (!host_->RefreshDictionary()) return;
  scroll_->setGeometry(w - 21, e + 10, 16, h - e - 15);
}

void CInput::OnMainChanged() {
  if (host_->TakeSuppressedChange()) {
    // The program wrote the box: keep the user's caret; no lookup.
    if (m_nSelStart == m_nSelEnd) main_edit_->setCursorPosition(m_nSelStart);
    return;
  }
  if (main_edit_->hasSelectedText()) {
    m_nSelStart = main_edit_->selectionStart();
    m_nSelEnd = m_nSelStart + static_cast<int>(main_edit_->selectedText().size());
  } else {
    m_nSelStart = m_nSelEnd = main_edit_->cursorPosition();
  }
  LookupTyped(main_edit_->text().toStdU16String());
}

void CInput::LookupTyped(const std::u16string& text) {
  HookedLookup(text, [this, &text] { host_->WordBase()->LookupText(text); });
}

void CInput::SetLookupHooks(BeforeLookupFn before, AfterLookupFn after) {
  before_lookup_ = std::move(before);
  after_lookup_ = std::move(after);
}

void CInput::HookedLookup(const std::u16string& text, const std::function<void()>& lookup) {
  const bool outer = lookup_depth_ == 0;
  if (outer && before_lookup_ && before_lookup_(text)) return;
  ++lookup_depth_;
  lookup();
  --lookup_depth_;
  if (outer && after_lookup_) after_lookup_(text);
}

void CInput::OnPasteChanged() {
  const std::u16string t = Trim(paste_edit_->text().toStdU16String());
  if (HasAllFiveMarks(t)) return;
  HookedLookup(paste_edit_->text().toStdU16String(), [this] {
    host_->WordBase()->LookupInput();
    host_->SuppressNextChange();
    SetMainText(paste_edit_->text().toStdU16String());
  });
}

void CInput::PasteToInput() {
  const QString before = paste_edit_->text();
  paste_edit_->selectAll();
  paste_edit_->insert(QApplication::clipboard()->text());
  if (paste_edit_->text() == before) OnPasteChanged();
  paste_edit_->setCursorPosition(0);
  paste_edit_->deselect();
}

void CInput::DropText(const std::u16string& text) {
  const QString t = QString::fromStdU16String(text);
  if (t == main_edit_->text())
    OnMainChanged();
  else
    main_edit_->setText(t);
}

void CInput::LookupChosen(const std::u16string& text) {
  DropText(text);
  host_->AddToHistory();
}

void CInput::OnListSelectionChanged() {
  // A selection taken away shows nothing, and must not leave the flag set
  // for the user's next change of box 1000.
  if (SelectedLine() < 0) return;
  host_->SuppressNextChange();
  host_->WordBase()->ShowSelected();
  host_->WordBase()->CopySelectedHeadword();
  // A line the user chose has been read.
  host_->AddToHistory();
}

void CInput::OnScrollAction(int action) {
  CWordString& ws = *host_->WordBase();
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
      ws.LineUp();
      break;
    case QAbstractSlider::SliderSingleStepAdd:
      ws.LineDown();
      break;
    case QAbstractSlider::SliderPageStepSub:
      ws.PageUp();
      break;
    case QAbstractSlider::SliderPageStepAdd:
      ws.PageDown();
      break;
    case QAbstractSlider::SliderMove:
      ws.SetPosition(static_cast<uint64_t>(std::max(0, scroll_->sliderPosition())), true);
      break;
    default:
      break;
  }
  // The list commands have set the position themselves.
  scroll_->setSliderPosition(static_cast<int>(std::min<uint64_t>(ws.m_nCurrent, INT_MAX)));
}

// --- WordListView ----------------------------------------------------------------

void CInput::SetScrollRange(uint64_t max) {
  scroll_->setRange(0, static_cast<int>(std::min<uint64_t>(max, INT_MAX)));
}

void CInput::SetScrollPos(uint64_t pos) {
  const QSignalBlocker block(scroll_);
  scroll_->setValue(static_cast<int>(std::min<uint64_t>(pos, INT_MAX)));
}

// From the list's own rectangle, which a layout sets at once: the viewport
// follows only when the list gets its (possibly deferred) resize event.
int CInput::ListClientHeight() const { return list_->contentsRect().height(); }

int CInput::LineHeight() const { return main_edit_->fontMetrics().height(); }

void CInput::ClearList() {
  selecting_ = true;
  list_->clear();
  selecting_ = false;
}

void CInput::AppendLine(const std::u16string& headword) {
  auto* item = new QListWidgetItem(QString::fromStdU16String(headword));
  item->setSizeHint(QSize(0, LineHeight()));
  selecting_ = true;
  list_->addItem(item);
  selecting_ = false;
}

void CInput::SelectLine(int line) {
  selecting_ = true;
  if (line < 0 || line >= list_->count())
    list_->setCurrentRow(-1);
  else
    list_->setCurrentRow(line);
  if (line < 0) list_->clearSelection();
  selecting_ = false;
}

int CInput::SelectedLine() const {
  const auto selected = list_->selectedItems();
  return selected.isEmpty() ? -1 : list_->row(selected.first());
}

// Every write of a box is a change, also one that leaves its text as it was
// (the toolkit reports only real changes). While the user types, the box is
// theirs: the headword the lookup found is not written over what they typed
// (the next letter would land behind it), and the write that the suppress
// flag was set for does not come.
void CInput::SetMainText(const std::u16string& text) {
  if (main_edit_->Typing()) {
    host_->TakeSuppressedChange();
    return;
  }
  const QString t = QString::fromStdU16String(text);
  if (t == main_edit_->text())
    OnMainChanged();
  else
    main_edit_->setText(t);
}

std::u16string CInput::PasteText() const { return paste_edit_->text().toStdU16String(); }

void CInput::SetPasteText(const std::u16string& text) {
  const QString t = QString::fromStdU16String(text);
  if (t == paste_edit_->text())
    OnPasteChanged();
  else
    paste_edit_->setText(t);
}

void CInput::ShowEntry(const std::u16string& entry_text) { host_->ShowEntry(entry_text); }

void CInput::SuppressNextChange() { host_->SuppressNextChange(); }

}  // namespace lexara
