// Dictionaries that come from outside the data folder: the dictd and
// StarDict dictionaries installed on the machine, which the entry pane
// offers (after the folder's own dictionaries that have their files) while
// the current dictionary cannot be opened and the File, Import menu always
// lists, and the entry file named on the command line.
#include "formats/import.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QTemporaryFile>

#include "app/app.h"
#include "base/text.h"
#include "dicts/new_dictionary.h"
#include "formats/converter.h"
#include "formats/installed_dicts.h"
#include "formats/reverse.h"
#include "res/ids.h"
#include "ui/main_frame.h"
#include "ui/progress_dlg.h"
#include "ui/url_guard.h"
#include "wordbase/dict_files.h"
#include "wordbase/paths.h"
#include "wordbase/stems.h"

namespace lexara {

namespace {

QString FormatName(SourceFormat format) {
  return format == SourceFormat::kStarDict ? QStringLiteral("StarDict") : QStringLiteral("dictd");
}

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

bool IsRecord(const AppConfig& cfg, const std::u16string& name) {
  for (const CDictInfo& d : cfg.m_arrDicts)
    if (d.m_strName == name) return true;
  return false;
}

// Copies a file into a new file beside `dest`, readable by all as the
// program's other files are; the copy's path, or empty on a failure.
QString CopyBeside(const QString& source, const QString& dest, QTemporaryFile* copy) {
  QFile in(source);
  copy->setFileTemplate(dest + QStringLiteral(".XXXXXX"));
  if (!in.open(QIODevice::ReadOnly) || !copy->open()) return {};
  QByteArray block;
  while (!(block = in.read(1 << 20)).isEmpty())
    if (copy->write(block) != block.size()) return {};
  if (in.error() != QFileDevice::NoError || !copy->flush()) return {};
  copy->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                       QFileDevice::ReadOther);
  return copy->fileName();
}

}  // namespace

std::vector<InstalledDict> CCorvaneApp::FindInstalled() const {
  return FindInstalledDicts(env_, options_.installed_roots.value_or(DefaultInstalledRoots()));
}

std::vector<std::u16string> CCorvaneApp::OwnOpenable() const {
  std::vector<std::u16string> names;
  for (size_t k = 0; k < config_.m_arrDicts.size(); ++k) {
    const std::u16string& name = config_.m_arrDicts[k].m_strName;
    if (static_cast<int>(k) != config_.m_nCurDict && IsValidDictionaryName(name) &&
        env_->Exists(EntryFilePathIn(m_strFolder, name)))
      names.push_back(name);
  }
  return names;
}

bool CCorvaneApp::AskSaveBeforeSwitch() {
  if (!ws_->m_bModified) return true;
  const QMessageBox::StandardButton answer =
      Ask(QString::fromUtf8(text::kSaveQuestion),
          QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Question);
  if (answer == QMessageBox::Yes) {
    ws_->SaveChanges();
  } else if (answer == QMessageBox::No) {
    ws_->DiscardChanges(true);
    RelayoutInput();
  } else {
    return false;  // Cancel: nothing changes
  }
  return true;
}

// A dictionary that came from outside is in the folder: its record and its
// being current are stored at once, not only at exit, so that a run that
// ends without closing leaves no entry file without its record.
void CCorvaneApp::KeepCurrentStored() {
  if (!WriteConfig(env_, m_strFolder, config_)) Tell(QString::fromUtf8(text::kConfigDenied));
}

// --- the installed dictionaries ----------------------------------------------------

bool CCorvaneApp::ImportInstalled(const InstalledDict& dict) {
  if (!AskSaveBeforeSwitch()) return false;
  const std::u16string name = ImportNameFor(env_, m_strFolder, config_, dict);
  ImportCounts counts;
  const Status s = ImportDictionary(env_, m_strFolder, &config_, dict.format, dict.path, name,
                                    CaseMode::kAuto, progress_.get(), ws_->prompts(), &counts);
  if (!s.ok()) {
    // A refused name has said why already.
    if (!s.IsInvalidArgument())
      Tell(Text(text::kImportFailed)
               .arg(QString::fromStdU16String(dict.title), QString::fromStdString(s.message())));
    return false;
  }
  if (!MakeCurrent(static_cast<int>(config_.m_arrDicts.size()) - 1)) return false;
  KeepCurrentStored();
  return true;
}

bool CCorvaneApp::NewEmptyDictionary() {
  if (!AskSaveBeforeSwitch()) return false;
  const size_t before = config_.m_arrDicts.size();
  {
    CNewDictionary dlg(this, main_frame_);
    if (dlg.exec() != QDialog::Accepted) return false;
  }
  // The dialog ends with OK also when it refused the name.
  if (config_.m_arrDicts.size() == before) return false;
  return MakeCurrent(static_cast<int>(config_.m_arrDicts.size()) - 1);
}

std::u16string CCorvaneApp::OfferMarkup() {
  if (command_key_.isEmpty())
    command_key_ = CommandLinks::Register(
        this,
        [this](const QString& verb, const QString& argument) { OnCommandLink(verb, argument); });
  const std::u16string& current = config_.CurrentDict().m_strName;
  const QString name = QString::fromStdU16String(current).toHtmlEscaped();
  const bool no_entry_file = !env_->Exists(EntryFilePathIn(m_strFolder, current));
  // A new data folder: no record has its entry file yet.
  bool welcome = true;
  for (const CDictInfo& d : config_.m_arrDicts)
    if (env_->Exists(EntryFilePathIn(m_strFolder, d.m_strName))) welcome = false;
  const QString why = welcome ? Text(text::kOfferWelcome)
                      : no_entry_file
                          ? Text(text::kOfferNoEntryFile).arg(name, name + QStringLiteral(".DIC"))
                          : Text(text::kOfferCannotOpen).arg(name);
  const char* choose = !own_offered_.empty() ? text::kOfferChooseOwn
                       : offered_.empty()    ? text::kOfferNoneInstalled
                       : welcome             ? text::kOfferWelcomeChoose
                                             : text::kOfferChoose;
  const auto link = [this](const QString& verb, const QString& argument, const QString& label) {
    return QStringLiteral("<a href=\"%1\">%2</a>")
        .arg(CommandLinks::Make(command_key_, verb, argument)
                 .toString(QUrl::FullyEncoded)
                 .toHtmlEscaped(),
             label.toHtmlEscaped());
  };
  QString html = QStringLiteral("<p>%1 %2</p><ul>").arg(why, Text(choose));
  // The folder's own dictionaries first: opening one loses nothing and
  // takes no time.
  for (size_t i = 0; i < own_offered_.size(); ++i) {
    const QString own = QString::fromStdU16String(own_offered_[i]);
    html += QStringLiteral("<li>%1 (%2)</li>")
                .arg(link(QStringLiteral("open"), QString::number(i), own),
                     (own + QStringLiteral(".DIC")).toHtmlEscaped());
  }
  for (size_t i = 0; i < offered_.size(); ++i) {
    const InstalledDict& d = offered_[i];
    html += QStringLiteral("<li>%1 (%2, %3)</li>")
                .arg(link(QStringLiteral("import"), QString::number(i),
                          QString::fromStdU16String(d.title)),
                     FormatName(d.format), QString::fromStdString(d.path).toHtmlEscaped());
  }
  html += QStringLiteral("<li>%1</li></ul>")
              .arg(link(QStringLiteral("new"), QString(), Text(text::kOfferEmpty)));
  return html.toStdU16String();
}

void CCorvaneApp::OnCommandLink(const QString& verb, const QString& argument) {
  if (read_only_) {
    Tell(QString::fromUtf8(text::kReadOnlyFolder).arg(QString::fromStdString(m_strFolder)));
    return;
  }
  if (verb == u"new") {
    NewEmptyDictionary();
    return;
  }
  bool ok = false;
  const size_t i = argument.toULongLong(&ok);
  if (verb == u"open" && ok && i < own_offered_.size()) {
    // By its name: the records may have changed since the offer was made.
    const std::u16string chosen = own_offered_[i];
    for (size_t k = 0; k < config_.m_arrDicts.size(); ++k)
      if (config_.m_arrDicts[k].m_strName == chosen) {
        if (AskSaveBeforeSwitch()) MakeCurrent(static_cast<int>(k));
        return;
      }
    return;
  }
  if (verb == u"import" && ok && i < offered_.size()) {
    const InstalledDict chosen = offered_[i];  // the list may be found anew meanwhile
    ImportInstalled(chosen);
  }
}

void CCorvaneApp::FillImportMenu(QMenu* menu) {
  menu->clear();
  const std::vector<InstalledDict> found = FindInstalled();
  for (const InstalledDict& d : found) {
    QString label = QString::fromStdU16String(d.title);
    label.replace(u'&', QStringLiteral("&&"));
    QAction* a = menu->addAction(QStringLiteral("%1 (%2)").arg(label, FormatName(d.format)));
    a->setToolTip(QString::fromStdString(d.path));
    connect(a, &QAction::triggered, this, [this, d] { ImportInstalled(d); });
  }
  if (found.empty()) menu->addAction(Text(text::kImportNoneItem))->setEnabled(false);
  menu->addSeparator();
  QAction* file = menu->addAction(Text(text::kImportFileItem));
  file->setObjectName(QString::number(ids::kImportFromFile));
  connect(file, &QAction::triggered, this, [this] { ChooseImportFile(); });
  QAction* empty = menu->addAction(Text(text::kImportEmptyItem));
  empty->setObjectName(QString::number(ids::kImportEmpty));
  connect(empty, &QAction::triggered, this, [this] { NewEmptyDictionary(); });
  QAction* reversed = menu->addAction(Text(text::kImportReversedItem));
  reversed->setObjectName(QString::number(ids::kImportReversed));
  reversed->setEnabled(!open_failed_);
  connect(reversed, &QAction::triggered, this, [this] { NewReversedDictionary(); });
}

bool CCorvaneApp::NewReversedDictionary(const QString& given) {
  const std::u16string from = config_.CurrentDict().m_strName;
  QString name = given;
  if (name.isEmpty()) {
    bool ok = false;
    name = QInputDialog::getText(
        main_frame_, Text(text::kReverseCaption),
        Text(text::kReverseLabel).arg(QString::fromStdU16String(from)), QLineEdit::Normal,
        QString::fromStdU16String(ReversedName(env_, m_strFolder, config_, from)), &ok);
    if (!ok) return false;
  }
  if (!AskSaveBeforeSwitch()) return false;
  ReverseCounts counts;
  const Status s = ReverseDictionary(env_, m_strFolder, &config_, from, name.toStdU16String(),
                                     ReverseOptions{}, progress_.get(), ws_->prompts(), &counts);
  if (!s.ok()) {
    // A refused name has said why already.
    if (!s.IsInvalidArgument())
      Tell(Text(text::kReverseFailed)
               .arg(QString::fromStdU16String(from), QString::fromStdString(s.message())));
    return false;
  }
  RememberHunspellGuess(env_, m_strFolder, config_, config_.m_arrDicts.back().m_strName);
  if (!MakeCurrent(static_cast<int>(config_.m_arrDicts.size()) - 1)) return false;
  KeepCurrentStored();
  return true;
}

// --- a dictionary file of any format ----------------------------------------------

bool CCorvaneApp::ImportFile(const QString& path) {
  if (!AskSaveBeforeSwitch()) return false;
  // The name: the file's, without its compression and format suffixes
  // ("fr-en.dsl.dz" -> "fr-en"), made free and valid as an installed one's.
  QString stem = QFileInfo(path).fileName();
  for (const QString& packed : {QStringLiteral(".dz"), QStringLiteral(".gz")})
    if (stem.endsWith(packed, Qt::CaseInsensitive)) stem.chop(packed.size());
  if (const int dot = stem.lastIndexOf(u'.'); dot > 0) stem.truncate(dot);
  InstalledDict as_installed;
  as_installed.stem = stem.toStdString();
  const std::u16string name = ImportNameFor(env_, m_strFolder, config_, as_installed);
  ImportCounts counts;
  std::string format;
  const Status s = ImportAuto(env_, m_strFolder, &config_, path.toStdString(), name,
                              CaseMode::kAuto, progress_.get(), ws_->prompts(), &counts, &format);
  if (!s.ok()) {
    // A refused name has said why already.
    if (!s.IsInvalidArgument())
      Tell(Text(text::kImportFailed)
               .arg(QFileInfo(path).fileName(), QString::fromStdString(s.message())));
    return false;
  }
  RememberHunspellGuess(env_, m_strFolder, config_, name, counts.language);
  if (!MakeCurrent(static_cast<int>(config_.m_arrDicts.size()) - 1)) return false;
  KeepCurrentStored();
  return true;
}

void CCorvaneApp::ChooseImportFile() {
  // Our own readers' files first; the converter reads whatever else it can.
  QStringList patterns;
  for (const ImportFormat& f : NativeImportFormats())
    for (const QString& ext : QString::fromStdString(f.extensions).split(u' ', Qt::SkipEmptyParts))
      patterns << QStringLiteral("*") + ext;
  const QString filter =
      QStringLiteral("%1 (%2);;%3")
          .arg(QStringLiteral("Dictionaries"), patterns.join(u' '), Text(text::kImportAllFiles));
  const QString path = QFileDialog::getOpenFileName(main_frame_, Text(text::kImportFileCaption),
                                                    QDir::homePath(), filter);
  if (!path.isEmpty()) ImportFile(path);
}

// --- the file of the command line --------------------------------------------------

bool CCorvaneApp::OfferFileArgument(const QString& path) {
  if (read_only_) {
    Tell(QString::fromUtf8(text::kReadOnlyFolder).arg(QString::fromStdString(m_strFolder)));
    return false;
  }
  const QFileInfo info(path);
  const QString file = info.fileName();
  if (!file.endsWith(QStringLiteral(".dic"), Qt::CaseInsensitive) || !info.isFile()) {
    Tell(Text(text::kNotAnEntryFile).arg(path));
    return false;
  }
  // NAME.DIC: everything before the last ".DIC". A name with a separator, a
  // dot or a control character could name a file outside the folder, or
  // one of the working files: refused, as New Dictionary refuses it.
  const std::u16string name = Trim(file.left(file.size() - 4).toStdU16String());
  const QString shown = QString::fromStdU16String(name);
  if (!IsValidDictionaryName(name)) {
    Tell(Text(text::kIncorrectName).arg(shown.isEmpty() ? file : shown));
    return false;
  }
  const QString dest = QString::fromStdString(EntryFilePathIn(m_strFolder, name));
  if (IsRecord(config_, name) || QFileInfo::exists(dest) ||
      QFileInfo::exists(QString::fromStdString(IndexFilePathIn(m_strFolder, name)))) {
    Tell(Text(text::kNameTaken).arg(shown));
    return false;
  }
  if (Ask(Text(text::kAddFileQuestion)
              .arg(shown, QDir::toNativeSeparators(info.absoluteFilePath())),
          QMessageBox::Yes | QMessageBox::No, QMessageBox::Question) != QMessageBox::Yes)
    return false;
  if (!AskSaveBeforeSwitch()) return false;

  // The copy is made beside its place first; the record is made as New
  // Dictionary makes it (which refuses a name taken meanwhile), and the copy
  // then takes the place of the new, empty entry file.
  QTemporaryFile copy;
  const QString copied = CopyBeside(info.absoluteFilePath(), dest, &copy);
  if (copied.isEmpty()) {
    Tell(Text(text::kCopyFailed).arg(info.absoluteFilePath(), dest));
    return false;
  }
  const Status created = CreateDictionary(env_, m_strFolder, &config_, name, ws_->prompts());
  // Refused or not written: the message was shown, and no record was added.
  if (!created.ok()) return false;
  if (!env_->Rename(copied.toStdString(), dest.toStdString()).ok()) {
    config_.m_arrDicts.pop_back();
    env_->Remove(dest.toStdString());  // the empty one just made
    Tell(Text(text::kCopyFailed).arg(info.absoluteFilePath(), dest));
    return false;
  }
  copy.setAutoRemove(false);  // it is the entry file now
  env_->SyncDir(m_strFolder);
  const int previous = config_.m_nCurDict;
  if (MakeCurrent(static_cast<int>(config_.m_arrDicts.size()) - 1)) {
    KeepCurrentStored();
    return true;
  }
  // An entry file that does not open (its reason has been shown) leaves the
  // dictionary in the list, and the one before current again.
  MakeCurrent(previous);
  return false;
}

}  // namespace lexara
