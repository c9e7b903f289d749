#include "app/app.h"

#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QSplashScreen>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <future>
#include <memory>

#include "app/favourites.h"
#include "app/writing.h"
#include "base/prompts.h"
#include "base/text.h"
#include "config/history_file.h"
#include "config/settings.h"
#include "editor/editor_ids.h"
#include "render/entry_html.h"
#include "res/ids.h"
#include "ui/edit_toolbar.h"
#include "ui/font_map.h"
#include "ui/forgiving.h"
#include "ui/help_window.h"
#include "ui/icons.h"
#include "ui/input_pane.h"
#include "ui/main_frame.h"
#include "ui/output_pane.h"
#include "ui/progress_dlg.h"
#include "ui/web_view.h"
#include "wordbase/dict_files.h"
#include "wordbase/leftovers.h"
#include "wordbase/offset_index.h"
#include "wordbase/paths.h"

namespace lexara {

// The core's messages in message boxes with an OK button.
class QtPrompts : public Prompts {
 public:
  explicit QtPrompts(CCorvaneApp* app) : app_(app) {}
  void ShowMessage(const std::u16string& text) override {
    app_->Tell(QString::fromStdU16String(text));
  }

 private:
  CCorvaneApp* app_;
};

namespace {

CCorvaneApp* g_app = nullptr;

// The splash window's pauses: before its first status line, before its
// second, and the least time the second is shown.
constexpr int kSplashTitleMs = 500, kSplashLine1Ms = 100, kSplashLine2Ms = 100;

// Waits, running the event loop, until `clock` has reached `ms`.
void PauseUntil(const QElapsedTimer& clock, int ms) {
  const qint64 left = ms - clock.elapsed();
  if (left <= 0) return;
  QEventLoop loop;
  QTimer::singleShot(static_cast<int>(left), Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

// The text as a one-line edit box shows it: line breaks and the other
// control characters but the tab as spaces.
QString ShownLine(QString text) {
  for (QChar& c : text)
    if ((c.unicode() < 0x20 && c != u'\t') || c == QChar::LineSeparator ||
        c == QChar::ParagraphSeparator || c == QChar::ObjectReplacementCharacter)
      c = u' ';
  return text;
}

}  // namespace

CCorvaneApp::CCorvaneApp(Options options)
    : options_(std::move(options)),
      env_(options_.env ? options_.env : Env::Default()),
      hook_(std::make_unique<HookLibrary>()) {
  g_app = this;
  prompts_ = std::make_unique<QtPrompts>(this);
}

CCorvaneApp::~CCorvaneApp() {
  if (main_frame_) delete main_frame_.data();
  if (g_app == this) g_app = nullptr;
}

CCorvaneApp* CCorvaneApp::Instance() { return g_app; }

QMessageBox::StandardButton CCorvaneApp::Ask(const QString& text,
                                             QMessageBox::StandardButtons buttons,
                                             QMessageBox::Icon icon) {
  return ShowQuestion(text, buttons, icon, QMessageBox::NoButton);
}

QMessageBox::StandardButton CCorvaneApp::AskDefaultNo(const QString& text) {
  return ShowQuestion(text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Question,
                      QMessageBox::No);
}

// NoButton as the default: the box's own choice (its first accepting button).
QMessageBox::StandardButton CCorvaneApp::ShowQuestion(const QString& text,
                                                      QMessageBox::StandardButtons buttons,
                                                      QMessageBox::Icon icon,
                                                      QMessageBox::StandardButton default_button) {
  if (answer_override_) return answer_override_(text, buttons);
  QMessageBox box(icon, QString::fromUtf8(text::kAppTitle), text, buttons, main_frame_);
  if (default_button != QMessageBox::NoButton) box.setDefaultButton(default_button);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

void CCorvaneApp::Tell(const QString& text) {
  if (tell_override_) {
    tell_override_(text);
    return;
  }
  QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(text::kAppTitle), text, QMessageBox::Ok,
                  main_frame_);
  box.exec();
}

QString CCorvaneApp::PasteServerName(const std::string& folder) {
  const QByteArray hash =
      QCryptographicHash::hash(QByteArray::fromStdString(folder), QCryptographicHash::Sha256)
          .toHex()
          .left(16);
  return QStringLiteral("lexara-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash));
}

// The open's pass over the current dictionary's lines (the longest step of
// opening a large one) runs on a thread of its own while the web engine
// starts and the splash waits; the open takes its results when the file is
// still the one it read. Nothing is written.
void CCorvaneApp::ScanAhead() {
  AppConfig config;
  if (!PeekConfig(env_, m_strFolder, &config) || config.m_nCurDict < 0 ||
      static_cast<size_t>(config.m_nCurDict) >= config.m_arrDicts.size())
    return;
  const std::u16string name = Trim(config.CurrentDict().m_strName);
  if (name != config.CurrentDict().m_strName || !IsValidDictionaryName(name)) return;
  scan_ahead_ =
      std::async(std::launch::async, ScanEntryFileAhead, env_, EntryFilePathIn(m_strFolder, name));
}

// The title, then the two status lines under it, each shown at least as
// long as its pause; the window stays until the main window shows.
// `prepare` runs while the title is up.
void CCorvaneApp::ShowSplash(const std::function<void()>& prepare) {
  QPixmap pixmap(360, 120);
  pixmap.fill(QColor(192, 192, 255));
  splash_ = std::make_unique<QSplashScreen>(pixmap);
  splash_->setObjectName(QStringLiteral("splash"));
  splash_->setWindowTitle(QString::fromUtf8(text::kSplashTitle));
  splash_->show();
  QStringList lines{QString::fromUtf8(text::kSplashTitle)};
  const auto show = [this, &lines] {
    splash_->showMessage(lines.join(u'\n'), Qt::AlignCenter, Qt::black);
    QApplication::processEvents();
  };
  show();
  QElapsedTimer clock;
  clock.start();
  prepare();
  PauseUntil(clock, kSplashTitleMs);
  lines << QString::fromUtf8(text::kSplashLine1);
  show();
  clock.start();
  PauseUntil(clock, kSplashLine1Ms);
  lines << QString::fromUtf8(text::kSplashLine2);
  show();
  splash_clock_.start();
}

void CCorvaneApp::FinishSplash() {
  if (!splash_) return;
  const auto close = [this] {
    if (!splash_) return;
    splash_->close();
    splash_.reset();
  };
  const qint64 left = kSplashLine2Ms - splash_clock_.elapsed();
  if (left > 0)
    QTimer::singleShot(static_cast<int>(left), Qt::PreciseTimer, this, close);
  else
    close();
}

bool CCorvaneApp::InitInstance() {
  m_strFolder = ResolveDataFolder(options_.data_dir.toStdString(), ProgramDir());
  MakeDataFolder(m_strFolder);  // a folder that cannot be made shows as not writable
  // A folder that cannot be written (a system-wide one, a read-only mount)
  // has no writer to keep away, and no lock file can be made in it: the
  // dictionaries open for reading only, and nothing is written there.
  read_only_ = !env_->CanWrite(m_strFolder);
  if (!read_only_ && !m_hMutex.Acquire(m_strFolder)) {
    // Only a lock that another holder has means another instance; a lock
    // file that cannot be opened (a link planted there) says why.
    if (m_hMutex.error() != EWOULDBLOCK)
      Tell(QString::fromStdString(m_strFolder + kInstanceLockFileName) +
           QStringLiteral(" cannot be opened: ") +
           QString::fromLocal8Bit(std::strerror(m_hMutex.error())));
    else
      Tell(QString::fromUtf8(text::kAlreadyRunning));
    return false;
  }
  // What runs while the splash shows its title: faces and icons the
  // desktop lacks are drawn with what it has from here on, and the web
  // engine and the pass over the current dictionary start; the pauses take
  // them in.
  const auto prepare = [this] {
    InstallFontSubstitutions();
    InstallIconTheme();
    ScanAhead();
    CLexaraViewWeb::StartEngine();
  };
  if (options_.splash)
    ShowSplash(prepare);
  else
    prepare();
  // Read only, a missing or damaged file gives the defaults without being
  // written.
  if (!ReadConfig(env_, m_strFolder, &config_) && !(read_only_ && !config_.m_arrDicts.empty()))
    return false;
  // What a killed import or save left goes before anything is written.
  if (!read_only_) ClearKilledWrites(env_, m_strFolder, config_);
  progress_ = std::make_unique<CProgressDlg>();
  ws_ = std::make_unique<CWordString>(env_, m_strFolder, &config_, progress_.get(), prompts_.get());
  ws_->SetReadOnly(read_only_);
  if (scan_ahead_.valid()) ws_->UseEntryScan(scan_ahead_.get());
  ws_->m_nSavedDicLength = ws_->GetEntryFileLength();
  forgiving_ = std::make_unique<CForgiving>(
      env_, m_strFolder, &config_, ws_.get(),
      CForgiving::Host{[this](int k) { return AskSaveBeforeSwitch() && MakeCurrent(k); },
                       [this](const std::u16string& markup) { ShowEntry(markup); },
                       [this](const std::u16string& headword) {
                         RunWordEditor(editor_text::kModeAdd, QString::fromStdU16String(headword));
                       }});
  missed_ = std::make_unique<CMissedWordsKeeper>(this);
  favourites_ = std::make_unique<CFavouritesKeeper>(this);

  auto* frame = new CMainFrame(this);
  main_frame_ = frame;
  if (!frame->Create()) return false;
  forgiving_->AttachStatusBar(frame->statusBar());
  favourites_->AttachStatusBar();
  if (frame->InputPane()) forgiving_->AttachInput(frame->InputPane());
  missed_->Watch(m_pMainEdit);
  LoadHistory();
  if (QMenu* edit = FrameEditMenu(frame))
    connect(edit, &QMenu::aboutToShow, this, [this] { UpdateUndoTexts(); });
  if (QMenu* menu = frame->ImportMenu()) {
    FillImportMenu(menu);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { FillImportMenu(menu); });
  }
  frame->setWindowTitle(QString::fromUtf8(text::kAppTitle));
  if (read_only_) ShowReadOnly();
  frame->show();
  FinishSplash();
  if (read_only_)
    Tell(QString::fromUtf8(text::kReadOnlyFolder).arg(QString::fromStdString(m_strFolder)));
  if (options_.listen) StartPasteServer();
  if (!options_.open_file.isEmpty()) OfferFileArgument(options_.open_file);
  if (!options_.lookup.isEmpty()) LookupFromCommandLine();
  return true;
}

// The layouts that the window's first show has queued refill the list
// without a selection; the word is typed after them, as if by the user.
void CCorvaneApp::LookupFromCommandLine() {
  if (options_.quit_after_lookup && m_pDisplayView) WatchStartForBench();
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (m_pMainEdit) m_pMainEdit->setText(options_.lookup);
      },
      Qt::QueuedConnection);
}

// For the start-up benchmark: the wall-clock times (ns) of the word list's
// first paint ("painted") and of the first entry written into the display
// while it shows ("shown"), on standard error; then the program ends.
void CCorvaneApp::WatchStartForBench() {
  const auto stamp = [](const char* what) {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    std::fprintf(stderr, "%s %lld\n", what,
                 static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
  };
  struct Watch : QObject {
    std::function<void(QObject*, QEvent::Type)> seen;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Paint || e->type() == QEvent::Show) seen(o, e->type());
      return false;
    }
  };
  auto* watch = new Watch;
  watch->setParent(this);
  auto state = std::make_shared<std::pair<bool, bool>>(false, false);  // painted, rendered
  CLexaraViewWeb* view = m_pDisplayView;
  const auto finish_if_shown = [stamp, state, view] {
    if (state->second && view->isVisible()) {
      stamp("shown");
      QCoreApplication::exit(0);
    }
  };
  watch->seen = [stamp, state, view, finish_if_shown, this](QObject* o, QEvent::Type type) {
    if (o == m_pWordList && type == QEvent::Paint && !state->first) {
      state->first = true;
      stamp("painted");
    }
    if (o == view && type == QEvent::Show) finish_if_shown();
  };
  if (m_pWordList) m_pWordList->installEventFilter(watch);
  view->installEventFilter(watch);
  connect(view, &CLexaraViewWeb::Rendered, this, [state, finish_if_shown] {
    state->second = true;
    finish_if_shown();
  });
}

void CCorvaneApp::StartPasteServer() {
  paste_server_ = new QLocalServer(this);
  paste_server_->setSocketOptions(QLocalServer::UserAccessOption);
  const QString name = PasteServerName(m_strFolder);
  QLocalServer::removeServer(name);  // a stale socket of a process that died
  if (!paste_server_->listen(name)) return;
  connect(paste_server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* s = paste_server_->nextPendingConnection()) {
      connect(s, &QLocalSocket::readyRead, this, [this, s] {
        if (s->readAll().startsWith("paste") && main_frame_) main_frame_->OnPasteMessage();
        s->disconnectFromServer();
      });
      connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
    }
  });
}

// --- refresh ---------------------------------------------------------------------

void CCorvaneApp::SetInputFont() {
  m_fontInput = FontFromRecord(config_.CurrentDict().m_lfInput);
  if (m_pMainEdit) m_pMainEdit->setFont(m_fontInput);
  if (m_pHistoryBox) m_pHistoryBox->setFont(m_fontInput);
  if (m_pWordList) m_pWordList->setFont(m_fontInput);
}

bool CCorvaneApp::RefreshDictionary() {
  SetInputFont();
  if (m_bReopen == 1) {
    if (!ws_->OpenWordBase()) {
      SetOpenFailed(true);
      return false;
    }
    m_bReopen = 0;
    if (forgiving_) forgiving_->DictionaryOpened();
    if (missed_) missed_->DictionaryOpened();
    if (favourites_) favourites_->DictionaryOpened();
    RestoreZoom();
  }
  SetOpenFailed(false);
  ws_->SetPosition(ws_->m_nCurrent, false);
  UpdateStatusPane();
  m_nFontHeight = MeasureFontHeight(config_.CurrentDict().m_lfOutput);
  return true;
}

void CCorvaneApp::UpdateStatusPane() {
  if (!main_frame_) return;
  const CDictInfo& d = config_.CurrentDict();
  main_frame_->UpdateStatusPane(QStringLiteral(" ") + QString::fromStdU16String(d.m_strName) +
                                QStringLiteral(":  ") + QString::fromStdU16String(d.m_strInfo) +
                                QStringLiteral(" "));
}

void CCorvaneApp::AddToHistory() {
  if (!m_pMainEdit || !m_pHistoryBox || !m_pWordList) return;
  // Only a word whose entry is shown has been read.
  if (m_pWordList->selectedItems().isEmpty()) return;
  // The line the box shows: a pasted text's line breaks are spaces there.
  const std::u16string t = Trim(ShownLine(m_pMainEdit->text()).toStdU16String());
  if (t.empty()) return;
  if (ShownHistoryIndex() >= 0) return;
  const QString ft = QString::fromStdU16String(ws_->MapCase(t));
  if (m_pHistoryBox->count() > 0 && m_pHistoryBox->itemText(0) == ft) {
    // Never the same word twice in a row.
    m_pHistoryBox->setCurrentIndex(0);
    if (main_frame_) main_frame_->UpdateHistoryCommands();
    return;
  }
  m_pHistoryBox->insertItem(0, ft);
  m_pHistoryBox->setCurrentIndex(0);
  while (m_pHistoryBox->count() > static_cast<int>(kMaxHistoryWords))
    m_pHistoryBox->removeItem(static_cast<int>(kMaxHistoryWords));
  walk_index_ = -1;
  m_bFromHistory = 0;
  HistoryChanged();
}

int CCorvaneApp::ShownHistoryIndex() const {
  if (!m_pHistoryBox || !m_pMainEdit) return -1;
  const int sel = m_pHistoryBox->currentIndex();
  if (sel < 0) return -1;
  if (walk_index_ == sel && m_pMainEdit->text() == walk_text_) return sel;
  const std::u16string t = Trim(ShownLine(m_pMainEdit->text()).toStdU16String());
  if (t.empty()) return -1;
  return QString::fromStdU16String(ws_->MapCase(t)) == m_pHistoryBox->itemText(sel) ? sel : -1;
}

bool CCorvaneApp::FollowLinkElsewhere(const std::u16string& word) {
  return forgiving_ && forgiving_->FollowLink(word);
}

void CCorvaneApp::MarkLookupFromHistory() {
  m_bFromHistory = 1;
  if (!m_pHistoryBox || !m_pMainEdit) return;
  walk_index_ = m_pHistoryBox->currentIndex();
  walk_text_ = m_pMainEdit->text();
  if (main_frame_) main_frame_->UpdateHistoryCommands();
}

void CCorvaneApp::WalkHistory(int i) {
  if (!m_pHistoryBox || i < 0 || i >= m_pHistoryBox->count()) return;
  m_pHistoryBox->setCurrentIndex(i);
  if (main_frame_ && main_frame_->OutputPane()) main_frame_->OutputPane()->ChooseHistory(i);
}

void CCorvaneApp::LoadHistory() {
  history_file_ = std::make_unique<HistoryFile>(env_, m_strFolder);
  const std::vector<std::u16string>& words = history_file_->Load();
  if (m_pHistoryBox) {
    m_pHistoryBox->clear();
    for (const std::u16string& w : words) m_pHistoryBox->addItem(QString::fromStdU16String(w));
    m_pHistoryBox->setCurrentIndex(words.empty() ? -1 : 0);
  }
  if (read_only_) return;  // the history of this run is not kept
  history_flush_ = new QTimer(this);
  history_flush_->setInterval(static_cast<int>(kHistoryFlushSeconds * 1000));
  connect(history_flush_, &QTimer::timeout, this, [this] {
    if (history_file_) history_file_->Flush(QDateTime::currentSecsSinceEpoch());
  });
  history_flush_->start();
}

void CCorvaneApp::HistoryChanged() {
  if (main_frame_) main_frame_->UpdateHistoryCommands();
  if (!history_file_ || !m_pHistoryBox || read_only_) return;
  std::vector<std::u16string> words;
  for (int i = 0; i < m_pHistoryBox->count(); ++i)
    words.push_back(m_pHistoryBox->itemText(i).toStdU16String());
  history_file_->Set(std::move(words));
  history_file_->Flush(QDateTime::currentSecsSinceEpoch());
}

void CCorvaneApp::ShowEntry(const std::u16string& entry_text) {
  if (!m_pDisplayView) return;
  // Without a dictionary, the cleared pane offers the installed ones.
  const std::u16string html =
      BuildDisplayHtml(config_.CurrentDict().m_lfOutput, m_nFontHeight,
                       open_failed_ && entry_text.empty() ? OfferMarkup() : entry_text);
  m_pDisplayView->RenderHtml(QString::fromStdU16String(html));
  if (favourites_) favourites_->ShownChanged();
}

bool CCorvaneApp::TakeSuppressedChange() {
  const bool suppressed = m_bSuppressChange;
  m_bSuppressChange = false;
  return suppressed;
}

void CCorvaneApp::ClearPanes() {
  if (m_pInputView) m_pInputView->SetMainText(u"");
  ShowEntry(u"");
}

void CCorvaneApp::SetOpenFailed(bool failed) {
  if (failed == open_failed_) return;
  open_failed_ = failed;
  if (failed) {
    own_offered_ = OwnOpenable();
    offered_ = FindInstalled();
  }
  ShowEntry(u"");  // the offer, or a cleared pane in its place
}

bool CCorvaneApp::MakeCurrent(int index) {
  if (index < 0 || index >= static_cast<int>(config_.m_arrDicts.size())) return false;
  config_.m_nCurDict = index;
  const bool opened = ReopenCurrentDictionary();
  UpdateStatusPane();
  return opened;
}

bool CCorvaneApp::ReopenCurrentDictionary() {
  m_bReopen = 1;
  ws_->m_nCurrent = 0;
  ClearPanes();
  if (!RefreshDictionary()) return false;
  RelayoutInput();
  if (m_pDisplayView) RelayoutOutput();
  ws_->m_nSavedDicLength = ws_->GetEntryFileLength();
  return true;
}

void CCorvaneApp::RelayoutInput() {
  if (m_pInputView) m_pInputView->LayoutInput();
}

void CCorvaneApp::RelayoutOutput() {
  if (main_frame_ && main_frame_->OutputPane()) main_frame_->OutputPane()->LayoutOutput();
}

void CCorvaneApp::ApplyFonts(bool output_too) {
  SetInputFont();
  RelayoutInput();
  if (output_too && m_pDisplayView) RelayoutOutput();
}

// --- what the panes lend -----------------------------------------------------------

void CCorvaneApp::AttachInputControls(CInput* input) {
  m_pMainEdit = input->MainEdit();
  m_pWordList = input->WordList();
  m_pScrollBar = input->ScrollBar();
  m_pPasteEdit = input->PasteEdit();
  ws_->SetListView(input);
}

void CCorvaneApp::AttachInputView(CInput* input) { m_pInputView = input; }

CInput* CCorvaneApp::InputView() const { return m_pInputView; }
CLXList* CCorvaneApp::WordList() const { return m_pWordList; }
QLineEdit* CCorvaneApp::PasteEdit() const { return m_pPasteEdit; }
CMainFrame* CCorvaneApp::MainFrame() const { return main_frame_; }

void CCorvaneApp::AttachOutput(COutput* output) {
  m_pDisplayView = output->DisplayView();
  m_pHistoryBox = output->HistoryBox();
}

// --- the frame -------------------------------------------------------------------

void CCorvaneApp::InstallHook(int32_t window) { hook_->Call(ids::kHookInstall, window); }

void CCorvaneApp::FrameClosing() {
  // Read only, the choices of this run are not kept.
  if (missed_ && !read_only_) missed_->FlushNow();
  if (favourites_ && !read_only_) favourites_->SaveNow();
  if (history_file_ && !read_only_) history_file_->FlushNow();
  FlushZoom();
  if (!read_only_ && !WriteConfig(env_, m_strFolder, config_))
    Tell(QString::fromUtf8(text::kConfigDenied));
  hook_->Call(ids::kHookRemove, 0);
  m_hMutex.Release();
  AskSaveAtExit();
}

// --- the word editor ---------------------------------------------------------------

const FontRecord& CCorvaneApp::OutputFont() { return config_.CurrentDict().m_lfOutput; }

CEditToolbar* CCorvaneApp::MainFormatBar() const {
  return main_frame_ ? main_frame_->FormatToolBar() : nullptr;
}

QMenu* CCorvaneApp::MainEditMenu() const {
  if (!main_frame_) return nullptr;
  // The Edit menu without the writing tools' items, which act on the
  // dictionary rather than on the text being edited.
  if (!editor_menu_) editor_menu_ = EditorContextMenu(main_frame_);
  return editor_menu_;
}

void CCorvaneApp::AskSaveAtExit() {
  if (!ws_ || !ws_->m_bModified) return;
  if (Ask(QString::fromUtf8(text::kSaveQuestion), QMessageBox::Yes | QMessageBox::No,
          QMessageBox::Question) == QMessageBox::Yes) {
    ws_->SaveChanges();
  } else {
    ws_->m_bModified = false;
    ws_->TruncateEntryFile();
  }
}

}  // namespace lexara
