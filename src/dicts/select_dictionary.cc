#include "dicts/select_dictionary.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <memory>

#include "app/app.h"
#include "dicts/dialog_frame.h"
#include "dicts/font_dialog.h"
#include "dicts/info_dialog.h"
#include "dicts/new_dictionary.h"
#include "dicts/update_dialog.h"
#include "dicts/upcase_dialog.h"
#include "res/dict_ids.h"
#include "ui/input_pane.h"
#include "ui/web_view.h"
#include "wordbase/dict_files.h"
#include "base/text.h"

namespace lexara {

namespace {

QString Q(const std::u16string& s) { return QString::fromStdU16String(s); }

// The size of the cleaned entry file: "a@a\nz@z\n" in UTF-16.
constexpr uint64_t kCleanedEntryFileBytes = 16;

uint64_t FileLength(Env* env, const std::string& path) {
  std::unique_ptr<File> f;
  uint64_t size = 0;
  if (!env->Open(path, OpenMode::kRead, &f).ok() || !f->Size(&size).ok()) return 0;
  return size;
}

}  // namespace

CSelectDictionary::CSelectDictionary(CCorvaneApp* app, QWidget* parent)
    : QDialog(parent, kFixedDialogFlags), app_(app) {
  setObjectName(QString::number(ids::kSelectDictionaryDialog));
  setWindowTitle(QString::fromUtf8(text::kSelectDictionaryCaption));

  m_list = new QListWidget(this);
  m_list->setObjectName(QString::number(ids::kDictList));
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  m_list->setSortingEnabled(false);
  m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  auto* actions = new QVBoxLayout;
  auto add = [this, actions](int id, const char* caption, void (CSelectDictionary::*run)()) {
    QPushButton* b = MakeButton(this, id, caption);
    connect(b, &QPushButton::clicked, this, [this, run] { (this->*run)(); });
    actions->addWidget(b);
  };
  add(ids::kNewDictionaryButton, text::kNewDictionaryButtonText,
      &CSelectDictionary::OnNewDictionary);
  add(ids::kCleanDictionaryButton, text::kCleanDictionaryButtonText,
      &CSelectDictionary::CleanDictionary);
  add(ids::kDeleteDictionaryButton, text::kDeleteDictionaryButtonText,
      &CSelectDictionary::DeleteDictionary);
  add(ids::kInfoButton, text::kInfoButtonText, &CSelectDictionary::OnInfo);
  add(ids::kUpCaseButton, text::kUpCaseButtonText, &CSelectDictionary::OnUpCase);
  add(ids::kInputFontButton, text::kInputFontButtonText, &CSelectDictionary::OnInputFont);
  add(ids::kOutputFontButton, text::kOutputFontButtonText, &CSelectDictionary::OnOutputFont);
  add(ids::kUpdateFromFileButton, text::kUpdateFromFileButtonText,
      &CSelectDictionary::OnUpdateFromFile);
  actions->addStretch(1);

  auto* closing = new QVBoxLayout;
  QPushButton* ok = MakeButton(this, ids::kOk, text::kSelectOkText, true);
  QPushButton* cancel = MakeButton(this, ids::kCancel, text::kSelectCancelText);
  QPushButton* help = MakeButton(this, ids::kHelpButton, text::kHelpButtonText);
  connect(ok, &QPushButton::clicked, this, [this] { accept(); });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
  connect(help, &QPushButton::clicked, this, [this] { OnHelp(); });
  closing->addWidget(ok);
  closing->addWidget(cancel);
  closing->addWidget(help);
  closing->addStretch(1);

  m_info = new QLabel(this);
  m_info->setObjectName(QString::number(ids::kDictInfoText));
  m_info->setTextFormat(Qt::PlainText);
  m_info->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_info->setMinimumHeight(m_info->fontMetrics().lineSpacing() * 5);
  m_info->setText(QStringLiteral("\n\n\n\n"));

  auto* grid = new QGridLayout(this);
  grid->addWidget(m_list, 0, 0);
  grid->addLayout(actions, 0, 1);
  grid->addWidget(m_info, 1, 0);
  grid->addLayout(closing, 1, 1);
  grid->setColumnStretch(0, 1);
  grid->setRowStretch(0, 1);
  FixDialogSize(this, 239, 189);

  // The user's selection changes open the dictionary; the program's own
  // selections are made with the list's signals blocked.
  connect(m_list, &QListWidget::currentRowChanged, this, [this] { SwitchDictionary(); });
  connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { accept(); });

  // Opening.
  m_nStartDict = app_->m_config.m_nCurDict;
  FillDictList();
  SelectLine(app_->m_config.m_nCurDict);
  UpdateDictInfo();
  m_list->setFocus();
}

QPushButton* CSelectDictionary::Button(int id) const {
  return findChild<QPushButton*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

void CSelectDictionary::SelectLine(int line) {
  const QSignalBlocker block(m_list);
  m_list->setCurrentRow(line);
}

int CSelectDictionary::SelectedLine() const { return m_list->currentRow(); }

void CSelectDictionary::FillDictList() {
  const QSignalBlocker block(m_list);
  m_list->clear();
  for (const CDictInfo& d : app_->m_config.m_arrDicts) m_list->addItem(Q(d.m_strName));
}

QString CSelectDictionary::DictInfoText(const CDictInfo& dict, uint64_t word_count) {
  // The count as a signed 32-bit number: its low 32 bits.
  const auto items = static_cast<int32_t>(static_cast<uint32_t>(word_count));
  return QStringLiteral(" Name:\t\t") + Q(dict.m_strName) + QStringLiteral("\r\n") +
         QStringLiteral(" Info:\t\t") + Q(dict.m_strInfo) + QStringLiteral("\r\n") +
         QStringLiteral(" Input Font:\t") + Q(dict.m_lfInput.FaceName()) + QStringLiteral("\r\n") +
         QStringLiteral(" Output Font:\t") + Q(dict.m_lfOutput.FaceName()) +
         QStringLiteral("\r\n") + QStringLiteral(" # items:\t%1").arg(items);
}

void CSelectDictionary::UpdateDictInfo() {
  m_info->setText(DictInfoText(app_->m_config.CurrentDict(), app_->m_ws->GetWordCount()));
}

QString CSelectDictionary::DeleteQuestion(const CDictInfo& dict) {
  return QStringLiteral("Delete\n\"") + Q(dict.m_strName) + QStringLiteral("\"\r\n\"") +
         Q(dict.m_strInfo) + QStringLiteral("\"\r\nDictionary?");
}

QString CSelectDictionary::CleanQuestion(const CDictInfo& dict) {
  return QStringLiteral("Clean\n\"") + Q(dict.m_strName) + QStringLiteral("\"\n\"") +
         Q(dict.m_strInfo) + QStringLiteral("\"\nDictionary?");
}

void CSelectDictionary::ClearPanes() {
  if (app_->m_pInputView) app_->m_pInputView->SetMainText(u"");
  app_->ShowEntry(u"");
}

void CSelectDictionary::RelayoutPanes() {
  app_->RelayoutInput();
  if (app_->m_pDisplayView) app_->RelayoutOutput();
}

bool CSelectDictionary::SwitchDictionary() {
  const int line = SelectedLine();
  if (line < 0 || line >= static_cast<int>(app_->m_config.m_arrDicts.size())) return false;
  app_->m_config.m_nCurDict = line;
  app_->m_bReopen = 1;
  app_->m_ws->m_nCurrent = 0;
  ClearPanes();
  // Opening may build the offset index with a progress dialog that lets
  // events through: no second selection or button may start meanwhile.
  setEnabled(false);
  const bool opened = app_->RefreshDictionary();
  setEnabled(true);
  if (!opened) return false;
  app_->RelayoutInput();
  app_->m_ws->m_nSavedDicLength = app_->m_ws->GetEntryFileLength();
  UpdateDictInfo();
  return true;
}

void CSelectDictionary::accept() {
  const int line = SelectedLine();
  if (line >= 0 && line < static_cast<int>(app_->m_config.m_arrDicts.size()))
    app_->m_config.m_nCurDict = line;
  QDialog::accept();
}

void CSelectDictionary::reject() {
  AppConfig& cfg = app_->m_config;
  const auto count = static_cast<int32_t>(cfg.m_arrDicts.size());
  // Dictionaries may have been deleted meanwhile.
  if (m_nStartDict >= count) m_nStartDict = count - 1;
  cfg.m_nCurDict = m_nStartDict;
  app_->m_bReopen = 1;
  app_->m_ws->m_nCurrent = 0;
  ClearPanes();
  if (!app_->RefreshDictionary()) return;  // the dialog stays open
  RelayoutPanes();
  app_->m_ws->m_nSavedDicLength = app_->m_ws->GetEntryFileLength();
  QDialog::reject();
}

void CSelectDictionary::OnHelp() { app_->OnHelpTopics(); }

void CSelectDictionary::OnNewDictionary() {
  CNewDictionary dlg(app_, this);
  if (dlg.exec() != QDialog::Accepted) return;
  FillDictList();
  SelectLine(app_->m_config.m_nCurDict);
  UpdateDictInfo();
}

void CSelectDictionary::OnInfo() {
  CInfo dlg(app_, this);
  if (dlg.exec() != QDialog::Accepted) return;
  FillDictList();
  SelectLine(app_->m_config.m_nCurDict);
  UpdateDictInfo();
}

void CSelectDictionary::OnUpCase() {
  CUpCase dlg(app_, this);
  dlg.exec();
}

// After the font dialog, confirmed or not, the input font is applied again
// and the panes are laid out; the info text is left as it was.
void CSelectDictionary::OnInputFont() {
  ChooseDictionaryFont(&app_->m_config.CurrentDict().m_lfInput, this);
  app_->SetInputFont();
  app_->RelayoutInput();
}

void CSelectDictionary::OnOutputFont() {
  ChooseDictionaryFont(&app_->m_config.CurrentDict().m_lfOutput, this);
  app_->SetInputFont();
  RelayoutPanes();
}

void CSelectDictionary::OnUpdateFromFile() {
  CDialogUpdateFromFile dlg(app_, this);
  if (dlg.exec() == QDialog::Accepted) SwitchDictionary();
}

void CSelectDictionary::DeleteDictionary() {
  AppConfig& cfg = app_->m_config;
  if (cfg.m_arrDicts.size() <= 1) return;  // the last dictionary stays
  if (RefusedName(cfg.CurrentDict())) return;
  if (app_->Ask(DeleteQuestion(cfg.CurrentDict()), QMessageBox::Yes | QMessageBox::No,
                QMessageBox::Question) != QMessageBox::Yes)
    return;
  // The files (a missing or locked one is left behind) and the record; the
  // one that followed becomes current, or the one before the last.
  ::lexara::DeleteDictionary(app_->m_ws->env(), app_->m_strFolder, &cfg);
  FillDictList();
  SelectLine(cfg.m_nCurDict);
  app_->m_bReopen = 1;
  app_->m_ws->m_nCurrent = 0;
  ClearPanes();
  if (!app_->RefreshDictionary()) return;
  RelayoutPanes();
  app_->m_ws->m_nSavedDicLength = app_->m_ws->GetEntryFileLength();
  UpdateDictInfo();
}

bool CSelectDictionary::RefusedName(const CDictInfo& dict) {
  // A record whose name reaches outside the data folder or names the working
  // files stays in the list, and nothing is removed for it.
  if (IsValidDictionaryName(dict.m_strName)) return false;
  app_->Tell(QStringLiteral("\"") + Q(dict.m_strName) + QStringLiteral("\"\nIncorrect name!"));
  return true;
}

void CSelectDictionary::CleanDictionary() {
  const AppConfig& cfg = app_->m_config;
  if (RefusedName(cfg.CurrentDict())) return;
  if (app_->Ask(CleanQuestion(cfg.CurrentDict()), QMessageBox::Yes | QMessageBox::No,
                QMessageBox::Question) != QMessageBox::Yes)
    return;
  Env* env = app_->m_ws->env();
  if (!CleanDictionaryFiles(env, app_->m_strFolder, cfg)) {
    // An entry file that could not be created is passed over in silence;
    // an offset index that could not be removed is reported, and the
    // dictionary is not opened again.
    const std::string stem = app_->m_strFolder + Utf16ToUtf8(cfg.CurrentDict().m_strName);
    if (FileLength(env, stem + ".DIC") == kCleanedEntryFileBytes) {
      const QString name = Q(cfg.CurrentDict().m_strName) + QStringLiteral(".DAT");
      app_->Tell(env->Exists(stem + ".DAT")
                     ? QStringLiteral("Access  is Denied!\nFile ") + name +
                           QStringLiteral(" cannot be deleted")
                     : QStringLiteral("File ") + name + QStringLiteral(" was not found"));
    }
    return;
  }
  SwitchDictionary();
}

}  // namespace lexara
