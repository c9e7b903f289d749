#include "editor/add_edit_dialog.h"

#include <QChildEvent>
#include <QComboBox>
#include <QCursor>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "editor/editor_host.h"
#include "editor/editor_ids.h"
#include "editor/editor_view.h"
#include "ui/dialog_units.h"
#include "ui/toolbar_ex.h"
#include "wordbase/word_string.h"

namespace lexara {

namespace {

namespace e = editor_ids;

// The size of dialog template 152 (428 x 199 units of an 8-point font), in
// pixels of the stock font (FontUnits).
constexpr int kInitialWidth = 642;
constexpr int kInitialHeight = 323;
// The narrowest headword box and the fewest entry lines the dialog can be
// shrunk to.
constexpr int kMinHeadwordWidth = 120;
constexpr int kMinEntryLines = 3;
// The editing view's own margins around its lines.
constexpr int kEditorMargins = 8;

// The least height of a box in which a line of `text`, centred as labels
// and buttons centre it, shows all of its ink: the line box of some fonts
// has more room above the letters than below them.
int CentredLineHeight(const QFontMetrics& fm, const QString& text) {
  const QRect ink = fm.tightBoundingRect(text);
  for (int h = 1; h < 4 * fm.height(); ++h) {
    const double baseline = (h - fm.height()) / 2.0 + fm.ascent();
    if (baseline + ink.top() >= 0 && baseline + ink.bottom() + 1 <= h) return h;
  }
  return fm.height();
}

// What a push button needs: the style's width for its text and margins, the
// ink of its text inside its frame.
QSize ButtonNeeds(const QPushButton* b) {
  const int frame = b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
  QString drawn = b->text();
  drawn.remove(QLatin1Char('&'));
  return QSize(b->sizeHint().width(), CentredLineHeight(b->fontMetrics(), drawn) + 2 * frame);
}

// A caption with the access key before the first `letter` (its own text
// stays as it is; only the underline is added).
QString WithAccessKey(const char* text, QChar letter) {
  QString s = QString::fromUtf8(text);
  if (s.contains(QLatin1Char('&'))) return s;
  const int at = s.indexOf(letter, 0, Qt::CaseInsensitive);
  if (at >= 0) s.insert(at, QLatin1Char('&'));
  return s;
}

}  // namespace

CDialogAddEditWord::CDialogAddEditWord(EditorHost* host, QWidget* parent, const QString& mode)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      host_(host),
      m_strMode(mode) {
  setObjectName(QString::number(e::kDialogResource));
  setWindowTitle(QString::fromUtf8(editor_text::kDialogCaption));
  setModal(true);
  headword_edit_ = new QLineEdit(this);
  headword_edit_->setObjectName(QString::number(e::kHeadwordBox));
  input_label_ = new QLabel(QString::fromUtf8(editor_text::kInputLabel), this);
  input_label_->setObjectName(QString::number(e::kInputLabel));
  input_label_->setBuddy(headword_edit_);
  // Alt+S, Alt+C, Alt+T and Alt+H press the buttons from every control,
  // the document included (see eventFilter).
  auto make_button = [this](int id, const char* text, QChar key) {
    auto* b = new QPushButton(WithAccessKey(text, key), this);
    b->setObjectName(QString::number(id));
    // No default button: Enter reaches the headword box's own handling.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
  };
  text_view_button_ = make_button(e::kTextViewButton, editor_text::kTextView, QLatin1Char('T'));
  html_view_button_ = make_button(e::kHtmlViewButton, editor_text::kHtmlView, QLatin1Char('H'));
  save_button_ = make_button(e::kSaveButton, editor_text::kSave, QLatin1Char('S'));
  cancel_button_ = make_button(e::kCancelButton, editor_text::kCancel, QLatin1Char('C'));
  // The pushed look of the current view.
  text_view_button_->setCheckable(true);
  html_view_button_->setCheckable(true);

  connect(save_button_, &QPushButton::clicked, this, [this] { OnSave(); });
  connect(cancel_button_, &QPushButton::clicked, this, [this] { reject(); });
  connect(text_view_button_, &QPushButton::clicked, this, [this] { SwitchToTextView(); });
  connect(html_view_button_, &QPushButton::clicked, this, [this] { SwitchToHtmlView(); });
  // Enter in the headword box saves; the dialog ends only when the entry
  // was stored.
  connect(headword_edit_, &QLineEdit::returnPressed, this, [this] { OnSave(); });
  // Escape cancels wherever the focus is in the dialog; the web engine
  // keeps the keys typed into the document for itself.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WidgetWithChildrenShortcut);
  connect(escape, &QShortcut::activated, this, [this] { reject(); });

  // Opening: the format toolbar (the dialog goes on without one), the
  // editing view, the entry in edit mode, the view last chosen.
  CreateFormatBar();
  CreateEditorView();
  CheckFontNames();
  if (m_strMode == QLatin1String(editor_text::kModeEdit)) {
    CWordString& ws = *host_->WordBase();
    headword_edit_->setText(QString::fromStdU16String(ws.GetHeadwordAt(ws.m_nCurrent)));
    m_pEditor->RenderEditorEntry(ws.GetEntryTextAt(ws.m_nCurrent));
  }
  opened_headword_ = headword_edit_->text();
  // Read after the entry is in the body: the view runs its scripts in order.
  m_pEditor->ReadBodyHtml([this](bool, const QString& html) { opened_html_ = html; });
  if (host_->TextView())
    SwitchToTextView();
  else
    SwitchToHtmlView();
  SetTabOrder();
  headword_edit_->setFocus();
  // Shrunk, it still shows the headword box, the start of the format bar
  // and a few lines of the entry. Measured in the fonts the controls are
  // shown in (a style sheet sets them when they are polished).
  ensurePolished();
  setMinimumSize(SmallestSize());
  const FontUnits u(this);
  resize(QSize(u.X(kInitialWidth), u.Y(kInitialHeight)).expandedTo(minimumSize()));
}

CDialogAddEditWord::~CDialogAddEditWord() {
  // The toolbar borrows the view: no pass may reach it once it goes.
  if (format_bar_) format_bar_->SetUpdateTarget(nullptr);
}

void CDialogAddEditWord::CreateEditorView() {
  m_pEditor = new CLexaraViewEditor(host_, this);
  m_pEditor->setGeometry(0, 0, 0, 0);
  // The engine takes its keys in a child widget that it makes (and may make
  // again): the dialog sees that child's keys first.
  m_pEditor->installEventFilter(this);
  for (QObject* child : m_pEditor->children())
    if (child->isWidgetType()) child->installEventFilter(this);
  m_pEditor->InitialUpdate();
  m_pEditor->show();
  if (format_bar_) {
    format_bar_->SetUpdateTarget(m_pEditor);
    CToolBarEx* bar = format_bar_;
    connect(m_pEditor, &CLexaraViewEditor::StatusUpdated, bar,
            [bar] { bar->UpdateButtons(false); });
  }
}

bool CDialogAddEditWord::IsDialogKey(const QKeyEvent* key) {
  const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                         Qt::AltModifier | Qt::MetaModifier);
  const int k = key->key();
  if (k == Qt::Key_Escape && mods == Qt::NoModifier) return true;
  // Ctrl+Tab and Ctrl+Shift+Tab (which some keyboards send as Backtab).
  if ((k == Qt::Key_Tab || k == Qt::Key_Backtab) &&
      (mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier)))
    return true;
  return mods == Qt::AltModifier &&
         (k == Qt::Key_S || k == Qt::Key_C || k == Qt::Key_T || k == Qt::Key_H);
}

bool CDialogAddEditWord::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_pEditor) {
    if (event->type() == QEvent::ChildAdded) {
      QObject* child = static_cast<QChildEvent*>(event)->child();
      if (child->isWidgetType()) {
        child->installEventFilter(this);
        // The engine makes its key widget the view's focus proxy after
        // adding it: the order is set again once that is done.
        QTimer::singleShot(0, this, [this] { SetTabOrder(); });
      }
    }
    return QDialog::eventFilter(watched, event);
  }
  if (auto* button = qobject_cast<QToolButton*>(watched);
      button && format_bar_ && button->parent() == format_bar_ && event->type() == QEvent::KeyPress)
    return FormatBarKey(button, static_cast<QKeyEvent*>(event));
  if (!m_pEditor || watched->parent() != m_pEditor) return QDialog::eventFilter(watched, event);
  if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
    return QDialog::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  if (!IsDialogKey(key)) return QDialog::eventFilter(watched, event);
  if (event->type() == QEvent::ShortcutOverride) {
    // Left unaccepted and kept from the engine: the dialog's shortcuts and
    // access keys take the key, and the document never sees it.
    event->ignore();
    return true;
  }
  // A press that no shortcut took (Ctrl+Tab has none).
  const int k = key->key();
  if (k == Qt::Key_Tab || k == Qt::Key_Backtab) {
    const bool back = k == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
    // Back into the format bar at the button last used there.
    if (back && bar_current_ && bar_current_->isVisible() && bar_current_->isEnabled())
      bar_current_->setFocus(Qt::BacktabFocusReason);
    else
      focusNextPrevChild(!back);
  } else if (k == Qt::Key_Escape) {
    reject();
  } else {
    QPushButton* b = k == Qt::Key_S   ? save_button_
                     : k == Qt::Key_C ? cancel_button_
                     : k == Qt::Key_T ? text_view_button_
                                      : html_view_button_;
    b->animateClick();
  }
  return true;
}

std::vector<QToolButton*> CDialogAddEditWord::FormatButtons() const {
  std::vector<QToolButton*> buttons;
  if (!format_bar_) return buttons;
  for (QAction* a : format_bar_->actions())
    if (auto* b = qobject_cast<QToolButton*>(format_bar_->widgetForAction(a))) buttons.push_back(b);
  return buttons;
}

void CDialogAddEditWord::SetTabOrder() {
  // As the controls are laid out: the headword, the views, the format bar,
  // the document, Save and Cancel.
  std::vector<QWidget*> order = {headword_edit_, text_view_button_, html_view_button_};
  if (format_bar_) {
    order.push_back(font_name_box_);
    order.push_back(font_size_box_);
    for (QToolButton* b : FormatButtons()) order.push_back(b);
  }
  if (m_pEditor) order.push_back(m_pEditor->focusProxy() ? m_pEditor->focusProxy() : m_pEditor);
  order.push_back(save_button_);
  order.push_back(cancel_button_);
  for (size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

bool CDialogAddEditWord::FormatBarKey(QToolButton* button, QKeyEvent* key) {
  const std::vector<QToolButton*> all = FormatButtons();
  std::vector<QToolButton*> usable;
  for (QToolButton* b : all)
    if (b->isVisible() && b->isEnabled()) usable.push_back(b);
  const auto at = std::find(usable.begin(), usable.end(), button);
  if (at == usable.end() || key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
    return false;
  const int k = key->key();
  QWidget* to = nullptr;
  if (k == Qt::Key_Left || k == Qt::Key_Up)
    to = at == usable.begin() ? usable.back() : *(at - 1);
  else if (k == Qt::Key_Right || k == Qt::Key_Down)
    to = at + 1 == usable.end() ? usable.front() : *(at + 1);
  else if (k == Qt::Key_Home)
    to = usable.front();
  else if (k == Qt::Key_End)
    to = usable.back();
  else if (k == Qt::Key_Return || k == Qt::Key_Enter) {
    button->animateClick();
    return true;
  } else if (k == Qt::Key_Tab && m_pEditor) {
    // The bar is one stop: Tab goes on to the document, Shift+Tab back to
    // the font boxes.
    bar_current_ = button;
    m_pEditor->setFocus(Qt::TabFocusReason);
    return true;
  } else if (k == Qt::Key_Backtab && font_size_box_) {
    bar_current_ = button;
    font_size_box_->setFocus(Qt::BacktabFocusReason);
    return true;
  }
  if (!to) return false;
  bar_current_ = static_cast<QToolButton*>(to);
  to->setFocus(Qt::TabFocusReason);
  return true;
}

QPushButton* CDialogAddEditWord::Button(int id) const {
  switch (id) {
    case e::kSaveButton:
      return save_button_;
    case e::kCancelButton:
      return cancel_button_;
    case e::kTextViewButton:
      return text_view_button_;
    case e::kHtmlViewButton:
      return html_view_button_;
    default:
      return nullptr;
  }
}

void CDialogAddEditWord::SwitchToTextView() {
  host_->SetTextView(true);
  text_view_button_->setChecked(true);
  html_view_button_->setChecked(false);
  if (format_bar_) format_bar_->hide();
  RecalcLayout();
}

void CDialogAddEditWord::SwitchToHtmlView() {
  host_->SetTextView(false);
  text_view_button_->setChecked(false);
  html_view_button_->setChecked(true);
  if (format_bar_) format_bar_->show();
  RecalcLayout();
}

void CDialogAddEditWord::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  RecalcLayout();
}

void CDialogAddEditWord::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if ((event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) &&
      headword_edit_) {
    setMinimumSize(SmallestSize());
    RecalcLayout();
  }
}

CDialogAddEditWord::Placement CDialogAddEditWord::Arrange(int w, int h) const {
  const FontUnits u(this);
  Placement p;
  // The top row: the label, the headword box and the two view buttons, as
  // high as the tallest of their texts needs.
  const int top = u.Y(2);
  QString label_text = input_label_->text();
  label_text.remove(QLatin1Char('&'));
  const int label_height =
      std::max(u.Y(15), CentredLineHeight(input_label_->fontMetrics(), label_text));
  const QSize text_needs = ButtonNeeds(text_view_button_);
  const QSize html_needs = ButtonNeeds(html_view_button_);
  // The headword box: a line of letters inside its frame and the one-pixel
  // margin within.
  const int edit_frame =
      headword_edit_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, headword_edit_);
  const int edit_needs =
      CentredLineHeight(headword_edit_->fontMetrics(), QStringLiteral("Ag")) + 2 * (edit_frame + 1);
  const int row =
      std::max({u.Y(20), label_height, text_needs.height(), html_needs.height(), edit_needs});
  p.label = QRect(u.X(4), top + (row - label_height) / 2,
                  std::max(u.X(50), input_label_->sizeHint().width()), label_height);
  const int view_width = std::max({u.X(90), text_needs.width(), html_needs.width()});
  p.html_view = QRect(w - u.X(6) - view_width, top, view_width, row);
  p.text_view = QRect(p.html_view.left() - view_width, top, view_width, row);
  const int headword_left = p.label.right() + 1 + u.X(2);
  p.headword = QRect(headword_left, top, p.text_view.left() - u.X(6) - headword_left, row);
  // The format bar under it, reaching beyond the right edge.
  int bar_height = u.Y(30);
  if (format_bar_) {
    const int frame =
        format_bar_->style()->pixelMetric(QStyle::PM_ToolBarFrameWidth, nullptr, format_bar_);
    for (QAction* a : format_bar_->actions())
      if (QWidget* item = format_bar_->widgetForAction(a))
        bar_height = std::max(bar_height, item->sizeHint().height() + 2 * frame);
  }
  p.format_bar = QRect(u.X(4), top + row + u.Y(2), 4000, bar_height);
  // Save and Cancel at the bottom right.
  const QSize save_needs = ButtonNeeds(save_button_);
  const QSize cancel_needs = ButtonNeeds(cancel_button_);
  const int button_width = std::max({u.X(90), save_needs.width(), cancel_needs.width()});
  const int button_height = std::max({u.Y(22), save_needs.height(), cancel_needs.height()});
  p.cancel =
      QRect(w - u.X(8) - button_width, h - u.Y(3) - button_height, button_width, button_height);
  p.save = p.cancel.translated(-button_width - u.X(2), 0);
  // The editing view between, under the format bar or in its place.
  const int html_top = p.format_bar.bottom() + 1 + u.Y(1);
  const int text_top = top + row + u.Y(3);
  p.editor_html = QRect(u.X(2), html_top, w - 2 * u.X(2), p.save.top() - u.Y(7) - html_top);
  p.editor_text = QRect(u.X(2), text_top, w - 2 * u.X(2), p.save.top() - u.Y(5) - text_top);
  return p;
}

QSize CDialogAddEditWord::SmallestSize() const {
  const FontUnits u(this);
  // Laid out in no room at all, the controls show how much is fixed.
  const Placement p = Arrange(0, 0);
  const int fixed_width = -p.headword.width();
  const int lines = kMinEntryLines * QFontMetrics(font()).lineSpacing() + kEditorMargins;
  const int width = std::max(fixed_width + u.X(kMinHeadwordWidth), -p.save.left() + p.label.left());
  return QSize(width, -p.editor_html.height() + lines);
}

void CDialogAddEditWord::RecalcLayout() {
  if (!headword_edit_ || !m_pEditor || !font_name_box_ || !font_size_box_) return;
  const Placement p = Arrange(width(), height());
  input_label_->setGeometry(p.label);
  headword_edit_->setGeometry(p.headword);
  text_view_button_->setGeometry(p.text_view);
  html_view_button_->setGeometry(p.html_view);
  format_bar_->setGeometry(p.format_bar);
  m_pEditor->setGeometry(host_->TextView() ? p.editor_text : p.editor_html);
  save_button_->setGeometry(p.save);
  cancel_button_->setGeometry(p.cancel);
  update();
}

void CDialogAddEditWord::OnFormatCommand(int id) {
  if (!m_pEditor) return;
  auto button_rect = [this](int command) {
    QAction* a = format_bar_ ? format_bar_->CommandAction(command) : nullptr;
    QWidget* w = a ? format_bar_->widgetForAction(a) : nullptr;
    return w ? QRect(w->mapToGlobal(QPoint(0, 0)), w->size()) : QRect();
  };
  switch (id) {
    case e::kTextColor:
      m_pEditor->ChooseForeColor(button_rect(e::kTextColor));
      return;
    case e::kSelectFormat: {
      const QRect r = button_rect(e::kSelectFormat);
      m_pEditor->ShowBlockFormatMenu(r.isEmpty() ? QCursor::pos()
                                                 : QPoint(r.left() + 3, r.top() + r.height()));
      return;
    }
    default:
      m_pEditor->OnCommand(id);
  }
}

void CDialogAddEditWord::reject() {
  // A running Save ends the dialog itself, or leaves it open to go on.
  if (closing_ || saving_) return;
  if (!m_pEditor) {
    QDialog::reject();
    return;
  }
  closing_ = true;
  m_pEditor->ReadBodyHtml([this](bool ok, const QString& html) {
    closing_ = false;
    // Without a body there is no document whose edits could be lost.
    const bool changed = headword_edit_->text() != opened_headword_ || (ok && html != opened_html_);
    if (changed &&
        host_->Ask(QString::fromUtf8(editor_text::kDiscardChanges),
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::Question) != QMessageBox::Yes)
      return;
    QDialog::reject();
  });
}

void CDialogAddEditWord::OnSave() {
  if (saving_ || closing_ || !m_pEditor) return;
  saving_ = true;
  const auto store = [this](const QString& text) {
    saving_ = false;
    if (SaveEntry(text))
      accept();
    else
      emit SaveRefused();
  };
  if (!host_->TextView()) {
    m_pEditor->GetEditorText(true, store);
    return;
  }
  // The text view stores the plain text: an entry whose markup holds more
  // than its words is flattened only when the user says so.
  m_pEditor->ReadTextAndMarkup([this, store](const QString& text, const QString& markup) {
    if (!CLexaraViewEditor::PlainTextKeepsMarkup(text, markup) &&
        host_->Ask(QString::fromUtf8(editor_text::kSaveAsPlainText),
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::Question) != QMessageBox::Yes) {
      saving_ = false;
      emit SaveRefused();
      return;
    }
    store(text);
  });
}

bool CDialogAddEditWord::SaveEntry(const QString& text) {
  uint64_t index = 0;
  const bool edit = m_strMode == QLatin1String(editor_text::kModeEdit);
  const CWordString::StoreResult r = host_->WordBase()->StoreEntry(
      edit, headword_edit_->text().toStdU16String(), text.toStdU16String(), &index);
  if (r != CWordString::StoreResult::kStored) return false;
  m_nSavedIndex = index;
  return true;
}

}  // namespace lexara
