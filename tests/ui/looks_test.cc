// How the window looks on a desktop that has none of the faces the font
// records name and perhaps no icon theme: the faces drawn in the desktop's
// sans family (the lists and the entry display), the records and the
// configuration file keeping them; the toolbars' icons by their freedesktop
// names, from the desktop's theme or the bundled one.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QIcon>
#include <QImage>
#include <QMenuBar>
#include <QScopeGuard>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <memory>
#include <optional>

#include "editor/add_edit_dialog.h"
#include "editor/editor_ids.h"
#include "editor/editor_view.h"
#include "editor/format_bar.h"
#include "res/ids.h"
#include "tests/ui/ui_support.h"
#include "ui/font_map.h"
#include "ui/icons.h"
#include "ui/input_pane.h"
#include "ui/main_frame.h"
#include "ui/toolbar_ex.h"
#include "ui/web_view.h"

namespace lexara::test {
namespace {

namespace e = editor_ids;

QVariant Eval(QWebEngineView* view, const QString& js) {
  auto result = std::make_shared<std::optional<QVariant>>();
  view->page()->runJavaScript(js, QWebEngineScript::ApplicationWorld,
                              [result](const QVariant& v) { *result = v; });
  (void)QTest::qWaitFor([result] { return result->has_value(); }, 5000);
  return result->value_or(QVariant());
}

// The width of the entry as the page draws it, and of the same entry in the
// desktop's sans family and in the engine's serif family, each on one line:
// [entry, sans, serif]; empty without a font element.
QVariantList EntryWidths(QWebEngineView* view) {
  return Eval(view, QStringLiteral(R"((function(sans) {
      var f = document.body.querySelector('font[face]');
      if (!f || !f.textContent) return [];
      function width(el) {
        el.style.position = 'absolute';
        el.style.whiteSpace = 'nowrap';
        document.body.appendChild(el);
        var w = el.getBoundingClientRect().width;
        el.remove();
        return w;
      }
      function inFamily(family) {
        var c = f.cloneNode(true);
        c.style.fontFamily = family;
        return width(c);
      }
      return [width(f.cloneNode(true)), inFamily('"' + sans + '"'), inFamily('serif')];
    })(%1))")
                        .arg(QStringLiteral("\"%1\"").arg(DesktopSansFamily())))
      .toList();
}

// The bundled picture of an icon name, as the toolbars draw it.
QImage Bundled(const QString& name) {
  return QIcon(QStringLiteral(":/icons/lexara/scalable/actions/%1.svg").arg(name))
      .pixmap(QSize(16, 16))
      .toImage();
}

bool HasInk(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) != 0) return true;
  return false;
}

struct IconName {
  int id;
  const char* name;
};

const IconName kMainIcons[] = {
    {ids::kFileOpen, "document-open"},        {ids::kFileSave, "document-save"},
    {ids::kEditPaste, "edit-paste"},          {ids::kEditCopy, "edit-copy"},
    {ids::kEditCurrentWord, "document-edit"}, {ids::kAddNewWord, "list-add"},
    {ids::kDeleteCurrentWord, "edit-delete"}, {ids::kHistoryBack, "go-previous"},
    {ids::kHistoryForward, "go-next"},
};

const IconName kFormatIcons[] = {
    {e::kSelectFormat, "format-paragraph"},
    {e::kBold, "format-text-bold"},
    {e::kItalic, "format-text-italic"},
    {e::kUnderline, "format-text-underline"},
    {e::kTextColor, "format-text-color"},
    {e::kNumberedList, "format-list-ordered"},
    {e::kBulletedList, "format-list-unordered"},
    {e::kOutdent, "format-indent-less"},
    {e::kIndent, "format-indent-more"},
    {e::kJustifyLeft, "format-justify-left"},
    {e::kJustifyCenter, "format-justify-center"},
    {e::kJustifyRight, "format-justify-right"},
    {e::kInsertImage, "insert-image"},
    {e::kPositionAbsolute, "format-position-absolute"},
    {e::kPositionStatic, "format-position-static"},
    {e::kHyperlink, "insert-link"},
};

}  // namespace

class LooksTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // What the program does at start.
    InstallFontSubstitutions();
    InstallIconTheme();
    theme_ = QIcon::themeName();
  }

  void cleanup() { QIcon::setThemeName(theme_); }

  // --- fonts -------------------------------------------------------------------------------

  void plainFamilies_data() {
    QTest::addColumn<QStringList>("families");  // as the toolkit lists them
    QTest::addColumn<QStringList>("plain");
    QTest::newRow("makers' tags") << QStringList{"C059 [urw]", "C059 [UKWN]", "Noto Sans"}
                                  << QStringList{"C059", "Noto Sans"};
    QTest::newRow("a tag and the plain name")
        << QStringList{"Nimbus Sans [urw]", "Nimbus Sans", "DejaVu Sans Condensed"}
        << QStringList{"DejaVu Sans Condensed", "Nimbus Sans"};
    QTest::newRow("case, sorting") << QStringList{"zeta", "Alpha", "ALPHA [x]", "beta"}
                                   << QStringList{"Alpha", "beta", "zeta"};
    QTest::newRow("brackets that are no tag") << QStringList{"Odd [name", "[x]", "Tagged [a] [b]"}
                                              << QStringList{"[x]", "Odd [name", "Tagged [a]"};
    QTest::newRow("generic families")
        << QStringList{"Serif", "Sans Serif", "Monospace", "sans-serif", "Serif Pro"}
        << QStringList{"Serif Pro"};
    QTest::newRow("nothing") << QStringList{} << QStringList{};
  }
  void plainFamilies() {
    QFETCH(QStringList, families);
    QFETCH(QStringList, plain);
    QCOMPARE(PlainFontFamilies(families), plain);
  }

  // The toolkit's fonts of the default faces are the desktop's sans family;
  // the records, and so "Lexara.cfg", keep the faces.
  void defaultFacesDrawInSans() {
    const QString sans = DesktopSansFamily();
    QVERIFY(!sans.isEmpty());
    for (const QString& face : DefaultFontFaces()) {
      if (QFontDatabase::hasFamily(face)) continue;  // a desktop that has it keeps it
      // The toolkit keeps the names of substitutions in small letters.
      QCOMPARE(QFont::substitutes(face).size(), 1);
      QCOMPARE(QFont::substitutes(face).first().toCaseFolded(), sans.toCaseFolded());
      const QFont font = FontFromRecord(FontRecord::Make(15, 400, face.toStdU16String()));
      QCOMPARE(font.family(), face);
      QCOMPARE(QFontInfo(font).family(), sans);
    }
    // Installed twice, the substitutions stay the same.
    InstallFontSubstitutions();
    QCOMPARE(QFont::substitutes(QStringLiteral("Arial Unicode")).size(), 1);
  }

  // The display shows an entry of the default face "Arial Unicode" in the
  // desktop's sans family, not in the engine's serif default; the word
  // list draws in it too; closing writes the faces back unchanged.
  void entryDisplayFallsBackToSans() {
    DataFolder data;
    QVERIFY(data.ok());
    // The fonts of a default record.
    data.EditConfig([](AppConfig& cfg) {
      cfg.CurrentDict().m_lfInput.SetFaceName(u"Arial Unicode");
      cfg.CurrentDict().m_lfOutput.SetFaceName(u"Arial Unicode");
    });
    QCOMPARE(data.Config().CurrentDict().m_lfOutput.FaceName(), u"Arial Unicode");
    auto lx = std::make_unique<Lexara>(data);
    QVERIFY(lx->Start());
    QVERIFY(lx->WaitReady());
    lx->MainEdit()->setText(QStringLiteral("apple"));
    QTRY_VERIFY(ReadBody(lx->View()).text.contains(QStringLiteral("apple")));
    const Body body = ReadBody(lx->View());
    QVERIFY2(body.html.startsWith(QStringLiteral("<font size=")) &&
                 body.html.contains(QStringLiteral("face=\"Arial Unicode\"")),
             qPrintable(body.html));
    const QVariantList w = EntryWidths(lx->View());
    QCOMPARE(w.size(), 3);
    // The two families tell apart on this text, so the check means something.
    QVERIFY2(qAbs(w[1].toDouble() - w[2].toDouble()) > 1, qPrintable(body.text));
    QVERIFY2(qAbs(w[0].toDouble() - w[1].toDouble()) < 0.5,
             qPrintable(QStringLiteral("entry %1, sans %2, serif %3")
                            .arg(w[0].toDouble())
                            .arg(w[1].toDouble())
                            .arg(w[2].toDouble())));
    // The page's style sheet, not the body, says so.
    QCOMPARE(Eval(lx->View(), QStringLiteral("!!document.head.querySelector('style')")).toBool(),
             true);
    QVERIFY(!body.html.contains(QStringLiteral("<style")));

    QCOMPARE(lx->List()->font().family(), QStringLiteral("Arial Unicode"));
    QCOMPARE(QFontInfo(lx->List()->font()).family(), DesktopSansFamily());
    lx->CloseConfirmed();
    lx.reset();
    const AppConfig cfg = data.Config();
    QCOMPARE(cfg.CurrentDict().m_lfInput.FaceName(), u"Arial Unicode");
    QCOMPARE(cfg.CurrentDict().m_lfOutput.FaceName(), u"Arial Unicode");
  }

  // --- icons ---------------------------------------------------------------------------------

  // Every button of both toolbars has the icon of its freedesktop name: the
  // desktop's where its theme has one, the bundled one where the theme is
  // missing altogether or there is none.
  void toolbarIcons_data() {
    QTest::addColumn<QString>("theme");  // empty: as the platform leaves it
    QTest::newRow("the platform's") << QString();
    QTest::newRow("a theme that does not exist") << QStringLiteral("no-such-icon-theme");
    QTest::newRow("hicolor, which has no toolbar icons") << QStringLiteral("hicolor");
    QTest::newRow("Adwaita") << QStringLiteral("Adwaita");
  }
  void toolbarIcons() {
    QFETCH(QString, theme);
    if (theme == QStringLiteral("Adwaita")) {
      bool installed = false;
      for (const QString& dir : QIcon::themeSearchPaths())
        installed = installed || QFile::exists(dir + QStringLiteral("/Adwaita/index.theme"));
      if (!installed) QSKIP("the Adwaita icon theme is not installed");
    }
    DataFolder data;
    QVERIFY(data.ok());
    Lexara lx(data);
    QVERIFY(lx.Start());
    CToolBarEx format;
    QVERIFY(format.LoadButtons(FormatBarResource()));
    if (!theme.isEmpty()) QIcon::setThemeName(theme);
    const bool bundled_only =
        theme.startsWith(QStringLiteral("no-such")) || theme == QStringLiteral("hicolor");

    auto check = [bundled_only](const QIcon& icon, const QString& name) {
      if (icon.name() != name) return QStringLiteral("named %1").arg(icon.name());
      if (icon.isNull()) return QStringLiteral("null");
      const QImage image = icon.pixmap(QSize(16, 16)).toImage();
      if (!HasInk(image)) return QStringLiteral("blank");
      if (bundled_only && image != Bundled(name)) return QStringLiteral("not the bundled one");
      return QString();
    };
    QStringList faults;
    QList<QAction*> main_buttons;
    for (QAction* a : lx.Frame()->MainToolBar()->actions())
      if (!a->isSeparator()) main_buttons << a;
    QCOMPARE(main_buttons.size(), int(std::size(kMainIcons)));
    for (const IconName& want : kMainIcons) {
      QAction* a = lx.Action(want.id);
      QVERIFY(main_buttons.contains(a));
      auto* button = qobject_cast<QToolButton*>(lx.Frame()->MainToolBar()->widgetForAction(a));
      QVERIFY(button);
      const QString fault = check(button->icon(), QString::fromLatin1(want.name));
      if (!fault.isEmpty()) faults << QStringLiteral("%1: %2").arg(want.name, fault);
    }
    int format_buttons = 0;
    for (int i = 0; i < format.ItemCount(); ++i) {
      const int id = format.ItemId(i);
      if (id == 0 || id == e::kFontName || id == e::kFontSize) continue;
      ++format_buttons;
      const IconName* want = nullptr;
      for (const IconName& n : kFormatIcons)
        if (n.id == id) want = &n;
      QVERIFY2(want, qPrintable(QString::number(id)));
      const QString fault = check(format.ItemAction(i)->icon(), QString::fromLatin1(want->name));
      if (!fault.isEmpty()) faults << QStringLiteral("%1: %2").arg(want->name, fault);
    }
    QCOMPARE(format_buttons, int(std::size(kFormatIcons)));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    // A theme of the desktop goes first where it has the icon.
    if (theme == QStringLiteral("Adwaita") &&
        QIcon::fromTheme(QStringLiteral("document-open")).pixmap(QSize(16, 16)).toImage() ==
            Bundled(QStringLiteral("document-open")))
      QFAIL("the bundled icon stands in for the theme's");
  }

  // --- a dark desktop ------------------------------------------------------------------------

  // Under a dark palette the menu bar keeps its light blue with dark text;
  // the entry display and the editor show the page in the palette's base
  // and text colours, and an entry's own colour stays its own.
  void darkPalette() {
    const QPalette light = QApplication::palette();
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(32, 32, 32));
    dark.setColor(QPalette::WindowText, QColor(224, 224, 224));
    dark.setColor(QPalette::Button, QColor(48, 48, 48));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(24, 24, 24));
    dark.setColor(QPalette::Text, QColor(221, 221, 221));
    dark.setColor(QPalette::Link, QColor(128, 176, 255));
    QApplication::setPalette(dark);
    const auto restore = qScopeGuard([&light] { QApplication::setPalette(light); });

    DataFolder data;
    QVERIFY(data.ok());
    data.SetEntries({QStringLiteral("apple@apple plain"),
                     QStringLiteral("red@<font color=\"#ff0000\">red</font> coloured")});
    auto lx = std::make_unique<Lexara>(data);
    QVERIFY(lx->Start());
    QVERIFY(lx->WaitReady());

    // The bar's item texts are drawn dark on the light blue.
    QMenuBar* bar = lx->Frame()->menuBar();
    QVERIFY(QTest::qWaitForWindowExposed(lx->Frame()));
    const QRect file = bar->actionGeometry(bar->actions().value(0));
    QVERIFY(!file.isEmpty());
    const QImage items = bar->grab(file).toImage();
    int darkest = 255;
    for (int y = 0; y < items.height(); ++y)
      for (int x = 0; x < items.width(); ++x)
        darkest = qMin(darkest, QColor(items.pixel(x, y)).lightness());
    QVERIFY2(darkest < 80, qPrintable(QString::number(darkest)));

    // The bundled pictures of the format bar are drawn in the button text
    // colour (hicolor has none of its own).
    QIcon::setThemeName(QStringLiteral("hicolor"));
    CToolBarEx format;
    QVERIFY(format.LoadButtons(FormatBarResource()));
    QIcon bold;
    for (int i = 0; i < format.ItemCount(); ++i)
      if (format.ItemId(i) == e::kBold) bold = format.ItemAction(i)->icon();
    const QImage glyph =
        bold.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
    int inked = 0, off = 0;
    for (int y = 0; y < glyph.height(); ++y)
      for (int x = 0; x < glyph.width(); ++x) {
        const QRgb c = glyph.pixel(x, y);
        if (qAlpha(c) < 128) continue;
        ++inked;
        // The pixmap keeps its colours premultiplied: edges may round.
        const QRgb want = dark.color(QPalette::ButtonText).rgb();
        if (qAbs(qRed(c) - qRed(want)) > 3 || qAbs(qGreen(c) - qGreen(want)) > 3 ||
            qAbs(qBlue(c) - qBlue(want)) > 3)
          ++off;
      }
    QVERIFY(inked > 0);
    QCOMPARE(off, 0);

    const QString colours = QStringLiteral(
        "(function(){var b=getComputedStyle(document.body);"
        "var f=document.querySelector('font[color]');"
        "return [b.color, b.backgroundColor, f ? getComputedStyle(f).color : ''];})()");
    lx->MainEdit()->setText(QStringLiteral("red"));
    QTRY_VERIFY(ReadBody(lx->View()).text.contains(QStringLiteral("coloured")));
    const QStringList shown = Eval(lx->View(), colours).toStringList();
    QCOMPARE(shown, (QStringList{"rgb(221, 221, 221)", "rgb(24, 24, 24)", "rgb(255, 0, 0)"}));

    QStringList edited;
    auto reached = std::make_shared<bool>(false);
    OnModal<CDialogAddEditWord>(
        [&](CDialogAddEditWord* dlg) {
          if (QTest::qWaitFor([dlg] { return dlg->Editor()->IsReady(); }, 15000))
            edited = Eval(dlg->Editor(), colours).toStringList();
          dlg->done(QDialog::Rejected);
        },
        reached);
    lx->Frame()->UpdateCommandUI();
    lx->Action(ids::kEditCurrentWord)->trigger();
    QVERIFY(*reached);
    QCOMPARE(edited, (QStringList{"rgb(221, 221, 221)", "rgb(24, 24, 24)", "rgb(255, 0, 0)"}));
    lx->CloseConfirmed();
  }

  // Under a light palette the page keeps the engine's own colours.
  void lightPaletteKeepsThePage() {
    QPalette light;
    light.setColor(QPalette::Window, QColor(239, 239, 239));
    light.setColor(QPalette::WindowText, Qt::black);
    QVERIFY(PagePaletteScript(light).isEmpty());
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    QVERIFY(!PagePaletteScript(dark).isEmpty());
  }

 private:
  QString theme_;
};

}  // namespace lexara::test

LEXARA_UI_TEST_MAIN(lexara::test::LooksTest)

#include "looks_test.moc"
