// The reading aids of the entry pane: Find in Entry, the zoom kept by
// dictionary, Print and Save Entry As.
#include <QDir>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "app/app.h"
#include "base/text.h"
#include "config/settings.h"
#include "res/ids.h"
#include "ui/input_pane.h"
#include "ui/main_frame.h"
#include "ui/output_pane.h"
#include "ui/web_view.h"

namespace lexara {

namespace {

// The steps of Zoom In and Zoom Out; a factor between two (one that a file
// held) goes to the next one.
constexpr double kZoomSteps[] = {0.25, 0.33, 0.5,  0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                                 1.25, 1.5,  1.75, 2.0,  2.5,  3.0, 4.0, 5.0};
constexpr double kZoomEpsilon = 0.001;
// A turn of the wheel makes several steps: they are written once it rests.
constexpr int kZoomFlushMs = 1000;

double StepUp(double z) {
  for (double s : kZoomSteps)
    if (s > z + kZoomEpsilon) return s;
  return z;
}

double StepDown(double z) {
  double below = z;
  for (double s : kZoomSteps)
    if (s < z - kZoomEpsilon) below = s;
  return below;
}

// A file name for the entry: the word with the characters that a file name
// cannot hold as "_".
QString EntryFileName(QString word) {
  word = word.simplified();
  for (QChar& c : word)
    if (c == u'/' || c == u'\\' || c.unicode() < 0x20) c = u'_';
  if (word.isEmpty() || word == QStringLiteral(".") || word == QStringLiteral(".."))
    word = QStringLiteral("entry");
  return word + QStringLiteral(".html");
}

}  // namespace

bool CCorvaneApp::CanUseEntryPane() const { return m_pDisplayView && m_pDisplayView->IsReady(); }

bool CCorvaneApp::CanZoomIn() const { return CanUseEntryPane() && StepUp(zoom_) != zoom_; }

bool CCorvaneApp::CanZoomOut() const { return CanUseEntryPane() && StepDown(zoom_) != zoom_; }

bool CCorvaneApp::CanZoomActualSize() const {
  return CanUseEntryPane() && std::abs(zoom_ - 1.0) > kZoomEpsilon;
}

// An entry is shown: its line is selected in the list.
bool CCorvaneApp::CanSaveEntry() const { return CanUseEntryPane() && CanEditCurrentWord(); }

bool CCorvaneApp::CanPrintEntry() const { return CanSaveEntry() && !printer_; }

void CCorvaneApp::OnFindInEntry() {
  if (!CanUseEntryPane() || !main_frame_ || !main_frame_->OutputPane()) return;
  main_frame_->OutputPane()->OpenFindBar();
}

void CCorvaneApp::OnZoomIn() {
  if (CanZoomIn()) SetZoom(StepUp(zoom_));
}

void CCorvaneApp::OnZoomOut() {
  if (CanZoomOut()) SetZoom(StepDown(zoom_));
}

void CCorvaneApp::OnZoomActualSize() { SetZoom(1.0); }

void CCorvaneApp::SetZoom(double factor) {
  factor = std::clamp(factor, kMinZoom, kMaxZoom);
  zoom_ = factor;
  if (m_pDisplayView) m_pDisplayView->SetZoom(factor);
  if (read_only_ || config_.m_arrDicts.empty()) return;  // this run's choice only
  zoom_unsaved_[config_.CurrentDict().m_strName] = factor;
  if (!zoom_flush_) {
    zoom_flush_ = new QTimer(this);
    zoom_flush_->setSingleShot(true);
    zoom_flush_->setInterval(kZoomFlushMs);
    connect(zoom_flush_, &QTimer::timeout, this, [this] { FlushZoom(); });
  }
  zoom_flush_->start();
}

void CCorvaneApp::FlushZoom() {
  if (zoom_flush_) zoom_flush_->stop();
  if (zoom_unsaved_.empty() || read_only_) return;
  // Read afresh: the other settings are someone else's.
  Settings s = ReadSettings(env_, m_strFolder);
  for (const auto& [name, factor] : zoom_unsaved_) {
    if (std::abs(factor - 1.0) <= kZoomEpsilon)
      s.zoom.erase(name);
    else
      s.zoom[name] = factor;
  }
  if (WriteSettings(env_, m_strFolder, s).ok()) zoom_unsaved_.clear();
}

void CCorvaneApp::RestoreZoom() {
  if (config_.m_arrDicts.empty()) return;
  const std::u16string& name = config_.CurrentDict().m_strName;
  const auto unsaved = zoom_unsaved_.find(name);
  zoom_ = unsaved != zoom_unsaved_.end() ? unsaved->second
                                         : ReadSettings(env_, m_strFolder).ZoomFor(name);
  if (m_pDisplayView) m_pDisplayView->SetZoom(zoom_);
}

void CCorvaneApp::OnPrintEntry() {
  if (!CanPrintEntry()) return;
  printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  const bool go = print_asker_ ? print_asker_(printer_.get()) : [this] {
    QPrintDialog dialog(printer_.get(), main_frame_);
    return dialog.exec() == QDialog::Accepted;
  }();
  if (!go || !m_pDisplayView) {
    printer_.reset();
    return;
  }
  CLexaraViewWeb* view = m_pDisplayView;
  auto* once = new QObject(this);
  connect(view, &CLexaraViewWeb::printFinished, once, [this, once](bool ok) {
    once->deleteLater();
    // The printer goes once the view has let it go.
    QTimer::singleShot(0, this, [this, ok] {
      printer_.reset();
      if (!ok) Tell(QString::fromUtf8(text::kPrintFailed));
    });
  });
  view->print(printer_.get());
}

void CCorvaneApp::OnSaveEntryAs() {
  if (!CanSaveEntry()) return;
  const QString word = m_pMainEdit ? m_pMainEdit->text().trimmed() : QString();
  const QString suggested = QDir::home().filePath(EntryFileName(word));
  const QString path = save_chooser_ ? save_chooser_(suggested)
                                     : QFileDialog::getSaveFileName(
                                           main_frame_, QString::fromUtf8(text::kSaveEntryCaption),
                                           suggested, QString::fromUtf8(text::kSaveEntryFilter));
  if (path.isEmpty() || !m_pDisplayView) return;
  QPointer<CCorvaneApp> self(this);
  m_pDisplayView->ReadStandalone(word, [self, path](const QString& html) {
    if (!self) return;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(html.toUtf8()) < 0 || !file.commit())
      self->Tell(QString::fromUtf8(text::kSaveEntryFailed).arg(path, file.errorString()));
  });
}

}  // namespace lexara
