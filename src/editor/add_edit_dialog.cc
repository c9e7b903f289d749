#include "editor/add_edit_dialog.h"

#include <QChildEvent>
#include <QComboBox>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>

#include "editor/editor_host.h"
#include "editor/editor_ids.h"
#include "editor/editor_view.h"
#include "ui/toolbar_ex.h"
#include "wordbase/word_string.h"

namespace lexara {

namespace {

namespace e = editor_ids;

// The size of dialog template 152 (428 x 199 units of an 8-point font).
constexpr int kInitialWidth = 642;
constexpr int kInitialHeight = 323;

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
  resize(kInitialWidth, kInitialHeight);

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
  headword_edit_->setFocus();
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
      if (child->isWidgetType()) child->installEventFilter(this);
    }
    return QDialog::eventFilter(watched, event);
  }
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

void CDialogAddEditWord::RecalcLayout() {
  if (!headword_edit_ || !m_pEditor || !font_name_box_ || !font_size_box_) return;
  const int w = width(), h = height();
  input_label_->setGeometry(4, 4, 50, 15);
  headword_edit_->setGeometry(56, 2, w - 248, 20);
  text_view_button_->setGeometry(w - 186, 2, 90, 20);
  html_view_button_->setGeometry(w - 96, 2, 90, 20);
  format_bar_->setGeometry(4, 24, 4000, 30);
  if (host_->TextView())
    m_pEditor->setGeometry(2, 25, w - 4, h - 55);
  else
    m_pEditor->setGeometry(2, 55, w - 4, h - 87);
  save_button_->setGeometry(w - 190, h - 25, 90, 22);
  cancel_button_->setGeometry(w - 98, h - 25, 90, 22);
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
  const bool html = !host_->TextView();
  const QString token = QString::fromUtf8(html ? editor_text::kTokenHtml : editor_text::kTokenText);
  m_pEditor->GetEditorText(token == QLatin1String(editor_text::kTokenHtml),
                           [this](const QString& text) {
                             saving_ = false;
                             if (SaveEntry(text))
                               accept();
                             else
                               emit SaveRefused();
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
