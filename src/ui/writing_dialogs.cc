/*
 * Runs a phrase search over the entries and shows two pick lists, one of missed words and one of
 * replaced or deleted entries. The search works on a thread of its own against a snapshot of the
 * texts; its hits, progress and end come back as queued calls on the dialog's thread, each
 * carrying the number of its search, so widgets are touched there alone. A search is stopped and
 * joined before the next begins and before its dialog closes or dies. The pick lists do no work on
 * the data: they note what was chosen or cleared and close or stay open.
 */
#include "ui/writing_dialogs.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "wordbase/entry_line.h"
#include "wordbase/word_string.h"

namespace lexara {

namespace {

constexpr int kHitIndexRole = Qt::UserRole;
constexpr int kHitHtmlRole = Qt::UserRole + 1;
// The bar counts in thousandths, so that 64-bit totals need not fit the int range of QProgressBar.
constexpr int kProgressSteps = 1000;

QString Q(const std::u16string& s) { return QString::fromStdU16String(s); }

// A document that loads nothing: a result line is the program's own
// markup around escaped text, and must never reach for an image or a file.
class InertDocument : public QTextDocument {
 public:
  using QTextDocument::QTextDocument;

 protected:
  QVariant loadResource(int, const QUrl&) override { return {}; }
};

// Draws a result line's markup as rich text.
class HitDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // Paints in two passes: the style draws the row's background, selection and focus, then the
  // document draws the markup over it.
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Without this the style would draw the item's plain headword underneath the rich text.
    opt.text.clear();
    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    InertDocument doc;
    Prepare(&doc, opt, index);
    painter->save();
    painter->translate(opt.rect.topLeft());
    // The painter's origin is now the row's corner, so the clip is moved back by the same amount:
    // a row at (0, 40) of 500 by 20 clips to (0, 0) of 500 by 20. Text that does not fit stays out
    // of the next row.
    painter->setClipRect(opt.rect.translated(-opt.rect.topLeft()));
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.palette = opt.palette;
    // The document paints with the palette's Text colour and knows nothing of selection, so a
    // selected row needs the highlighted colour put in its place.
    if (opt.state & QStyle::State_Selected)
      ctx.palette.setColor(QPalette::Text, opt.palette.color(QPalette::HighlightedText));
    doc.documentLayout()->draw(painter, ctx);
    painter->restore();
  }

  // Lays out the same document as paint, through Prepare, so that the row height agrees with what
  // is drawn.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    InertDocument doc;
    Prepare(&doc, opt, index);
    return QSize(static_cast<int>(doc.idealWidth()), static_cast<int>(doc.size().height()));
  }

 private:
  static void Prepare(QTextDocument* doc, const QStyleOptionViewItem& opt,
                      const QModelIndex& index) {
    doc->setDefaultFont(opt.font);
    doc->setDocumentMargin(2);
    doc->setHtml(index.data(kHitHtmlRole).toString());
    // Lines wrap at the row's width. With no width given the document stays unwrapped, and
    // sizeHint reports its natural width.
    if (opt.rect.width() > 0) doc->setTextWidth(opt.rect.width());
  }
};

}  // namespace

// --- Find in Entries -----------------------------------------------------------------

// Runs on the searching thread: every call is queued to the dialog, tagged
// with the search it belongs to.
class CFindDialog::Sink : public FindSink {
 public:
  Sink(CFindDialog* dialog, int generation) : dialog_(dialog), generation_(generation) {}

  // The hit is captured by value, as are the dialog and the number: the queued call may run after
  // this sink and the caller's hit are gone.
  void Found(const FindHit& hit) override {
    QMetaObject::invokeMethod(
        dialog_, [d = dialog_, g = generation_, hit] { d->AddHit(g, hit); }, Qt::QueuedConnection);
  }
  void Progress(uint64_t done, uint64_t total) override {
    QMetaObject::invokeMethod(
        dialog_, [d = dialog_, g = generation_, done, total] { d->SetProgress(g, done, total); },
        Qt::QueuedConnection);
  }
  // Not part of FindSink: the worker calls it itself once FindInEntries has returned.
  void Ended(const FindResult& result) {
    QMetaObject::invokeMethod(
        dialog_, [d = dialog_, g = generation_, result] { d->Ended(g, result); },
        Qt::QueuedConnection);
  }

 private:
  // Not owned. It stays valid because the dialog's destructor joins the thread first.
  CFindDialog* dialog_;
  int generation_;
};

CFindDialog::CFindDialog(CWordString* ws, std::function<void(uint64_t)> show, QWidget* parent)
    : QDialog(parent), ws_(ws), show_(std::move(show)) {
  setWindowTitle(QString::fromUtf8(kFindCaption));
  setObjectName(QStringLiteral("find"));
  auto* layout = new QVBoxLayout(this);
  box_ = new QLineEdit(this);
  box_->setObjectName(QStringLiteral("phrase"));
  box_->setAccessibleName(tr("Words to find"));
  box_->setPlaceholderText(tr("Words or a phrase of the entries' text"));
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("hits"));
  list_->setAccessibleName(tr("Entries found"));
  // A view does not take ownership of its delegate; the list as parent deletes it.
  list_->setItemDelegate(new HitDelegate(list_));
  list_->setUniformItemSizes(false);
  list_->setWordWrap(true);
  progress_ = new QProgressBar(this);
  progress_->setRange(0, kProgressSteps);
  progress_->setValue(0);
  status_ = new QLabel(this);
  // Messages may hold characters that QLabel would otherwise take for rich text.
  status_->setTextFormat(Qt::PlainText);
  layout->addWidget(box_);
  layout->addWidget(list_, 1);
  layout->addWidget(progress_);
  layout->addWidget(status_);
  resize(560, 420);

  connect(box_, &QLineEdit::returnPressed, this, [this] { Start(); });
  connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
    if (item && show_) show_(item->data(kHitIndexRole).toULongLong());
  });
}

// Destroying a std::thread that is still joinable ends the program, so the worker is joined while
// the members it uses are alive.
CFindDialog::~CFindDialog() { Stop(); }

// The headword is escaped, the snippet is not: it goes in as markup and must already be HTML.
QString CFindDialog::LineHtml(const FindHit& hit) {
  return QStringLiteral("<span style=\"font-weight:600\">") + Q(hit.headword).toHtmlEscaped() +
         QStringLiteral("</span>&nbsp;&nbsp;") + Q(hit.snippet);
}

void CFindDialog::Start() {
  // Comes first: the old worker reads stop_, texts_ and sink_, which are reset below. Hits it
  // still delivers land in the list before that is cleared.
  Stop();
  list_->clear();
  progress_->setValue(0);
  const std::u16string phrase = box_->text().toStdU16String();
  ++generation_;
  Status s = EntryTexts::Take(*ws_, &texts_);
  // No thread starts without a snapshot. SearchEnded is still emitted, so a listener gets an end
  // for this start too.
  if (!s.ok()) {
    status_->setText(QString::fromStdString(s.message()));
    last_end_ = FindEnd::kDone;
    last_searched_ = 0;
    emit SearchEnded();
    return;
  }
  status_->setText(tr("Searching..."));
  stop_.store(false);
  running_ = true;
  sink_ = std::make_unique<Sink>(this, generation_);
  FindOptions options;
  options.limit = kFindHitLimit;
  options.threads = threads_;
  options.stop = &stop_;
  // The thread borrows texts_, sink_ and stop_ by pointer, so they may be released or reset only
  // after a join; the phrase and the options are copies.
  worker_ = std::thread([texts = texts_.get(), sink = sink_.get(), phrase, options] {
    const FindResult result = FindInEntries(*texts, phrase, options, sink);
    sink->Ended(result);
  });
}

// Blocks until the worker returns, then delivers its queued calls at once, so Ended and
// SearchEnded run inside this call. If the worker had finished just before, its own end is
// reported, not a stop. With no thread to join it does nothing.
void CFindDialog::Stop() {
  if (!worker_.joinable()) return;
  stop_.store(true);
  worker_.join();
  // The entry file may shrink once the snapshot is gone (a discard).
  texts_.reset();
  sink_.reset();
  // The events the search queued are its own; those of the hits before the
  // stop are shown, the end says it was stopped.
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void CFindDialog::AddHit(int generation, const FindHit& hit) {
  if (generation != generation_) return;
  auto* item = new QListWidgetItem(Q(hit.headword));
  // Stored as qulonglong to match the toULongLong that reads it back on activation.
  item->setData(kHitIndexRole, QVariant::fromValue<qulonglong>(hit.index));
  item->setData(kHitHtmlRole, LineHtml(hit));
  list_->addItem(item);
}

void CFindDialog::SetProgress(int generation, uint64_t done, uint64_t total) {
  if (generation != generation_ || total == 0) return;
  // Multiplied before dividing, since whole-number division would otherwise give 0 until the end:
  // 250 of 2000 gives 250000 / 2000 = 125 steps.
  progress_->setValue(static_cast<int>(done * kProgressSteps / total));
}

void CFindDialog::Ended(int generation, const FindResult& result) {
  if (generation != generation_) return;
  running_ = false;
  last_end_ = result.end;
  last_searched_ = result.searched;
  const QString count = tr("%n entries found", nullptr, static_cast<int>(result.hits));
  // A failure is reported ahead of any count. It and a stop leave the bar where it was; reaching
  // the limit or the end fills it.
  if (!result.status.ok()) {
    status_->setText(QString::fromStdString(result.status.message()));
  } else if (result.end == FindEnd::kStopped) {
    status_->setText(tr("Stopped: ") + count);
  } else if (result.end == FindEnd::kLimit) {
    status_->setText(tr("The first %1 entries found").arg(result.hits));
    progress_->setValue(kProgressSteps);
  } else {
    status_->setText(count);
    progress_->setValue(kProgressSteps);
  }
  // Cleans up after a search that ended by itself. When Stop delivers this call the thread is
  // already joined and the branch is skipped. Either way the snapshot is released before
  // SearchEnded is emitted.
  if (worker_.joinable() && !stop_.load()) {
    // The thread has delivered its end and returns now.
    worker_.join();
    texts_.reset();
    sink_.reset();
  }
  emit SearchEnded();
}

// Escape during a search only stops it and leaves the hits on show; a second one closes the
// dialog.
void CFindDialog::reject() {
  if (running_) {
    Stop();
    return;
  }
  QDialog::reject();
}

// Accepting and rejecting both pass through here, so a hidden dialog has no search running.
void CFindDialog::done(int result) {
  Stop();
  QDialog::done(result);
}

// --- Missed Words ----------------------------------------------------------------------

namespace {
// Takes seconds since 1970 in UTC and shows local time with the seconds dropped: 59 reads
// 1970-01-01 00:00 where local time is UTC.
QString LocalTime(int64_t seconds) {
  return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy-MM-dd hh:mm"));
}
}  // namespace

CMissedWordsDialog::CMissedWordsDialog(const std::vector<MissedWord>& words, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QString::fromUtf8(kMissedCaption));
  setObjectName(QStringLiteral("missed"));
  auto* layout = new QVBoxLayout(this);
  list_ = new QTreeWidget(this);
  list_->setObjectName(QStringLiteral("words"));
  list_->setAccessibleName(tr("Missed words"));
  list_->setHeaderLabels({tr("Word"), tr("Missed")});
  list_->setRootIsDecorated(false);
  for (const MissedWord& w : words) {
    auto* item = new QTreeWidgetItem({Q(w.word), LocalTime(w.time)});
    list_->addTopLevelItem(item);
  }
  // Gives Choose a current item from the start, so the enabled button works without a click in the
  // list.
  if (list_->topLevelItemCount() > 0) list_->setCurrentItem(list_->topLevelItem(0));
  list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  auto* buttons = new QDialogButtonBox(this);
  add_ = buttons->addButton(tr("&Add Entry"), QDialogButtonBox::AcceptRole);
  clear_ = buttons->addButton(tr("C&lear List"), QDialogButtonBox::ResetRole);
  buttons->addButton(QDialogButtonBox::Close);
  layout->addWidget(list_, 1);
  layout->addWidget(buttons);
  resize(360, 380);

  add_->setEnabled(list_->topLevelItemCount() > 0);
  clear_->setEnabled(list_->topLevelItemCount() > 0);
  // The box's accepted signal is not connected: the dialog is accepted only through Choose, once a
  // word is noted.
  connect(add_, &QPushButton::clicked, this, [this] { Choose(); });
  connect(clear_, &QPushButton::clicked, this, [this] {
    // Only the list shown is emptied here; the flag records the request, and the dialog stays
    // open.
    cleared_ = true;
    list_->clear();
    add_->setEnabled(false);
    clear_->setEnabled(false);
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(list_, &QTreeWidget::itemActivated, this, [this] { Choose(); });
}

void CMissedWordsDialog::Choose() {
  QTreeWidgetItem* item = list_->currentItem();
  if (!item) return;
  // Set before accept, which ends the dialog. With no current item, chosen_ keeps its value and
  // the dialog stays open.
  chosen_ = item->text(0);
  accept();
}

// --- Restore Deleted Entries ------------------------------------------------------------

CRestoreDialog::CRestoreDialog(const std::vector<JournalRecord>& newest_first, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QString::fromUtf8(kRestoreCaption));
  setObjectName(QStringLiteral("restore"));
  auto* layout = new QVBoxLayout(this);
  list_ = new QTreeWidget(this);
  list_->setObjectName(QStringLiteral("records"));
  list_->setAccessibleName(tr("Replaced and deleted entries"));
  list_->setHeaderLabels({tr("Headword"), tr("Old text"), tr("Time"), tr("Operation")});
  list_->setRootIsDecorated(false);
  list_->setWordWrap(false);
  for (size_t i = 0; i < newest_first.size(); ++i) {
    const JournalRecord& r = newest_first[i];
    // Item texts are plain: the markup is shown as the text it reads as.
    auto* item = new QTreeWidgetItem({Q(GetHeadword(r.line)), Q(VisibleText(GetEntryText(r.line))),
                                      LocalTime(r.time), QString::fromStdString(r.op)});
    // The row keeps its position in newest_first, because a headword can occur more than once:
    // "cat" at 0 and at 3 are different old texts.
    item->setData(0, Qt::UserRole, static_cast<int>(i));
    list_->addTopLevelItem(item);
  }
  if (list_->topLevelItemCount() > 0) list_->setCurrentItem(list_->topLevelItem(0));
  list_->header()->setSectionResizeMode(1, QHeaderView::Stretch);
  auto* buttons = new QDialogButtonBox(this);
  restore_ = buttons->addButton(tr("&Restore"), QDialogButtonBox::AcceptRole);
  restore_->setEnabled(list_->topLevelItemCount() > 0);
  buttons->addButton(QDialogButtonBox::Close);
  if (newest_first.empty()) {
    auto* none = new QLabel(tr("No replaced or deleted entries have been saved yet."), this);
    none->setTextFormat(Qt::PlainText);
    layout->addWidget(none);
  }
  layout->addWidget(list_, 1);
  layout->addWidget(buttons);
  resize(620, 400);

  connect(restore_, &QPushButton::clicked, this, [this] { Choose(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(list_, &QTreeWidget::itemActivated, this, [this] { Choose(); });
}

void CRestoreDialog::Choose() {
  QTreeWidgetItem* item = list_->currentItem();
  if (!item) return;
  // An index into the vector given to the constructor, so it means something only while that order
  // is unchanged.
  chosen_ = item->data(0, Qt::UserRole).toInt();
  accept();
}

}  // namespace lexara
