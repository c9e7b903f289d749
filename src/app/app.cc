#include "app/app.h"

#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSplashScreen>
#include <QTimer>
#include <QUrl>
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "render/entry_html.h"
#include "res/ids.h"
#include "ui/font_map.h"
#include "ui/input_pane.h"
#include "ui/main_frame.h"
#include "ui/output_pane.h"
#include "ui/progress_dlg.h"
#include "ui/web_view.h"
#include "base/prompts.h"
#include "base/text.h"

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

void Pause(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace

CCorvaneApp::CCorvaneApp(Options options)
    : options_(std::move(options)), hook_(std::make_unique<HookLibrary>()) {
  g_app = this;
  prompts_ = std::make_unique<QtPrompts>(this);
}

CCorvaneApp::~CCorvaneApp() {
  if (m_pMainFrame) delete m_pMainFrame.data();
  if (g_app == this) g_app = nullptr;
}

CCorvaneApp* CCorvaneApp::Instance() { return g_app; }

QMessageBox::StandardButton CCorvaneApp::Ask(const QString& text,
                                             QMessageBox::StandardButtons buttons,
                                             QMessageBox::Icon icon) {
  if (answer_override) return answer_override(text, buttons);
  QMessageBox box(icon, QString::fromUtf8(text::kAppTitle), text, buttons, m_pMainFrame);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

void CCorvaneApp::Tell(const QString& text) {
  if (tell_override) {
    tell_override(text);
    return;
  }
  QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(text::kAppTitle), text, QMessageBox::Ok,
                  m_pMainFrame);
  box.exec();
}

QString CCorvaneApp::PasteServerName(const std::string& folder) {
  const QByteArray hash =
      QCryptographicHash::hash(QByteArray::fromStdString(folder), QCryptographicHash::Sha256)
          .toHex()
          .left(16);
  return QStringLiteral("lexara-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash));
}

void CCorvaneApp::ShowSplash() {
  QPixmap pixmap(360, 120);
  pixmap.fill(QColor(192, 192, 255));
  QSplashScreen splash(pixmap);
  splash.setWindowTitle(QString::fromUtf8(text::kSplashTitle));
  splash.show();
  splash.showMessage(QString::fromUtf8(text::kSplashTitle), Qt::AlignTop | Qt::AlignHCenter);
  Pause(500);
  splash.showMessage(QString::fromUtf8(text::kSplashLine1), Qt::AlignCenter);
  Pause(100);
  splash.showMessage(QString::fromUtf8(text::kSplashLine2), Qt::AlignBottom | Qt::AlignHCenter);
  QApplication::processEvents();
}

bool CCorvaneApp::InitInstance() {
  m_strFolder = ResolveDataFolder(options_.data_dir.toStdString(), ProgramDir());
  if (!m_hMutex.Acquire(m_strFolder)) {
    Tell(QString::fromUtf8(text::kAlreadyRunning));
    return false;
  }
  if (options_.splash) ShowSplash();
  if (!ReadConfig(Env::Default(), m_strFolder, &m_config)) return false;
  progress_ = std::make_unique<CProgressDlg>();
  m_ws = std::make_unique<CWordString>(Env::Default(), m_strFolder, &m_config, progress_.get(),
                                       prompts_.get());
  m_ws->m_nSavedDicLength = m_ws->GetEntryFileLength();

  auto* frame = new CMainFrame(this);
  m_pMainFrame = frame;
  if (!frame->Create()) return false;
  frame->setWindowTitle(QString::fromUtf8(text::kAppTitle));
  frame->show();
  if (options_.listen) StartPasteServer();
  if (!options_.lookup.isEmpty() && m_pMainEdit) {
    if (options_.quit_after_lookup && m_pDisplayView) {
      connect(m_pDisplayView, &CLexaraViewWeb::Rendered, this, [] {
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        std::fprintf(stderr, "shown %lld\n",
                     static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        QCoreApplication::exit(0);
      });
    }
    m_pMainEdit->setText(options_.lookup);
  }
  return true;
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
        if (s->readAll().startsWith("paste") && m_pMainFrame) m_pMainFrame->OnPasteMessage();
        s->disconnectFromServer();
      });
      connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
    }
  });
}

// --- refresh ---------------------------------------------------------------------

void CCorvaneApp::SetInputFont() {
  m_fontInput = FontFromRecord(m_config.CurrentDict().m_lfInput);
  if (m_pMainEdit) m_pMainEdit->setFont(m_fontInput);
  if (m_pHistoryBox) m_pHistoryBox->setFont(m_fontInput);
  if (m_pWordList) m_pWordList->setFont(m_fontInput);
}

bool CCorvaneApp::RefreshDictionary() {
  SetInputFont();
  if (m_bReopen == 1) {
    if (!m_ws->OpenWordBase()) return false;
    m_bReopen = 0;
  }
  m_ws->SetPosition(m_ws->m_nCurrent, false);
  UpdateStatusPane();
  m_nFontHeight = MeasureFontHeight(m_config.CurrentDict().m_lfOutput);
  return true;
}

void CCorvaneApp::UpdateStatusPane() {
  if (!m_pMainFrame) return;
  const CDictInfo& d = m_config.CurrentDict();
  m_pMainFrame->UpdateStatusPane(QStringLiteral(" ") + QString::fromStdU16String(d.m_strName) +
                                 QStringLiteral(":  ") + QString::fromStdU16String(d.m_strInfo) +
                                 QStringLiteral(" "));
}

void CCorvaneApp::AddToHistory() {
  if (!m_pMainEdit || !m_pHistoryBox) return;
  const std::u16string t = Trim(m_pMainEdit->text().toStdU16String());
  if (t.empty()) return;
  const int sel = m_pHistoryBox->currentIndex();
  const std::u16string c = sel >= 0 ? m_pHistoryBox->itemText(sel).toStdU16String() : u"";
  const std::u16string ft = m_ws->MapCase(t), fc = m_ws->MapCase(c);
  if (ft != fc && m_bFromHistory == 0) {
    m_pHistoryBox->insertItem(0, QString::fromStdU16String(ft));
    m_pHistoryBox->setCurrentIndex(0);
  }
  while (m_pHistoryBox->count() >= 51) m_pHistoryBox->removeItem(50);
  m_bFromHistory = 0;
}

void CCorvaneApp::ShowEntry(const std::u16string& entry_text) {
  if (!m_pDisplayView) return;
  const std::u16string html =
      BuildDisplayHtml(m_config.CurrentDict().m_lfOutput, m_nFontHeight, entry_text);
  m_pDisplayView->RenderHtml(QString::fromStdU16String(html));
}

// --- commands --------------------------------------------------------------------

bool CCorvaneApp::CanSave() const { return m_ws && m_ws->m_bModified; }

bool CCorvaneApp::CanEditCurrentWord() const {
  return m_pWordList && !m_pWordList->selectedItems().isEmpty();
}

bool CCorvaneApp::CanDeleteCurrentWord() const {
  return CanEditCurrentWord() && m_ws->GetWordCount() >= 3;
}

bool CCorvaneApp::CanClearHistory() const {
  return m_pHistoryBox && m_pHistoryBox->count() > 0 && m_config.m_bHideHistory != 1;
}

void CCorvaneApp::RelayoutInput() {
  if (m_pInputView) m_pInputView->LayoutInput();
}

void CCorvaneApp::RelayoutOutput() {
  if (m_pMainFrame && m_pMainFrame->OutputPane()) m_pMainFrame->OutputPane()->LayoutOutput();
}

void CCorvaneApp::OnSave() { m_ws->SaveChanges(); }

void CCorvaneApp::OnDeleteCurrentWord() {
  if (!CanDeleteCurrentWord()) return;
  if (Ask(QString::fromUtf8(text::kDeleteQuestion), QMessageBox::Yes | QMessageBox::No,
          QMessageBox::Question) != QMessageBox::Yes)
    return;
  if (!m_ws->DeleteCurrentEntry()) return;
  if (RefreshDictionary()) RelayoutInput();
}

void CCorvaneApp::OnViewHistory() {
  m_config.m_bHideHistory = 1 - m_config.m_bHideHistory;
  if (m_pDisplayView) RelayoutOutput();
}

void CCorvaneApp::OnClearHistory() {
  if (CanClearHistory()) m_pHistoryBox->clear();
}

void CCorvaneApp::OnHelpTopics() {
  const QString chm = QString::fromStdString(m_strFolder) + QString::fromUtf8(text::kHelpFile);
  if (QFileInfo::exists(chm)) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(chm));
    return;
  }
  // The user guide of the README, installed with the program or beside it.
  const QString dir = QCoreApplication::applicationDirPath();
  for (const QString& p : {dir + QStringLiteral("/../share/doc/lexara/README.md"),
                           dir + QStringLiteral("/README.md"),
                           dir + QStringLiteral("/../README.md")}) {
    if (QFileInfo::exists(p)) {
      QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(p).absoluteFilePath()));
      return;
    }
  }
}

void CCorvaneApp::OnAbout() {
  QMessageBox::about(m_pMainFrame, QStringLiteral("About Lexara"),
                     QString::fromUtf8(text::kAboutText));
}

void CCorvaneApp::OnPaste() {
  if (!m_pMainFrame) return;
  COutput* out = m_pMainFrame->OutputPane();
  QWidget* focus = QApplication::focusWidget();
  if (out && focus && out->isAncestorOf(focus) && focus != m_pWordList) {
    out->Paste();
    return;
  }
  m_pMainFrame->OnPasteMessage();
}

void CCorvaneApp::OnCopy() {
  if (m_pDisplayView) m_pDisplayView->CopyEntry();
}

void CCorvaneApp::AskSaveAtExit() {
  if (!m_ws || !m_ws->m_bModified) return;
  if (Ask(QString::fromUtf8(text::kSaveQuestion), QMessageBox::Yes | QMessageBox::No,
          QMessageBox::Question) == QMessageBox::Yes) {
    m_ws->SaveChanges();
  } else {
    m_ws->m_bModified = false;
    m_ws->TruncateEntryFile();
  }
}

}  // namespace lexara
