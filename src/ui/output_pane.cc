#include "ui/output_pane.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QResizeEvent>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include "config/config_file.h"
#include "res/ids.h"
#include "ui/find_bar.h"
#include "ui/input_pane.h"
#include "ui/pane_host.h"
#include "ui/web_view.h"
#include "wordbase/lookup.h"
#include "wordbase/word_string.h"

namespace lexara {

QString LookUpText(const QString& selection) { return selection.simplified(); }

QString LookUpCaption(const QString& selection) {
  QString shown = LookUpText(selection);
  if (shown.size() > kLookUpCaptionChars) {
    int cut = kLookUpCaptionChars;
    // Not between the two halves of a surrogate pair.
    if (shown.at(cut - 1).isHighSurrogate()) --cut;
    shown = shown.left(cut).trimmed() + QStringLiteral("\u2026");
  }
  return COutput::tr("Look Up \u201c%1\u201d").arg(shown);
}

COutput::COutput(PaneHost* host, QWidget* parent) : QWidget(parent), host_(host) {
  history_ = new QComboBox(this);
  history_->setObjectName(QString::number(ids::kHistoryBox));
  history_->setAccessibleName(tr("History"));
  history_->setEditable(false);
  history_->setMaxVisibleItems(4);
  connect(history_, &QComboBox::activated, this, [this](int i) { OnHistoryChosen(i); });
}

COutput::~COutput() {
  // A display that never came in is no child of the pane.
  if (view_ && view_->parent() != this) delete view_;
}

void COutput::InitialUpdate() {
  view_ = CLexaraViewWeb::TakeStarted();
  view_->setObjectName(QString::number(ids::kDisplayView));
  view_->setAccessibleName(tr("Entry"));
  view_->setGeometry(0, 0, 0, 0);
  host_->AttachOutput(this);  // its page is loading already
  connect(view_, &CLexaraViewWeb::HeadwordLinkClicked, this,
          [this](const QString& word) { OnHeadwordLink(word); });
  connect(view_, &CLexaraViewWeb::WordDoubleClicked, this,
          [this](const QStringList& words) { OnWordDoubleClicked(words); });
  connect(view_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { ShowEntryMenu(pos); });
  find_bar_ = new CFindBar(view_, this);
  connect(find_bar_, &CFindBar::Closed, this, [this] { LayoutOutput(); });
  // A new entry under an open bar: its matches are counted anew.
  connect(view_, &CLexaraViewWeb::Rendered, find_bar_, [this] { find_bar_->Refind(); });
  // The display never keeps the keyboard: the list keys go on working.
  view_->setFocusPolicy(Qt::NoFocus);
  view_->installEventFilter(this);
  if (view_->focusProxy()) view_->focusProxy()->installEventFilter(this);
  // Until the engine has its page, a plain pane of the page's colour holds
  // the place: the window shows without waiting for the engine, and the
  // display comes in once the window has been drawn (taking it in as a
  // child, and its first show, set up the engine's drawing). What was
  // written meanwhile shows then.
  placeholder_ = new QWidget(this);
  placeholder_->setObjectName(QStringLiteral("entryPlaceholder"));
  placeholder_->setBackgroundRole(QPalette::Base);
  placeholder_->setAutoFillBackground(true);
  placeholder_->installEventFilter(this);
  placeholder_->show();
  connect(view_, &CLexaraViewWeb::Ready, this, [this] { ShowDisplayWhenDrawn(); });
  LayoutOutput();
}

void COutput::ShowDisplayWhenDrawn() {
  if (!placeholder_ || !view_ || !view_->IsReady() || !placeholder_drawn_) return;
  ShowDisplay();
}

void COutput::ShowDisplay() {
  if (placeholder_) {
    placeholder_->hide();
    placeholder_->deleteLater();
    placeholder_ = nullptr;
  }
  if (view_->parent() != this) view_->setParent(this);
  LayoutOutput();
  view_->show();
  if (view_->focusProxy()) view_->focusProxy()->installEventFilter(this);
}

void COutput::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutOutput();
}

void COutput::LayoutOutput() {
  const int w = width(), h = height();
  // An open find bar takes the top of the display's place.
  int top = 4;
  if (find_bar_ && find_bar_->isVisible()) {
    const int fh = find_bar_->sizeHint().height();
    find_bar_->setGeometry(4, 4, w - 8, fh);
    top += fh + 4;
  }
  const auto place = [this, w, top](int bottom) {
    if (view_) view_->setGeometry(4, top, w - 8, bottom - top);
    if (placeholder_) placeholder_->setGeometry(4, top, w - 8, bottom - top);
  };
  if (host_->Config().m_bHideHistory != 0) {
    place(h - 4);
    history_->setGeometry(-110, -110, 0, 0);
    return;
  }
  const int hh = history_->sizeHint().height();
  place(h - hh - 12);
  history_->setGeometry(4, h - hh - 8, w - 8, hh);
}

void COutput::OpenFindBar() {
  if (!find_bar_) return;
  find_bar_->Open();
  LayoutOutput();
}

void COutput::SetMenuActions(const QList<QAction*>& actions) { menu_actions_ = actions; }

void COutput::ShowEntryMenu(const QPoint& pos) {
  if (!view_) return;
  if (menu_) menu_->close();
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("entryMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const QString selection = view_->selectedText();
  QAction* copy = menu->addAction(tr("Copy"));
  copy->setIcon(QIcon::fromTheme(QStringLiteral("edit-copy")));
  connect(copy, &QAction::triggered, this, [this, has = !LookUpText(selection).isEmpty()] {
    if (!view_) return;
    if (has)
      view_->page()->triggerAction(QWebEnginePage::Copy);
    else
      view_->CopyEntry();
  });
  QAction* look_up = menu->addAction(LookUpCaption(selection));
  look_up->setEnabled(!LookUpText(selection).isEmpty());
  connect(look_up, &QAction::triggered, this,
          [this, word = LookUpText(selection)] { LookUpWord(word); });
  menu->addSeparator();
  for (QAction* a : menu_actions_) {
    if (a)
      menu->addAction(a);
    else
      menu->addSeparator();
  }
  menu_ = menu;
  emit EntryMenuOpening();
  menu->popup(view_->mapToGlobal(pos));
}

void COutput::OnWordDoubleClicked(const QStringList& words) {
  if (words.isEmpty()) return;
  CWordString* ws = host_->WordBase();
  for (qsizetype i = 0; ws && i + 1 < words.size(); ++i) {
    const LookupOutcome found = LookupWord(*ws, words[i].toStdU16String());
    if (found.match == LookupOutcome::Match::kExact || found.match == LookupOutcome::Match::kBase) {
      LookUpWord(words[i]);
      return;
    }
  }
  LookUpWord(words.last());
}

void COutput::LookUpWord(const QString& word) {
  const QString text = LookUpText(word);
  CInput* input = host_->InputView();
  if (text.isEmpty() || !input) return;
  input->LookupChosen(text.toStdU16String());
}

void COutput::TakeScrollKeys(const QList<QWidget*>& controls) {
  for (QWidget* w : controls)
    if (w) {
      w->installEventFilter(this);
      scroll_key_sources_.push_back(w);
    }
}

void COutput::ScrollEntry(Scroll how) {
  if (!view_) return;
  // In the application's world: the page's own script is off. A line is
  // the engine's own arrow-key step; a page keeps a line of the last one.
  QString js;
  switch (how) {
    case Scroll::kLineUp:
      js = QStringLiteral("window.scrollBy(0, -40);");
      break;
    case Scroll::kLineDown:
      js = QStringLiteral("window.scrollBy(0, 40);");
      break;
    case Scroll::kPageUp:
      js = QStringLiteral("window.scrollBy(0, -Math.max(40, window.innerHeight - 40));");
      break;
    case Scroll::kPageDown:
      js = QStringLiteral("window.scrollBy(0, Math.max(40, window.innerHeight - 40));");
      break;
    case Scroll::kTop:
      js = QStringLiteral("window.scrollTo(window.scrollX, 0);");
      break;
    case Scroll::kBottom:
      js =
          QStringLiteral("window.scrollTo(window.scrollX, document.documentElement.scrollHeight);");
      break;
  }
  view_->page()->runJavaScript(js + QStringLiteral(" true;"), QWebEngineScript::ApplicationWorld);
}

bool COutput::eventFilter(QObject* watched, QEvent* event) {
  if (watched == placeholder_ && event->type() == QEvent::Paint && !placeholder_drawn_) {
    // After this paint has reached the screen.
    placeholder_drawn_ = true;
    QMetaObject::invokeMethod(
        this, [this] { ShowDisplayWhenDrawn(); }, Qt::QueuedConnection);
    return false;
  }
  if (event->type() == QEvent::KeyPress && scroll_key_sources_.contains(watched)) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                           Qt::AltModifier | Qt::MetaModifier);
    if (mods != Qt::ShiftModifier) return QWidget::eventFilter(watched, event);
    switch (key->key()) {
      case Qt::Key_PageUp:
        ScrollEntry(Scroll::kPageUp);
        return true;
      case Qt::Key_PageDown:
        ScrollEntry(Scroll::kPageDown);
        return true;
      case Qt::Key_Up:
        ScrollEntry(Scroll::kLineUp);
        return true;
      case Qt::Key_Down:
        ScrollEntry(Scroll::kLineDown);
        return true;
      case Qt::Key_Home:
        ScrollEntry(Scroll::kTop);
        return true;
      case Qt::Key_End:
        ScrollEntry(Scroll::kBottom);
        return true;
      default:
        return QWidget::eventFilter(watched, event);
    }
  }
  if (scroll_key_sources_.contains(watched)) return QWidget::eventFilter(watched, event);
  if (event->type() == QEvent::FocusIn && host_->WordList()) {
    host_->WordList()->setFocus();
    return false;
  }
  return QWidget::eventFilter(watched, event);
}

void COutput::ChooseHistory(int index) { OnHistoryChosen(index); }

void COutput::OnHistoryChosen(int index) {
  if (index < 0) return;
  const QString t = history_->itemText(index);
  if (CInput* input = host_->InputView())
    input->LookupTyped(t.toStdU16String());
  else
    host_->WordBase()->LookupText(t.toStdU16String());
  // What the lookup left in box 1000 is the chosen item's word.
  host_->MarkLookupFromHistory();
}

// A link to a word of this dictionary (its headword or a form that reduces
// to one) looks it up as if the user had typed it; a word of other
// dictionaries only is taken to them (a reversed dictionary links the
// headwords of its source); a link to anything else does nothing.
void COutput::OnHeadwordLink(const QString& word) {
  CInput* input = host_->InputView();
  CWordString* ws = host_->WordBase();
  if (!input || !ws) return;
  const LookupOutcome found = LookupWord(*ws, word.toStdU16String());
  if (found.match != LookupOutcome::Match::kExact && found.match != LookupOutcome::Match::kBase) {
    host_->FollowLinkElsewhere(word.toStdU16String());
    return;
  }
  input->LookupChosen(word.toStdU16String());
}

void COutput::Paste() {
  QLineEdit* box = host_->PasteEdit();
  if (!box) return;
  const QString before = box->text();
  box->selectAll();
  box->insert(QApplication::clipboard()->text());
  CInput* input = host_->InputView();
  if (box->text() == before && input) input->SetPasteText(before.toStdU16String());
}

}  // namespace lexara
