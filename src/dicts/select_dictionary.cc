#include "dicts/select_dictionary.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "base/text.h"
#include "config/config_file.h"
#include "config/settings.h"
#include "dicts/dialog_frame.h"
#include "dicts/dictionary_host.h"
#include "dicts/font_dialog.h"
#include "dicts/info_dialog.h"
#include "dicts/new_dictionary.h"
#include "dicts/upcase_dialog.h"
#include "dicts/update_dialog.h"
#include "res/dict_ids.h"
#include "res/ids.h"
#include "wordbase/dict_files.h"
#include "wordbase/stems.h"
#include "wordbase/word_string.h"

namespace lexara {

namespace {

QString Q(const std::u16string& s) { return QString::fromStdU16String(s); }

}  // namespace

CSelectDictionary::CSelectDictionary(DictionaryHost* host, QWidget* parent)
    : QDialog(parent, kSizableDialogFlags), host_(host) {
  setObjectName(QString::number(ids::kSelectDictionaryDialog));
  setWindowTitle(QString::fromUtf8(text::kSelectDictionaryCaption));

  list_ = new QListWidget(this);
  list_->setObjectName(QString::number(ids::kDictList));
  list_->setAccessibleName(tr("Dictionaries"));
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setSortingEnabled(false);
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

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

  info_ = new QLabel(this);
  info_->setObjectName(QString::number(ids::kDictInfoText));
  info_->setAccessibleName(tr("Information"));
  info_->setTextFormat(Qt::PlainText);
  info_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // A line longer than the dialog is wide goes on in the next line, at a
  // space or a hyphen, rather than being cut; the list above gives up the
  // height that the lines take.
  info_->setWordWrap(true);
  info_->setMinimumHeight(info_->fontMetrics().lineSpacing() * 5);
  info_->setText(QStringLiteral("\n\n\n\n"));

  // The Hunspell dictionary whose stems the selected dictionary's words
  // are reduced by.
  hunspell_ = new QComboBox(this);
  hunspell_->setObjectName(QString::number(ids::kHunspellBox));
  hunspell_->setEditable(false);
  auto* hunspell_label = new QLabel(QStringLiteral("&Hunspell:"), this);
  hunspell_label->setBuddy(hunspell_);
  auto* hunspell_row = new QHBoxLayout;
  hunspell_row->addWidget(hunspell_label);
  hunspell_row->addWidget(hunspell_, 1);
  connect(hunspell_, &QComboBox::activated, this, [this](int i) { OnHunspellChosen(i); });

  auto* grid = new QGridLayout(this);
  grid->addWidget(list_, 0, 0);
  grid->addLayout(actions, 0, 1);
  grid->addWidget(info_, 1, 0);
  grid->addLayout(closing, 1, 1);
  grid->addLayout(hunspell_row, 2, 0);
  grid->setColumnStretch(0, 1);
  grid->setRowStretch(0, 1);
  // Resizable, down to the size at which every text has its room, in the
  // fonts the controls are shown in (a style sheet sets them when they are
  // polished).
  ensurePolished();
  UpdateMinimumSize();
  resize(DialogUnitsToPixels(this, 239, 189).expandedTo(minimumSize()));

  // The user's selection changes open the dictionary; the program's own
  // selections are made with the list's signals blocked.
  connect(list_, &QListWidget::currentRowChanged, this, [this] { SwitchDictionary(); });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });

  // Opening.
  m_nStartDict = host_->Config().m_nCurDict;
  FillDictList();
  SelectLine(host_->Config().m_nCurDict);
  UpdateDictInfo();
  SetHunspellFolder(kHunspellFolder);
  list_->setFocus();

  // In a folder that cannot be written the dictionaries can only be chosen:
  // what every other control changes would be written there.
  if (host_->ReadOnly()) {
    const QString tip = host_->ReadOnlyTip();
    for (int id : {ids::kNewDictionaryButton, ids::kCleanDictionaryButton,
                   ids::kDeleteDictionaryButton, ids::kInfoButton, ids::kUpCaseButton,
                   ids::kInputFontButton, ids::kOutputFontButton, ids::kUpdateFromFileButton}) {
      Button(id)->setEnabled(false);
      Button(id)->setToolTip(tip);
    }
    hunspell_->setEnabled(false);
    hunspell_->setToolTip(tip);
  }
}

void CSelectDictionary::SetHunspellFolder(const std::string& folder) {
  hunspell_folder_ = folder;
  const QSignalBlocker block(hunspell_);
  hunspell_->clear();
  hunspell_->addItem(QString::fromLatin1(kNoHunspell));
  for (const std::string& name : ListHunspellDictionaries(folder))
    hunspell_->addItem(QString::fromStdString(name));
  UpdateHunspellBox();
}

void CSelectDictionary::UpdateHunspellBox() {
  if (!hunspell_) return;
  const Settings settings = ReadSettings(host_->WordBase()->env(), host_->DataFolder());
  std::string chosen = settings.HunspellFor(host_->Config().CurrentDict().m_strName);
  if (chosen.empty()) chosen = kNoHunspell;
  const QString name = QString::fromStdString(chosen);
  const QSignalBlocker block(hunspell_);
  // A choice whose files are gone is shown as it is stored.
  if (hunspell_->findText(name) < 0) hunspell_->addItem(name);
  hunspell_->setCurrentIndex(hunspell_->findText(name));
}

void CSelectDictionary::OnHunspellChosen(int index) {
  if (index < 0) return;
  Env* env = host_->WordBase()->env();
  Settings settings = ReadSettings(env, host_->DataFolder());
  settings.hunspell[host_->Config().CurrentDict().m_strName] =
      hunspell_->itemText(index).toStdString();
  const Status written = WriteSettings(env, host_->DataFolder(), settings);
  if (!written.ok())
    host_->Tell(QStringLiteral("Can't write \"%1\":\n%2")
                    .arg(QString::fromLatin1(kSettingsFileName),
                         QString::fromStdString(written.ToString())));
}

bool CSelectDictionary::event(QEvent* event) {
  const bool done = QDialog::event(event);
  if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)
    UpdateMinimumSize();
  return done;
}

void CSelectDictionary::UpdateMinimumSize() {
  QLayout* grid = layout();
  if (!grid) return;
  const QSize least = grid->totalMinimumSize();
  // The info text takes as many lines as the dialog's width breaks it into:
  // a narrower dialog has to be taller.
  const int width = std::max(least.width(), this->width());
  int height = least.height();
  if (grid->hasHeightForWidth()) height = std::max(height, grid->totalHeightForWidth(width));
  if (minimumSize() != QSize(least.width(), height)) setMinimumSize(least.width(), height);
}

QPushButton* CSelectDictionary::Button(int id) const {
  return findChild<QPushButton*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

void CSelectDictionary::SelectLine(int line) {
  const QSignalBlocker block(list_);
  list_->setCurrentRow(line);
}

int CSelectDictionary::SelectedLine() const { return list_->currentRow(); }

void CSelectDictionary::FillDictList() {
  const QSignalBlocker block(list_);
  list_->clear();
  for (const CDictInfo& d : host_->Config().m_arrDicts) list_->addItem(Q(d.m_strName));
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
  info_->setText(DictInfoText(host_->Config().CurrentDict(), host_->WordBase()->GetWordCount()));
  UpdateHunspellBox();
}

QString CSelectDictionary::DeleteQuestion(const CDictInfo& dict) {
  return QStringLiteral("Delete\n\"") + Q(dict.m_strName) + QStringLiteral("\"\r\n\"") +
         Q(dict.m_strInfo) + QStringLiteral("\"\r\nDictionary?");
}

QString CSelectDictionary::CleanQuestion(const CDictInfo& dict) {
  return QStringLiteral("Clean\n\"") + Q(dict.m_strName) + QStringLiteral("\"\n\"") +
         Q(dict.m_strInfo) + QStringLiteral("\"\nDictionary?");
}

bool CSelectDictionary::SwitchDictionary() {
  const int line = SelectedLine();
  if (line < 0 || line >= static_cast<int>(host_->Config().m_arrDicts.size())) return false;
  host_->Config().m_nCurDict = line;
  // Opening may build the offset index with a progress dialog that lets
  // events through: no second selection or button may start meanwhile.
  setEnabled(false);
  const bool opened = host_->ReopenCurrentDictionary();
  setEnabled(true);
  if (!opened) return false;
  UpdateDictInfo();
  return true;
}

void CSelectDictionary::accept() {
  const int line = SelectedLine();
  if (line >= 0 && line < static_cast<int>(host_->Config().m_arrDicts.size()))
    host_->Config().m_nCurDict = line;
  QDialog::accept();
}

void CSelectDictionary::reject() {
  AppConfig& cfg = host_->Config();
  const auto count = static_cast<int32_t>(cfg.m_arrDicts.size());
  // Dictionaries may have been deleted meanwhile.
  if (m_nStartDict >= count) m_nStartDict = count - 1;
  cfg.m_nCurDict = m_nStartDict;
  if (!host_->ReopenCurrentDictionary()) return;  // the dialog stays open
  QDialog::reject();
}

void CSelectDictionary::OnHelp() { host_->OnHelpTopics(); }

void CSelectDictionary::OnNewDictionary() {
  CNewDictionary dlg(host_, this);
  if (dlg.exec() != QDialog::Accepted) return;
  FillDictList();
  SelectLine(host_->Config().m_nCurDict);
  UpdateDictInfo();
}

void CSelectDictionary::OnInfo() {
  CInfo dlg(host_, this);
  if (dlg.exec() != QDialog::Accepted) return;
  FillDictList();
  SelectLine(host_->Config().m_nCurDict);
  UpdateDictInfo();
}

void CSelectDictionary::OnUpCase() {
  CUpCase dlg(host_, this);
  dlg.exec();
}

// After the font dialog, confirmed or not, the input font is applied again
// and the panes are laid out; the info text is left as it was.
void CSelectDictionary::OnInputFont() {
  ChooseDictionaryFont(&host_->Config().CurrentDict().m_lfInput, this);
  host_->ApplyFonts(false);
}

void CSelectDictionary::OnOutputFont() {
  ChooseDictionaryFont(&host_->Config().CurrentDict().m_lfOutput, this);
  host_->ApplyFonts(true);
}

void CSelectDictionary::OnUpdateFromFile() {
  CDialogUpdateFromFile dlg(host_, this);
  if (dlg.exec() == QDialog::Accepted) SwitchDictionary();
}

void CSelectDictionary::DeleteDictionary() {
  AppConfig& cfg = host_->Config();
  if (cfg.m_arrDicts.size() <= 1 || host_->ReadOnly()) return;  // the last dictionary stays
  if (RefusedName(cfg.CurrentDict())) return;
  if (host_->AskDefaultNo(DeleteQuestion(cfg.CurrentDict())) != QMessageBox::Yes) return;
  // The files (a missing or locked one is left behind) and the record; the
  // one that followed becomes current, or the one before the last.
  ::lexara::DeleteDictionary(host_->WordBase()->env(), host_->DataFolder(), &cfg);
  FillDictList();
  SelectLine(cfg.m_nCurDict);
  if (!host_->ReopenCurrentDictionary()) return;
  UpdateDictInfo();
}

bool CSelectDictionary::RefusedName(const CDictInfo& dict) {
  // A record whose name reaches outside the data folder or names the working
  // files stays in the list, and nothing is removed for it.
  if (IsValidDictionaryName(dict.m_strName)) return false;
  host_->Tell(QStringLiteral("\"") + Q(dict.m_strName) + QStringLiteral("\"\nIncorrect name!"));
  return true;
}

void CSelectDictionary::CleanDictionary() {
  const AppConfig& cfg = host_->Config();
  if (host_->ReadOnly() || RefusedName(cfg.CurrentDict())) return;
  if (host_->AskDefaultNo(CleanQuestion(cfg.CurrentDict())) != QMessageBox::Yes) return;
  Env* env = host_->WordBase()->env();
  const CleanResult cleaned = CleanDictionaryFiles(env, host_->DataFolder(), cfg);
  if (!cleaned.ok()) {
    // An entry file that could not be created is passed over in silence;
    // an offset index that could not be removed is reported, and the
    // dictionary is not opened again.
    if (cleaned.failed_step == CleanResult::Step::kOffsetIndex) {
      const QString name = Q(cfg.CurrentDict().m_strName) + QStringLiteral(".DAT");
      host_->Tell(cleaned.status.IsNotFound()
                      ? QStringLiteral("File ") + name + QStringLiteral(" was not found")
                      : QStringLiteral("Access  is Denied!\nFile ") + name +
                            QStringLiteral(" cannot be deleted"));
    }
    return;
  }
  SwitchDictionary();
}

}  // namespace lexara
