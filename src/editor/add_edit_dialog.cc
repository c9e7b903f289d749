#include "editor/add_edit_dialog.h"

#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>

#include "editor/editor_host.h"
#include "editor/editor_ids.h"
#include "editor/editor_view.h"
#include "wordbase/word_string.h"
#include "ui/toolbar_ex.h"

namespace lexara {

namespace {

namespace e = editor_ids;

// The size of dialog template 152 (428 x 199 units of an 8-point font).
constexpr int kInitialWidth = 642;
constexpr int kInitialHeight = 323;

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

  m_edtInput = new QLineEdit(this);
  m_edtInput->setObjectName(QString::number(e::kHeadwordBox));
  m_lblInput = new QLabel(QString::fromUtf8(editor_text::kInputLabel), this);
  m_lblInput->setObjectName(QString::number(e::kInputLabel));
  auto make_button = [this](int id, const char* text) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    b->setObjectName(QString::number(id));
    // No default button: Enter reaches the headword box's own handling.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
  };
  m_btnTextView = make_button(e::kTextViewButton, editor_text::kTextView);
  m_btnHtmlView = make_button(e::kHtmlViewButton, editor_text::kHtmlView);
  m_btnSave = make_button(e::kSaveButton, editor_text::kSave);
  m_btnCancel = make_button(e::kCancelButton, editor_text::kCancel);
  // The pushed look of the current view.
  m_btnTextView->setCheckable(true);
  m_btnHtmlView->setCheckable(true);

  connect(m_btnSave, &QPushButton::clicked, this, [this] { OnSave(); });
  connect(m_btnCancel, &QPushButton::clicked, this, [this] { reject(); });
  connect(m_btnTextView, &QPushButton::clicked, this, [this] { SwitchToTextView(); });
  connect(m_btnHtmlView, &QPushButton::clicked, this, [this] { SwitchToHtmlView(); });
  // Enter in the headword box saves; the dialog ends only when the entry
  // was stored.
  connect(m_edtInput, &QLineEdit::returnPressed, this, [this] { OnSave(); });
  // Escape cancels wherever the focus is in the dialog; the web engine
  // keeps the keys typed into the document for itself.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WidgetWithChildrenShortcut);
  connect(escape, &QShortcut::activated, this, [this] { reject(); });

  // Opening: the format toolbar (the dialog goes on without one), the
  // editing view, the entry in edit mode, the view last chosen.
  CreateFormatBar();
  CreateEditorView();
  if (m_strMode == QLatin1String(editor_text::kModeEdit)) {
    CWordString& ws = *host_->WordBase();
    m_edtInput->setText(QString::fromStdU16String(ws.GetHeadwordAt(ws.m_nCurrent)));
    m_pEditor->RenderEditorEntry(ws.GetEntryTextAt(ws.m_nCurrent));
  }
  opened_headword_ = m_edtInput->text();
  // Read after the entry is in the body: the view runs its scripts in order.
  m_pEditor->ReadBodyHtml([this](bool, const QString& html) { opened_html_ = html; });
  if (host_->TextView())
    SwitchToTextView();
  else
    SwitchToHtmlView();
  m_edtInput->setFocus();
}

CDialogAddEditWord::~CDialogAddEditWord() {
  // The toolbar borrows the view: no pass may reach it once it goes.
  if (m_wndFormatBar) m_wndFormatBar->SetUpdateTarget(nullptr);
}

void CDialogAddEditWord::CreateEditorView() {
  m_pEditor = new CLexaraViewEditor(host_, this);
  m_pEditor->setGeometry(0, 0, 0, 0);
  m_pEditor->InitialUpdate();
  m_pEditor->show();
  if (m_wndFormatBar) {
    m_wndFormatBar->SetUpdateTarget(m_pEditor);
    CToolBarEx* bar = m_wndFormatBar;
    connect(m_pEditor, &CLexaraViewEditor::StatusUpdated, bar, [bar] { bar->UpdateButtons(false); });
  }
}

QPushButton* CDialogAddEditWord::Button(int id) const {
  switch (id) {
    case e::kSaveButton: return m_btnSave;
    case e::kCancelButton: return m_btnCancel;
    case e::kTextViewButton: return m_btnTextView;
    case e::kHtmlViewButton: return m_btnHtmlView;
    default: return nullptr;
  }
}

void CDialogAddEditWord::SwitchToTextView() {
  host_->SetTextView(true);
  m_btnTextView->setChecked(true);
  m_btnHtmlView->setChecked(false);
  if (m_wndFormatBar) m_wndFormatBar->hide();
  RecalcLayout();
}

void CDialogAddEditWord::SwitchToHtmlView() {
  host_->SetTextView(false);
  m_btnTextView->setChecked(false);
  m_btnHtmlView->setChecked(true);
  if (m_wndFormatBar) m_wndFormatBar->show();
  RecalcLayout();
}

void CDialogAddEditWord::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  RecalcLayout();
}

void CDialogAddEditWord::RecalcLayout() {
  if (!m_edtInput || !m_pEditor || !m_cmbFontName || !m_cmbFontSize) return;
  const int w = width(), h = height();
  m_lblInput->setGeometry(4, 4, 50, 15);
  m_edtInput->setGeometry(56, 2, w - 248, 20);
  m_btnTextView->setGeometry(w - 186, 2, 90, 20);
  m_btnHtmlView->setGeometry(w - 96, 2, 90, 20);
  m_wndFormatBar->setGeometry(4, 24, 4000, 30);
  if (host_->TextView())
    m_pEditor->setGeometry(2, 25, w - 4, h - 55);
  else
    m_pEditor->setGeometry(2, 55, w - 4, h - 87);
  m_btnSave->setGeometry(w - 190, h - 25, 90, 22);
  m_btnCancel->setGeometry(w - 98, h - 25, 90, 22);
  update();
}

void CDialogAddEditWord::OnFormatCommand(int id) {
  if (!m_pEditor) return;
  auto button_rect = [this](int command) {
    QAction* a = m_wndFormatBar ? m_wndFormatBar->CommandAction(command) : nullptr;
    QWidget* w = a ? m_wndFormatBar->widgetForAction(a) : nullptr;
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
    const bool changed =
        m_edtInput->text() != opened_headword_ || (ok && html != opened_html_);
    if (changed && host_->Ask(QString::fromUtf8(editor_text::kDiscardChanges),
                             QMessageBox::Yes | QMessageBox::No,
                             QMessageBox::Question) != QMessageBox::Yes)
      return;
    QDialog::reject();
  });
}

void CDialogAddEditWord::OnSave() {
  if (saving_ || closing_ || !m_pEditor) return;
  saving_ = true;
  const bool html = !host_->TextView();
  const QString token =
      QString::fromUtf8(html ? editor_text::kTokenHtml : editor_text::kTokenText);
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
      edit, m_edtInput->text().toStdU16String(), text.toStdU16String(), &index);
  if (r != CWordString::StoreResult::kStored) return false;
  m_nSavedIndex = index;
  return true;
}

}  // namespace lexara
