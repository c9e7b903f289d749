// Entries from strangers stay inside the entry pane. A listener on
// 127.0.0.1 stands for the network: showing entries whose markup refers to
// it (refreshes, pictures, frames, style sheets, media, objects, prefetches)
// and clicking their links must never reach it, the display must keep the
// program's own page, and links must do what the user guide says: web and
// mail links go to the desktop, links to a word look it up, anything else
// does nothing. Local picture files are shown, in the display and in the
// word editor; other local files are not.
#include <QDesktopServices>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <algorithm>
#include <memory>
#include <optional>

#include "editor/editor_view.h"
#include "tests/ui/ui_support.h"
#include "ui/web_view.h"

namespace lexara::test {
namespace {

// Stands for the network: counts connections and answers each request with
// a small page, so that a display that follows a refresh really shows it.
class Listener : public QObject {
 public:
  bool Start() {
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        ++connections;
        connect(s, &QTcpSocket::readyRead, s, [this, s] {
          const QByteArray request = s->readAll();
          requests << QString::fromLatin1(request.left(request.indexOf('\r')));
          const QByteArray body = "<html><body>remote page</body></html>";
          s->write("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                   QByteArray::number(body.size()) + "\r\n\r\n" + body);
          s->disconnectFromHost();
        });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
    return server_.listen(QHostAddress::LocalHost, 0);
  }
  QString Url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(server_.serverPort()).arg(path);
  }
  // Markup with "%1" standing for Url("") and "%2" for the port.
  QString Fill(const char* markup) const {
    return QString::fromLatin1(markup)
        .replace(QStringLiteral("%1"), Url(QString()))
        .replace(QStringLiteral("%2"), QString::number(server_.serverPort()));
  }
  // The connections since the first `from` and the requests they made.
  QString Report(int from = 0) const {
    return QStringLiteral("%1 connection(s): %2")
        .arg(connections - from)
        .arg(requests.mid(from).join(QStringLiteral(", ")));
  }

  int connections = 0;
  QStringList requests;

 private:
  QTcpServer server_;
};

// A script of the application's world, answered within a bounded wait.
QVariant Eval(QWebEnginePage* page, const QString& script) {
  auto result = std::make_shared<std::optional<QVariant>>();
  page->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                      [result](const QVariant& v) { *result = v; });
  (void)QTest::qWaitFor([result] { return result->has_value(); }, 5000);
  return result->value_or(QVariant());
}

constexpr char kAllPicturesSettled[] =
    "Array.prototype.every.call(document.images, function(i) { return i.complete; })";

// The schemes whose opening the test answers itself: nothing reaches the
// real desktop, and every opening is recorded.
const char* const kOpenedSchemes[] = {"http", "https", "mailto",     "file",
                                      "ftp",  "data",  "javascript", "foo"};

}  // namespace

class ContainmentTest : public QObject {
  Q_OBJECT

 public:
  // The desktop's URL handler, for every scheme of kOpenedSchemes.
  Q_INVOKABLE void OpenUrl(const QUrl& url) { opened_ << url; }

 private slots:
  void initTestCase();
  void cleanupTestCase();

  void markupLoadsNothing_data();
  void markupLoadsNothing();
  void links_data();
  void links();
  void localPictures();
  void editorLoadsOnlyLocalPictures();

 private:
  // Types a headword into box 1000 and waits for its entry.
  bool Show(const QString& headword);
  // Clicks the centre of the element that `selector` finds in the display.
  bool Click(const QString& selector);
  // The display shows the entry of this headword (each entry begins with
  // its headword in bold).
  bool Shows(const QString& headword) {
    return ReadBody(lx_->View()).html.contains(QStringLiteral("<b>%1</b>").arg(headword));
  }
  QString PicturePath(const QString& name) const { return files_.filePath(name); }
  QString PictureUrl(const QString& name) const {
    return QUrl::fromLocalFile(PicturePath(name)).toString();
  }

  Listener listener_;
  QTemporaryDir files_;
  std::unique_ptr<DataFolder> data_;
  std::unique_ptr<Lexara> lx_;
  QUrl own_page_;
  QList<QUrl> opened_;
};

// --- the markup of each case -------------------------------------------------------------

namespace {

struct MarkupCase {
  const char* headword;  // letters only, a word of its own in the dictionary
  const char* markup;    // "%1" stands for the listener's base URL + "/"
};

const MarkupCase kMarkup[] = {
    {"refresh", "<meta http-equiv=\"refresh\" content=\"0;url=%1refresh\">"},
    {"image", "<img src=\"%1img\" width=10 height=10>"},
    {"srcset", "<img srcset=\"%1srcset 1x\" width=10 height=10>"},
    {"picture", "<picture><source srcset=\"%1picture\"><img width=10 height=10></picture>"},
    {"frame", "<iframe src=\"%1iframe\" width=20 height=20></iframe>"},
    {"stylesheet", "<link rel=\"stylesheet\" href=\"%1css\">"},
    {"background", "<div style=\"background:url(%1background);width:10px;height:10px\"></div>"},
    {"styleimport",
     "<style>@import url(%1import); @font-face { font-family: remote; src: url(%1font) }"
     " .remote { font-family: remote }</style><span class=\"remote\">font</span>"},
    {"video", "<video src=\"%1video\" poster=\"%1poster\" preload=\"auto\"></video>"},
    {"videosource",
     "<video preload=\"auto\"><source src=\"%1source\"><track src=\"%1track\" default></video>"},
    {"audio", "<audio src=\"%1audio\" preload=\"auto\" controls></audio>"},
    {"embed", "<embed src=\"%1embed\" type=\"application/x-shockwave-flash\" width=10 height=10>"},
    {"object", "<object data=\"%1object\" width=10 height=10></object>"},
    {"svgimage",
     "<svg width=\"10\" height=\"10\"><image href=\"%1svg\" width=\"10\" height=\"10\"/></svg>"},
    {"tablebackground", "<table background=\"%1table\"><tr><td>cell</td></tr></table>"},
    {"inputimage", "<input type=\"image\" src=\"%1input\" width=10 height=10>"},
    {"prefetch",
     "<link rel=\"prefetch\" href=\"%1prefetch\"><link rel=\"preload\" as=\"image\" "
     "href=\"%1preload\">"
     "<link rel=\"dns-prefetch\" href=\"%1\"><link rel=\"preconnect\" href=\"%1\">"},
    {"icon", "<link rel=\"icon\" href=\"%1icon\"><link rel=\"apple-touch-icon\" href=\"%1touch\">"},
};

// The links of the entry "links", one per case of the links test.
struct LinkCase {
  const char* name;
  const char* markup;  // an element with id "t"; "%1" as above
  enum { kNothing, kOpened, kLookedUp } outcome;
  const char* expected;  // the URL opened, or the word looked up and its entry
};

const LinkCase kLinks[] = {
    {"http", "<a id=t href=\"%1click\">http</a>", LinkCase::kOpened, "%1click"},
    {"https", "<a id=t href=\"https://example.invalid/page\">https</a>", LinkCase::kOpened,
     "https://example.invalid/page"},
    {"mailto", "<a id=t href=\"mailto:someone@example.invalid\">mail</a>", LinkCase::kOpened,
     "mailto:someone@example.invalid"},
    {"new window", "<a id=t target=\"_blank\" href=\"%1blank\">blank</a>", LinkCase::kOpened,
     "%1blank"},
    {"fragment", "<a id=t href=\"#cat\">cat</a>", LinkCase::kLookedUp, "cat"},
    {"bare word", "<a id=t href=\"dog\">dog</a>", LinkCase::kLookedUp, "dog"},
    {"inflected word", "<a id=t href=\"#cats\">cats</a>", LinkCase::kLookedUp, "cat"},
    {"unknown word", "<a id=t href=\"#nosuchword\">none</a>", LinkCase::kNothing, ""},
    {"ping", "<a id=t href=\"#nosuchword\" ping=\"%1ping\">ping</a>", LinkCase::kNothing, ""},
    {"file", "<a id=t href=\"file:///etc/hostname\">file</a>", LinkCase::kNothing, ""},
    {"javascript", "<a id=t href=\"javascript:void(0)\">js</a>", LinkCase::kNothing, ""},
    {"data", "<a id=t href=\"data:text/html,&lt;b&gt;x&lt;/b&gt;\">data</a>", LinkCase::kNothing,
     ""},
    {"ftp", "<a id=t href=\"ftp://127.0.0.1:%2/x\">ftp</a>", LinkCase::kNothing, ""},
    {"unknown scheme", "<a id=t href=\"foo:bar\">foo</a>", LinkCase::kNothing, ""},
    // The window's own links (the offer of installed dictionaries) carry a
    // key that entries cannot know.
    {"the window's command, a guessed key",
     "<a id=t href=\"lexara://command/new?key=guessed\">new</a>", LinkCase::kNothing, ""},
    {"the window's command, no key", "<a id=t href=\"lexara://command/import/0\">import</a>",
     LinkCase::kNothing, ""},
    {"form", "<form action=\"%1form\"><input id=t type=\"submit\" value=\"go\"></form>",
     LinkCase::kNothing, ""},
    {"area",
     "<img usemap=\"#m\" width=40 height=20 src=\"data:image/gif;base64,"
     "R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==\">"
     "<map name=\"m\"><area id=t shape=\"rect\" coords=\"0,0,40,20\" href=\"%1area\"></map>",
     LinkCase::kOpened, "%1area"},
};

QString LinkHeadword(int i) { return QStringLiteral("link") + QChar(u'a' + i); }

}  // namespace

void ContainmentTest::initTestCase() {
  QVERIFY(listener_.Start());
  QVERIFY(files_.isValid());
  for (const char* s : kOpenedSchemes)
    QDesktopServices::setUrlHandler(QString::fromLatin1(s), this, "OpenUrl");

  // Local files: pictures by name and content, a picture under another
  // name, a text file under a picture's name, and a style sheet.
  QImage picture(16, 12, QImage::Format_RGB32);
  picture.fill(Qt::red);
  QVERIFY(picture.save(PicturePath(QStringLiteral("red.png"))));
  QVERIFY(picture.save(PicturePath(QStringLiteral("red.bmp"))));
  QVERIFY(picture.save(PicturePath(QStringLiteral("picture.txt")), "PNG"));
  QVERIFY(QFile::link(PicturePath(QStringLiteral("picture.txt")),
                      PicturePath(QStringLiteral("link.png"))));
  const auto write = [this](const QString& name, const QByteArray& bytes) {
    QFile f(PicturePath(name));
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
  };
  QVERIFY(write(QStringLiteral("red.svg"),
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"14\" height=\"9\">"
                "<rect width=\"14\" height=\"9\" fill=\"red\"/></svg>"));
  QVERIFY(write(QStringLiteral("notes.png"), "not a picture at all, only some words\n"));
  QVERIFY(write(QStringLiteral("style.css"), "#probe { width: 77px }\n"));

  QStringList entries = {
      QStringLiteral("cat@<b>cat</b> a small animal"),
      QStringLiteral("dog@<b>dog</b> a larger animal"),
      QStringLiteral("pictures@<b>pictures</b> "
                     "<img id=png src=\"%1\"><img id=bmp src=\"%2\"><img id=svg src=\"%3\">"
                     "<img id=txt src=\"%4\"><img id=lnk src=\"%5\"><img id=notes src=\"%6\">"
                     "<link rel=\"stylesheet\" href=\"%7\"><div id=probe>probe</div>")
          .arg(PictureUrl(QStringLiteral("red.png")), PictureUrl(QStringLiteral("red.bmp")),
               PictureUrl(QStringLiteral("red.svg")), PictureUrl(QStringLiteral("picture.txt")),
               PictureUrl(QStringLiteral("link.png")), PictureUrl(QStringLiteral("notes.png")),
               PictureUrl(QStringLiteral("style.css"))),
  };
  for (const MarkupCase& c : kMarkup)
    entries << QStringLiteral("%1@<b>%1</b> ").arg(QString::fromLatin1(c.headword)) +
                   listener_.Fill(c.markup);
  for (int i = 0; i < int(std::size(kLinks)); ++i)
    entries << QStringLiteral("%1@<b>%1</b> <p>").arg(LinkHeadword(i)) +
                   listener_.Fill(kLinks[i].markup) + QStringLiteral("</p>");
  std::sort(entries.begin(), entries.end());

  data_ = std::make_unique<DataFolder>();
  QVERIFY(data_->ok());
  data_->SetEntries(entries);
  lx_ = std::make_unique<Lexara>(*data_);
  QVERIFY(lx_->Start());
  QVERIFY(Show(QStringLiteral("cat")));
  own_page_ = lx_->View()->url();
  QVERIFY2(!own_page_.isEmpty() && own_page_.scheme() != u"http", qPrintable(own_page_.toString()));
}

void ContainmentTest::cleanupTestCase() {
  // Whatever the cases started has had time to arrive.
  QTest::qWait(300);
  QVERIFY2(listener_.connections == 0, qPrintable(listener_.Report()));
  for (const char* s : kOpenedSchemes) QDesktopServices::unsetUrlHandler(QString::fromLatin1(s));
  if (lx_) lx_->CloseConfirmed();
  lx_.reset();
}

bool ContainmentTest::Show(const QString& headword) {
  QSignalSpy rendered(lx_->View(), &CLexaraViewWeb::Rendered);
  lx_->MainEdit()->setText(headword);
  return rendered.wait(5000) && Shows(headword);
}

bool ContainmentTest::Click(const QString& selector) {
  const QVariantList centre =
      Eval(lx_->View()->page(),
           QStringLiteral("(function(){var e=document.querySelector(%1); if(!e) return null;"
                          "e.scrollIntoView({block:'center'}); var r=e.getBoundingClientRect();"
                          "return [r.left + r.width/2, r.top + r.height/2];})()")
               .arg(u'"' + selector + u'"'))
          .toList();
  if (centre.size() != 2) return false;
  QWidget* target = lx_->View()->focusProxy() ? lx_->View()->focusProxy() : lx_->View();
  QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(centre[0].toInt(), centre[1].toInt()));
  return true;
}

// --- showing markup ------------------------------------------------------------------------

void ContainmentTest::markupLoadsNothing_data() {
  QTest::addColumn<QString>("headword");
  for (const MarkupCase& c : kMarkup) QTest::newRow(c.headword) << QString::fromLatin1(c.headword);
}

void ContainmentTest::markupLoadsNothing() {
  QFETCH(QString, headword);
  const int before = listener_.connections;
  QVERIFY(Show(headword));
  QTRY_VERIFY_WITH_TIMEOUT(
      Eval(lx_->View()->page(), QString::fromLatin1(kAllPicturesSettled)).toBool(), 3000);
  // The requests of the markup start while it is laid out; a short wait
  // lets a connection arrive (the test's end waits again for late ones).
  QTest::qWait(100);
  QVERIFY2(listener_.connections == before, qPrintable(listener_.Report(before)));
  // Still the program's own page, which the next case's entry goes into.
  QCOMPARE(lx_->View()->url(), own_page_);
  QVERIFY(Shows(headword));
}

// --- clicking links ------------------------------------------------------------------------

void ContainmentTest::links_data() {
  QTest::addColumn<int>("index");
  for (int i = 0; i < int(std::size(kLinks)); ++i) QTest::newRow(kLinks[i].name) << i;
}

void ContainmentTest::links() {
  QFETCH(int, index);
  const LinkCase& c = kLinks[index];
  const QString headword = LinkHeadword(index);
  const QString expected = listener_.Fill(c.expected);
  const int before = listener_.connections;
  // A word link twice: a second click on the same link looks it up again.
  for (int round = 0; round < (c.outcome == LinkCase::kLookedUp ? 2 : 1); ++round) {
    opened_.clear();
    QVERIFY(Show(headword));
    QVERIFY(Click(QStringLiteral("#t")));
    switch (c.outcome) {
      case LinkCase::kOpened:
        QTRY_COMPARE_WITH_TIMEOUT(opened_.size(), 1, 3000);
        QCOMPARE(opened_.first(), QUrl(expected));
        QTest::qWait(50);  // opened once, not twice
        QCOMPARE(opened_.size(), 1);
        QCOMPARE(lx_->MainEdit()->text(), headword);
        QVERIFY(Shows(headword));
        break;
      case LinkCase::kLookedUp:
        QTRY_VERIFY_WITH_TIMEOUT(Shows(expected), 3000);
        QCOMPARE(lx_->MainEdit()->text(), expected);
        QCOMPARE(lx_->SelectedText(), expected);
        QVERIFY(opened_.isEmpty());
        break;
      case LinkCase::kNothing:
        QTest::qWait(150);
        QVERIFY2(opened_.isEmpty(), qPrintable(opened_.value(0).toString()));
        QCOMPARE(lx_->MainEdit()->text(), headword);
        QVERIFY(Shows(headword));
        break;
    }
    QCOMPARE(lx_->View()->url().adjusted(QUrl::RemoveFragment), own_page_);
    QVERIFY2(listener_.connections == before, qPrintable(listener_.Report(before)));
  }
}

// --- local files ---------------------------------------------------------------------------

void ContainmentTest::localPictures() {
  QVERIFY(Show(QStringLiteral("pictures")));
  QWebEnginePage* page = lx_->View()->page();
  QTRY_VERIFY_WITH_TIMEOUT(Eval(page, QString::fromLatin1(kAllPicturesSettled)).toBool(), 3000);
  const QVariantMap sizes =
      Eval(page,
           QStringLiteral("(function(){var r={};"
                          "['png','bmp','svg','txt','lnk','notes'].forEach(function(id){"
                          "r[id]=document.getElementById(id).naturalWidth;});"
                          "r.probe=document.getElementById('probe').offsetWidth; return r;})()"))
          .toMap();
  // Pictures by name and content are shown.
  QCOMPARE(sizes.value(QStringLiteral("png")).toInt(), 16);
  QCOMPARE(sizes.value(QStringLiteral("bmp")).toInt(), 16);
  QCOMPARE(sizes.value(QStringLiteral("svg")).toInt(), 14);
  // A picture under another name, even through a link named like a picture,
  // is not; nor is a style sheet applied.
  QCOMPARE(sizes.value(QStringLiteral("txt")).toInt(), 0);
  QCOMPARE(sizes.value(QStringLiteral("lnk")).toInt(), 0);
  QCOMPARE(sizes.value(QStringLiteral("notes")).toInt(), 0);
  QVERIFY(sizes.contains(QStringLiteral("probe")));
  QVERIFY(sizes.value(QStringLiteral("probe")).toInt() != 77);
  QCOMPARE(lx_->View()->url(), own_page_);
}

void ContainmentTest::editorLoadsOnlyLocalPictures() {
  QWidget host;
  host.resize(400, 300);
  auto* view = new CLexaraViewEditor(&lx_->app(), &host);
  view->resize(400, 300);
  host.show();
  view->InitialUpdate();
  QTRY_VERIFY_WITH_TIMEOUT(view->IsReady(), 10000);
  const QUrl page_url = view->url();
  const int before = listener_.connections;
  view->RenderEditorEntry(
      QStringLiteral(
          "<img id=png src=\"%1\"><img id=remote src=\"%2\">"
          "<iframe src=\"%3\"></iframe><meta http-equiv=\"refresh\" content=\"0;url=%4\">")
          .arg(PictureUrl(QStringLiteral("red.png")), listener_.Url(QStringLiteral("editor-img")),
               listener_.Url(QStringLiteral("editor-frame")),
               listener_.Url(QStringLiteral("editor-refresh")))
          .toStdU16String());
  QTRY_COMPARE_WITH_TIMEOUT(
      Eval(view->page(), QStringLiteral("(function(){var p=document.getElementById('png');"
                                        "return p && p.complete ? p.naturalWidth : -1;})()"))
          .toInt(),
      16, 3000);
  QTRY_VERIFY_WITH_TIMEOUT(Eval(view->page(), QString::fromLatin1(kAllPicturesSettled)).toBool(),
                           3000);
  QTest::qWait(150);
  QVERIFY2(listener_.connections == before, qPrintable(listener_.Report(before)));
  QCOMPARE(view->url(), page_url);
}

}  // namespace lexara::test

LEXARA_UI_TEST_MAIN(lexara::test::ContainmentTest)

#include "containment_test.moc"
