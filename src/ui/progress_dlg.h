// The progress dialog of the long word base operations: a caption, a line
// of status text and a bar, no buttons. While it shows, its owner window is
// disabled (only if it was enabled: it re-enables only what it disabled),
// and every step lets pending events through so the windows keep painting.
#pragma once

#include <QDialog>
#include <QPointer>

#include "base/progress.h"

class QLabel;
class QProgressBar;

namespace lexara {

class CProgressDlg : public QDialog, public ProgressSink {
  Q_OBJECT

 public:
  // owner_source: the window at or above which the owner is found (the main
  // window when null).
  explicit CProgressDlg(QWidget* owner_source = nullptr);
  ~CProgressDlg() override;

  // The dialog's own operations.
  bool Create();
  void DestroyDialog();
  bool OwnerDisabled() const { return m_bOwnerDisabled; }
  int Position() const;
  QString StatusText() const;

  // ProgressSink: Begin creates the dialog, End destroys it.
  void Begin() override { Create(); }
  void SetRange(int lower, int upper) override;
  void SetStep(int step) override;
  void SetStatusText(const std::u16string& text) override;
  void StepIt() override;
  void End() override { DestroyDialog(); }

 protected:
  void reject() override {}  // Esc does not close it
  void accept() override {}  // nor Enter
  // Nor the window manager's close box or close key, while the work runs.
  void closeEvent(QCloseEvent* event) override;

 private:
  QWidget* FindOwner() const;

  QWidget* owner_source_;
  QPointer<QWidget> owner_;
  QLabel* text_;
  QProgressBar* bar_;
  int m_nLower = 0, m_nUpper = 100, m_nStep = 10, pos_ = 0;
  bool m_bOwnerDisabled = false;
  bool created_ = false;
};

}  // namespace lexara
