#include "ui/toolbar_ex.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QHelpEvent>
#include <QIcon>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <QTimerEvent>
#include <QToolTip>
#include <QWidgetAction>

#include "ui/icons.h"

namespace lexara {

namespace {

constexpr int kStateTimerMs = 500;
constexpr char kWatchedProperty[] = "lexaraTipsWatched";

// The ink of the bundled pictures, drawn for a light toolbar.
constexpr QRgb kBundledInk = qRgb(0x30, 0x34, 0x3a);

bool NearInk(QRgb c) {
  return qAbs(qRed(c) - qRed(kBundledInk)) < 24 && qAbs(qGreen(c) - qGreen(kBundledInk)) < 24 &&
         qAbs(qBlue(c) - qBlue(kBundledInk)) < 24;
}

// Recolours the ink of a bundled picture.
QImage Inked(QImage image, QRgb ink) {
  image = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = image.pixel(x, y);
      if (qAlpha(c) != 0 && NearInk(c))
        image.setPixel(x, y, qRgba(qRed(ink), qGreen(ink), qBlue(ink), qAlpha(c)));
    }
  return image;
}

// A bundled picture with its ink in another colour, drawn from its scalable
// source for every size and device pixel ratio asked for, so that it stays
// sharp on every screen.
class InkedIconEngine : public QIconEngine {
 public:
  InkedIconEngine(const QIcon& source, const QString& name, QRgb ink)
      : source_(source), name_(name), ink_(ink) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    painter->drawPixmap(rect, scaledPixmap(rect.size() * dpr, mode, state, dpr));
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return scaledPixmap(size, mode, state, 1.0);
  }
  // `size` is in device pixels. Each size is recoloured once.
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal) override {
    const QString key = QStringLiteral("%1x%2/%3/%4")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(static_cast<int>(mode))
                            .arg(static_cast<int>(state));
    if (const auto kept = drawn_.constFind(key); kept != drawn_.constEnd()) return *kept;
    const QPixmap source = source_.pixmap(size, 1.0, QIcon::Normal, state);
    QPixmap pixmap = QPixmap::fromImage(Inked(source.toImage(), ink_));
    if (mode != QIcon::Normal && mode != QIcon::Active) {
      QStyleOption option;
      option.palette = QApplication::palette();
      pixmap = QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
    }
    drawn_.insert(key, pixmap);
    return pixmap;
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return source_.actualSize(size, mode, state);
  }
  QString iconName() override { return name_; }
  bool isNull() override { return source_.isNull(); }
  QString key() const override { return QStringLiteral("lexara-inked"); }
  QIconEngine* clone() const override { return new InkedIconEngine(*this); }

 private:
  QIcon source_;
  QString name_;
  QRgb ink_;
  QHash<QString, QPixmap> drawn_;
};

// The icon of a name; under a dark palette (a window darker than its text)
// a bundled picture has its ink in the palette's button text colour, so that
// it shows on the dark buttons. A picture of the desktop's theme stays as
// the theme draws it.
QIcon ButtonIcon(const char* name, const QSize& size) {
  QIcon icon = ThemeIcon(name);
  const QPalette pal = QApplication::palette();
  if (icon.isNull() ||
      pal.color(QPalette::Window).lightness() >= pal.color(QPalette::WindowText).lightness())
    return icon;
  const QIcon bundled(QStringLiteral(":/icons/%1/scalable/actions/%2.svg")
                          .arg(BundledIconThemeName(), QLatin1String(name)));
  const QImage image = icon.pixmap(size, 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
  if (bundled.isNull() ||
      image != bundled.pixmap(size, 1.0).toImage().convertToFormat(image.format()))
    return icon;
  return QIcon(
      new InkedIconEngine(bundled, QLatin1String(name), pal.color(QPalette::ButtonText).rgb()));
}

}  // namespace

void CCmdUI::Enable(bool on) {
  if (action_) action_->setEnabled(on);
}

void CCmdUI::SetCheck(bool on) {
  if (!action_) return;
  action_->setCheckable(true);
  action_->setChecked(on);
}

CToolBarEx::CToolBarEx(QWidget* parent) : QToolBar(parent) {}

CToolBarEx::~CToolBarEx() {
  timer_.stop();
  tips_.clear();
  target_ = nullptr;
}

bool CToolBarEx::LoadButtons(const ToolBarResource* resource) {
  if (!resource) return false;
  resource_ = resource;
  setIconSize(resource->button_size);
  for (const ToolBarResource::Button& b : resource->buttons) {
    if (b.id == 0) {
      addSeparator();
      continue;
    }
    const QString s = resource->string_of ? resource->string_of(b.id) : QString();
    const int lf = s.indexOf(QLatin1Char('\n'));
    QAction* a = addAction(b.icon ? ButtonIcon(b.icon, resource->button_size) : QIcon(),
                           lf >= 0 ? s.mid(lf + 1) : s);
    a->setData(b.id);
    a->setObjectName(QString::number(b.id));
    const int id = b.id;
    connect(a, &QAction::triggered, this, [this, id] { emit CommandTriggered(id); });
  }
  BuildToolTips();
  timer_.start(kStateTimerMs, this);
  return true;
}

int CToolBarEx::ItemCount() const { return static_cast<int>(actions().size()); }

QAction* CToolBarEx::ItemAction(int index) const {
  const QList<QAction*> list = actions();
  return index >= 0 && index < list.size() ? list[index] : nullptr;
}

int CToolBarEx::ItemId(int index) const {
  QAction* a = ItemAction(index);
  return a ? a->data().toInt() : 0;
}

QRect CToolBarEx::ItemRect(int index) const {
  QAction* a = ItemAction(index);
  QWidget* w = a ? widgetForAction(a) : nullptr;
  return w ? w->geometry() : QRect();
}

QAction* CToolBarEx::CommandAction(int id) const {
  for (QAction* a : actions())
    if (!a->isSeparator() && a->data().toInt() == id) return a;
  return nullptr;
}

QWidget* CToolBarEx::SetItemWidget(int index, int id, int width, int left, QWidget* widget) {
  QAction* old = ItemAction(index);
  if (!old) return nullptr;
  auto* holder = new QWidget(this);
  holder->setObjectName(QStringLiteral("holder%1").arg(id));
  holder->setFixedWidth(width);
  auto* layout = new QHBoxLayout(holder);
  layout->setContentsMargins(left, 0, 0, 0);
  layout->setSpacing(0);
  widget->setParent(holder);
  widget->setFixedWidth(width - left);
  layout->addWidget(widget);
  QAction* a = insertWidget(old, holder);
  a->setData(id);
  a->setObjectName(QString::number(id));
  removeAction(old);
  delete old;
  return holder;
}

void CToolBarEx::BuildToolTips() {
  tips_.clear();
  for (int i = 0; i < ItemCount(); ++i) {
    const int id = ItemId(i);
    if (id == 0) continue;  // separators
    const QString s = resource_ && resource_->string_of ? resource_->string_of(id) : QString();
    const int lf = s.indexOf(QLatin1Char('\n'));
    tips_.push_back({id, ItemRect(i), lf >= 0 ? s.left(lf) : QString()});
    // The item's own widgets would show their texts as tips; their tip
    // requests come here instead.
    if (QWidget* w = widgetForAction(ItemAction(i))) {
      Watch(w);
      for (QWidget* c : w->findChildren<QWidget*>()) Watch(c);
    }
  }
}

void CToolBarEx::Watch(QWidget* widget) {
  // Once: a filter installed again would be met twice in one dispatch.
  if (widget->property(kWatchedProperty).toBool()) return;
  widget->setProperty(kWatchedProperty, true);
  widget->installEventFilter(this);
}

void CToolBarEx::MoveTips() {
  for (Tip& t : tips_) {
    for (int i = 0; i < ItemCount(); ++i) {
      if (ItemId(i) != t.id) continue;
      t.rect = ItemRect(i);
      break;
    }
  }
}

QString CToolBarEx::TipAt(const QPoint& pos) const {
  for (const Tip& t : tips_)
    if (t.rect.contains(pos)) return t.text;
  return {};
}

bool CToolBarEx::ShowTip(QWidget* from, const QPoint& pos) {
  const QPoint p = from == this ? pos : from->mapTo(this, pos);
  for (const Tip& t : tips_) {
    if (!t.rect.contains(p)) continue;
    if (t.text.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(mapToGlobal(p), t.text, this, t.rect);
    return true;
  }
  QToolTip::hideText();
  return true;
}

bool CToolBarEx::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    ShowTip(this, static_cast<QHelpEvent*>(event)->pos());
    return true;
  }
  return QToolBar::event(event);
}

bool CToolBarEx::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ToolTip && watched->isWidgetType())
    return ShowTip(static_cast<QWidget*>(watched), static_cast<QHelpEvent*>(event)->pos());
  // The tips are built when the owner has set the items up, which is before
  // the toolbar has been laid out where it is shown; each time the layout
  // places an item anew, its tip follows.
  if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
      watched->parent() == this)
    MoveTips();
  return QToolBar::eventFilter(watched, event);
}

void CToolBarEx::timerEvent(QTimerEvent* event) {
  if (event->timerId() == timer_.timerId()) {
    // The timer's passes leave buttons without handler as they are.
    if (isVisible()) UpdateCmdUI(false);
    return;
  }
  QToolBar::timerEvent(event);
}

CCmdUITarget* CToolBarEx::Target() const {
  if (target_) return target_;
  return dynamic_cast<CCmdUITarget*>(parentWidget());
}

void CToolBarEx::UpdateCmdUI(bool disable_if_no_handler) {
  if (!isVisible()) return;
  UpdateButtons(disable_if_no_handler);
  if (target_) target_->OnUpdateUI();
}

void CToolBarEx::UpdateButtons(bool disable_if_no_handler) {
  if (!isVisible()) return;
  CCmdUITarget* t = Target();
  if (!t) return;
  for (int i = 0; i < ItemCount(); ++i) {
    QAction* a = ItemAction(i);
    const int id = ItemId(i);
    // Separators, the box holders among them, have no state.
    if (id == 0 || a->isSeparator() || qobject_cast<QWidgetAction*>(a)) continue;
    CCmdUI ui(id, a);
    if (!t->OnUpdateCmdUI(ui) && disable_if_no_handler) a->setEnabled(false);
  }
}

}  // namespace lexara
