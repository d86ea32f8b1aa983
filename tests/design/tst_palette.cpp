/*
 * Runs the accent arithmetic, the colour tokens, the stored appearance and the symbols through Qt
 * Test, where a slot ending in _data supplies the rows for the slot it is named after. A colour
 * number becomes an AccentPalette, Appearance chooses and stores it, and Theme hands it to
 * widgets. Theme::instance() is one object for the whole run and keeps what the previous test set,
 * so tests that need a certain scheme or palette set it first. Tests of stored values each work on
 * a file of their own in one temporary directory.
 */
#include "accentpalette.h"
#include "appearance.h"
#include "jsonsettings.h"
#include "emberbutton.h"
#include "symbols.h"
#include "pagebackground.h"
#include "theme.h"

#include <QApplication>
#include <QColor>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>
#include <QSignalSpy>
#include <QTest>

namespace {
// Counts the application's palette changes, which a re-read of the scheme makes.
struct PaletteChanges : QObject {
    int count = 0;
    // A filter on qApp sees the events of the application's other objects too, which is why
    // eventFilter checks who is being watched. QObject's destructor takes the filter off again, so
    // a counter on the stack is enough.
    PaletteChanges() { qApp->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
            ++count;
        // False lets the event go on to its receiver; the filter counts and swallows nothing.
        return false;
    }
};
} // namespace

// The colour tokens, the palette arithmetic, the appearance setting and its
// stored form.
class TestPalette : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Qt Test runs all slots and rows on one object, so this number keeps rising and no file name
    // comes up twice.
    int m_files = 0;

    // The number is raised before it is used, so the first file is s1.json and each call starts
    // with no stored keys. The caller owns the result and declares it before the Appearance built
    // on it, so that it is destroyed after it.
    std::unique_ptr<QSettings> freshSettings()
    {
        return std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("s%1.json").arg(++m_files)),
                                           JsonSettings::format());
    }

private slots:
    void channelArithmetic_data()
    {
        QTest::addColumn<bool>("lighten");
        QTest::addColumn<quint32>("hex");
        QTest::addColumn<double>("amount");
        QTest::addColumn<quint32>("expected");
        // 255 * 0.5 is 127.5, which must become 128 (0x80); cutting off the fraction would give
        // 0x7F.
        QTest::newRow("white darkened half rounds up") << false << 0xFFFFFFu << 0.5 << 0x808080u;
        // Lightening moves a channel towards 255 by the amount: 0 + 255 * 0.42 is 107.1, so 107,
        // which is 0x6B.
        QTest::newRow("black lightened 0.42") << true << 0x000000u << 0.42 << 0x6B6B6Bu;
        QTest::newRow("darkened by 0 unchanged") << false << 0x4E9FB5u << 0.0 << 0x4E9FB5u;
        QTest::newRow("lightened by 0 unchanged") << true << 0xC0562Fu << 0.0 << 0xC0562Fu;
        QTest::newRow("darkened by 1 is black") << false << 0xC0562Fu << 1.0 << 0x000000u;
        QTest::newRow("lightened by 1 is white") << true << 0x123456u << 1.0 << 0xFFFFFFu;
        // The resulting channel is what gets clamped, not the amount: 128 * (1 + 1) is 256, held
        // at 255. An amount clamped to 0 would leave 0x808080 instead.
        QTest::newRow("amount out of range clamps") << false << 0x808080u << -1.0 << 0xFFFFFFu;
        QTest::newRow("top byte dropped") << false << 0xFF123456u << 0.0 << 0x123456u;
    }
    void channelArithmetic()
    {
        QFETCH(bool, lighten);
        QFETCH(quint32, hex);
        QFETCH(double, amount);
        QFETCH(quint32, expected);
        const quint32 got = lighten ? AccentPalette::lightened(hex, amount) : AccentPalette::darkened(hex, amount);
        // Compared as base 16 text, so that a failure prints the colours in the form the rows use.
        QCOMPARE(QString::number(got, 16), QString::number(expected, 16));
    }

    // The rows fit one rule: the light base is the colour darkened by 0.28, the lit colour is
    // lightened by 0.42 on dark and darkened by 0.5 on light. For champagne's red, 0xD4 or 212:
    // 212 * 0.72 is 152.64, so 0x99; 212 + 43 * 0.42 is 230.06, so 0xE6; 212 * 0.5 is 106, so
    // 0x6A.
    void paletteFromHex_data()
    {
        QTest::addColumn<quint32>("hex");
        QTest::addColumn<quint32>("baseLight");
        QTest::addColumn<quint32>("litDark");
        QTest::addColumn<quint32>("litLight");
        QTest::newRow("champagne") << 0xD4BA92u << 0x998669u << 0xE6D7C0u << 0x6A5D49u;
        QTest::newRow("tide") << 0x4E9FB5u << 0x387282u << 0x98C7D4u << 0x27505Bu;
        QTest::newRow("rust") << 0xC0562Fu << 0x8A3E22u << 0xDA9D86u << 0x602B18u;
        QTest::newRow("white") << 0xFFFFFFu << 0xB8B8B8u << 0xFFFFFFu << 0x808080u;
        // Darkening cannot move black, so the lit colour on dark is the only one that differs from
        // it.
        QTest::newRow("black") << 0x000000u << 0x000000u << 0x6B6B6Bu << 0x000000u;
    }
    void paletteFromHex()
    {
        QFETCH(quint32, hex);
        QFETCH(quint32, baseLight);
        QFETCH(quint32, litDark);
        QFETCH(quint32, litLight);
        const AccentPalette p = AccentPalette::fromHex(hex);
        QCOMPARE(p.base.darkRgb(), hex);
        QCOMPARE(p.base.lightRgb(), baseLight);
        QCOMPARE(p.lit.darkRgb(), litDark);
        QCOMPARE(p.lit.lightRgb(), litLight);
        // A set top byte must not matter, or the same colour with and without alpha would make two
        // unequal palettes.
        QCOMPARE(AccentPalette::fromHex(hex | 0xFF000000u), p);
    }

    // Ember comes from the Ink tokens, while 0xD4BA92 run through fromHex gives other colours. The
    // tests below expect Appearance to answer that accent with ember, so replacing the special
    // case with a plain fromHex call would change the default look.
    void emberIsNotTheDerivedPalette()
    {
        QCOMPARE(AccentPalette::ember().base, Ink::ember);
        QCOMPARE(AccentPalette::ember().lit, Ink::emberLit);
        QVERIFY(!(AccentPalette::ember() == AccentPalette::fromHex(0xD4BA92)));
    }

    // The page's faint glow fades through a few levels of each channel; each
    // row must still average the exact colour of its height (no steps of
    // whole levels that show as bands), and the glow ends at 340 pixels.
    void pageGlowHasNoBands_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << true;
        QTest::newRow("light") << false;
    }
    void pageGlowHasNoBands()
    {
        QFETCH(bool, dark);
        Theme::instance().setPreferredDark(dark);
        Theme::instance().setPalette(AccentPalette::ember());
        PageBackground page;
        // Taller than the glow's 340 pixels, so that there is bare paper to check below it.
        page.resize(256, 400);
        const QImage image = page.grab().toImage();
        const QColor paper = Ink::page.resolve(dark);
        const QColor base = Ink::ember.resolve(dark);
        for (int y = 0; y < 340; y += 3) {
            double sum = 0;
            for (int x = 0; x < image.width(); ++x)
                sum += image.pixelColor(x, y).red();
            // The glow's strength at the middle of the row: about 0.0549 at row 0, falling in a
            // straight line to about 0.00008 at row 339, the last one visited.
            const double a = 0.055 * (1.0 - (y + 0.5) / 340);
            const double exact = paper.red() + (base.red() - paper.red()) * a;
            // A row filled with one whole level can be up to half a level off, so a limit of 0.2
            // demands that pixels within a row differ and average out.
            QVERIFY2(qAbs(sum / image.width() - exact) < 0.2,
                     qPrintable(QStringLiteral("row %1: %2 for %3").arg(y).arg(sum / image.width()).arg(exact)));
        }
        // Below the glow the match is exact: no pixel sampled here may be nudged off the paper's
        // colour.
        for (int x = 0; x < image.width(); x += 17)
            QCOMPARE(image.pixelColor(x, 360).rgb(), paper.rgb());
    }

    void tokensResolvePerScheme()
    {
        QCOMPARE(Ink::page.resolve(true), QColor(0x08, 0x07, 0x0B));
        QCOMPARE(Ink::page.resolve(false), QColor(0xF4, 0xEF, 0xE6));
        // QColor keeps alpha as a 16 bit integer, so the fraction comes back slightly changed and
        // needs a tolerance.
        QVERIFY(qAbs(Ink::hairline.resolve(true).alphaF() - 0.10f) < 0.001f);
        // rgb() fills the top byte with an opaque alpha, which the mask removes before the colour
        // is compared.
        QCOMPARE(Ink::hairline.resolve(true).rgb() & 0xFFFFFF, 0xFFFFFFu);
        QVERIFY(qAbs(Ink::hairlineLit.resolve(false).alphaF() - 0.22f) < 0.001f);
        QCOMPARE(Ink::hairlineLit.resolve(false).rgb() & 0xFFFFFF, 0x000000u);

        Theme& theme = Theme::instance();
        // Set before the spy exists, so that the switch to light is a real change and the only one
        // counted.
        theme.setPreferredDark(true);
        QCOMPARE(Ink::page.resolve(), QColor(0x08, 0x07, 0x0B));
        QSignalSpy changed(&theme, &Theme::changed);
        theme.setPreferredDark(false);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(Ink::page.resolve(), QColor(0xF4, 0xEF, 0xE6));
        QCOMPARE(QApplication::palette().color(QPalette::Window), Ink::surface.resolve(false));
        // Setting the scheme already in force must stay silent; the count remains 1.
        theme.setPreferredDark(false);
        QCOMPARE(changed.count(), 1);
    }

    void systemSchemeStandIn()
    {
        QPalette darkPalette;
        darkPalette.setColor(QPalette::Window, QColor(30, 30, 30));
        QPalette lightPalette;
        lightPalette.setColor(QPalette::Window, QColor(240, 240, 240));
        QVERIFY(Theme::paletteLooksDark(darkPalette));
        QVERIFY(!Theme::paletteLooksDark(lightPalette));
        // With no preference set, the theme has to give the system's answer, whichever that is on
        // this platform.
        Theme::instance().setPreferredDark(std::nullopt);
        QCOMPARE(Theme::instance().isDark(), Theme::instance().systemIsDark());
    }

    void themeChangeRereadsTheSystemScheme()
    {
        Theme& theme = Theme::instance();
        // Forcing dark on a platform whose palette is light keeps the two answers apart, so the
        // checks at the end can tell the system's scheme from the forced one.
        theme.setPreferredDark(true);
        // The platform tells each window, not the application; a burst of
        // changes is read once. The offscreen platform's own palette is light.
        PaletteChanges changes;
        QWidget first, second;
        // The windows are never shown, and windowHandle() is null until winId() has created the
        // native window.
        first.winId();
        second.winId();
        for (QWidget* window : {&first, &second}) {
            QEvent change(QEvent::ThemeChange);
            QApplication::sendEvent(window->windowHandle(), &change);
        }
        // Waits with the event loop running, so the re-read may happen after sendEvent has
        // returned.
        QTRY_VERIFY(changes.count > 0);
        // One read may change the palette more than once, so the test holds on to this number
        // instead of expecting 1. A second read left in the queue would raise it during
        // processEvents.
        const int afterOneRead = changes.count;
        QCoreApplication::processEvents();
        QCOMPARE(changes.count, afterOneRead);
        QVERIFY(!theme.systemIsDark());
        QVERIFY(theme.isDark()); // the forced scheme still holds
        QCOMPARE(QApplication::palette().color(QPalette::Window), Ink::surface.resolve(true));
        // Dropping the forced scheme must bring out the light one read from the system meanwhile.
        theme.setPreferredDark(std::nullopt);
        QCOMPARE(QApplication::palette().color(QPalette::Window), Ink::surface.resolve(false));
    }

    void noStoredKeys()
    {
        auto settings = freshSettings();
        Appearance a(*settings);
        QCOMPARE(a.stock(), Appearance::Stock::dark);
        QCOMPARE(a.accentHex(), 0xD4BA92u);
        QCOMPARE(a.palette(), AccentPalette::ember());
        // Reading the defaults must not write them into the settings.
        QVERIFY(settings->allKeys().isEmpty());
    }

    // An invalid QVariant means that the key is not written at all. Stock names match exactly, so
    // another case, a trailing space or a number falls back to dark.
    void storedValues_data()
    {
        QTest::addColumn<QVariant>("stock");
        QTest::addColumn<QVariant>("accent");
        QTest::addColumn<Appearance::Stock>("expectedStock");
        QTest::addColumn<quint32>("expectedHex");
        QTest::addColumn<bool>("ember");
        using S = Appearance::Stock;
        QTest::newRow("light, tide") << QVariant(QStringLiteral("light")) << QVariant(0x4E9FB5) << S::light << 0x4E9FB5u << false;
        QTest::newRow("system") << QVariant(QStringLiteral("system")) << QVariant() << S::system << 0xD4BA92u << true;
        QTest::newRow("case differs") << QVariant(QStringLiteral("Light")) << QVariant() << S::dark << 0xD4BA92u << true;
        QTest::newRow("trailing space") << QVariant(QStringLiteral("light ")) << QVariant() << S::dark << 0xD4BA92u << true;
        QTest::newRow("stock not text") << QVariant(3) << QVariant() << S::dark << 0xD4BA92u << true;
        // 5152693 is 0x4E9FB5 in decimal, a usable accent, but as text it is ignored and the
        // default stands.
        QTest::newRow("accent as text") << QVariant() << QVariant(QStringLiteral("5152693")) << S::dark << 0xD4BA92u << true;
        // 13941394 is 0xD4BA92, so storing the default gives ember just as storing nothing does.
        QTest::newRow("default accent number") << QVariant() << QVariant(13941394) << S::dark << 0xD4BA92u << true;
        // This is 2^32 + 13941394, so its low 32 bits are the default accent.
        QTest::newRow("wider than 32 bits") << QVariant() << QVariant(qint64(4308908690)) << S::dark << 0xD4BA92u << true;
        // A negative number is not replaced by the default: it wraps to 0xFFFFFFFF and gets a
        // derived palette.
        QTest::newRow("minus one") << QVariant() << QVariant(-1) << S::dark << 0xFFFFFFFFu << false;
    }
    void storedValues()
    {
        QFETCH(QVariant, stock);
        QFETCH(QVariant, accent);
        QFETCH(Appearance::Stock, expectedStock);
        QFETCH(quint32, expectedHex);
        QFETCH(bool, ember);
        const QString path = m_dir.filePath(QStringLiteral("stored%1.json").arg(++m_files));
        {
            // The end of this scope destroys the writer, which saves its values to the file before
            // the reader is opened.
            QSettings writer(path, JsonSettings::format());
            if (stock.isValid())
                writer.setValue(QStringLiteral("appearance.stock"), stock);
            if (accent.isValid())
                writer.setValue(QStringLiteral("appearance.accentHex"), accent);
        }
        // A second instance reads the file back, so value types go through JSON.
        QSettings reader(path, JsonSettings::format());
        Appearance a(reader);
        QCOMPARE(a.stock(), expectedStock);
        QCOMPARE(a.accentHex(), expectedHex);
        QCOMPARE(a.palette() == AccentPalette::ember(), ember);
        if (!ember)
            QCOMPARE(a.palette(), AccentPalette::fromHex(expectedHex));
    }

    void useStock()
    {
        auto settings = freshSettings();
        Appearance a(*settings);
        QSignalSpy spy(&a, &Appearance::stockChanged);
        // Dark is already in force as the default, so choosing it neither signals nor stores a
        // key.
        a.use(Appearance::Stock::dark);
        QCOMPARE(spy.count(), 0);
        QVERIFY(!settings->contains(QStringLiteral("appearance.stock")));
        a.use(Appearance::Stock::light);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(settings->value(QStringLiteral("appearance.stock")).toString(), QStringLiteral("light"));
    }

    void useAccentRoundTrip()
    {
        const QString path = m_dir.filePath(QStringLiteral("accent.json"));
        {
            QSettings settings(path, JsonSettings::format());
            Appearance a(settings);
            QSignalSpy palettes(&a, &Appearance::paletteChanged);
            a.useAccentHex(0x4E9FB5);
            QCOMPARE(a.palette(), AccentPalette::fromHex(0x4E9FB5));
            // Going back to the default accent counts as a change and returns ember itself, not a
            // derived palette.
            a.useAccentHex(0xD4BA92);
            QCOMPARE(a.palette(), AccentPalette::ember());
            QCOMPARE(palettes.count(), 2);
            a.useAccentHex(0xD4BA92);
            QCOMPARE(palettes.count(), 2);
            // Leaves a value other than the default in the file; otherwise the second Appearance
            // would pass without reading anything.
            a.useAccentHex(0xC66B72);
        }
        QSettings again(path, JsonSettings::format());
        // The accent must be stored as a number, since storedValues shows that one stored as text
        // is ignored.
        QCOMPARE(again.value(QStringLiteral("appearance.accentHex")).typeId(), int(QMetaType::LongLong));
        Appearance b(again);
        QCOMPARE(b.accentHex(), 0xC66B72u);
    }

    // The palette has to be up to date before accentHexChanged goes out. The lambda runs during
    // the signal and compares the two at that moment; updating the palette afterwards would record
    // false.
    void accentObserversSeeTheMatchingPalette()
    {
        QSettings settings(m_dir.filePath(QStringLiteral("observed.json")), JsonSettings::format());
        Appearance a(settings);
        QList<bool> matching;
        connect(&a, &Appearance::accentHexChanged, &a,
                [&](quint32 hex) { matching.append(a.palette() == Appearance::paletteFor(hex)); });
        a.useAccentHex(0x4E9FB5);
        a.useAccentHex(0xD4BA92);
        QCOMPARE(matching, (QList<bool>{true, true}));
    }

    void hexOfColour_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<quint32>("expected");
        QTest::newRow("half rounds up") << QColor::fromRgbF(1.0f, 0.5f, 0.0f) << 0xFF8000u;
        QTest::newRow("swatch") << QColor(0xC6, 0x6B, 0x72) << 0xC66B72u;
        // Values outside 0 to 1 are held at the ends, so 1.4 gives 0xFF and -0.2 gives 0x00; 0.5 *
        // 255 is 127.5 and rounds to 0x80.
        QTest::newRow("extended range clamps") << QColor::fromRgbF(1.4f, -0.2f, 0.5f) << 0xFF0080u;
    }
    void hexOfColour()
    {
        QFETCH(QColor, color);
        QFETCH(quint32, expected);
        QCOMPARE(Appearance::hexOf(color), std::optional<quint32>(expected));
        // An invalid colour gives no number, which keeps it distinct from black, whose number is
        // 0.
        QCOMPARE(Appearance::hexOf(QColor()), std::nullopt);
    }

    void swatches()
    {
        const auto& list = Appearance::swatches();
        QCOMPARE(list.size(), 10);
        QCOMPARE(list.first().hex, Appearance::defaultAccent);
        // The swatch called ember is 0xE5762A, a different colour from the default accent that
        // yields AccentPalette::ember().
        QCOMPARE(list[3].id, QStringLiteral("ember"));
        QCOMPARE(list[3].hex, 0xE5762Au);
    }

    void driveTheme()
    {
        auto settings = freshSettings();
        Appearance a(*settings);
        // Applies the current choice at once, and the later calls on the same Appearance must
        // reach the theme without a second driveTheme().
        a.driveTheme();
        QCOMPARE(Theme::instance().isDark(), true);
        a.use(Appearance::Stock::light);
        QCOMPARE(Theme::instance().isDark(), false);
        a.useAccentHex(0x4E9FB5);
        QCOMPARE(Theme::instance().palette(), AccentPalette::fromHex(0x4E9FB5));
    }

    // Checks both directions: the names listed here must exist, and every name that exists must
    // leave at least one pixel that is not fully transparent, so a symbol that draws blank fails
    // under its own name.
    void everySymbolResolves()
    {
        const QStringList names = Symbols::names();
        for (const char* name : {"arrow.triangle.branch", "clock.arrow.circlepath", "square.and.arrow.up", "sparkle",
                                 "lock.fill", "lock.open", "xmark.circle.fill", "info.circle",
                                 "exclamationmark.triangle", "magnifyingglass", "chevron.right", "xmark",
                                 "circle.lefthalf.filled", "sun.max", "moon"}) {
            QVERIFY2(names.contains(QLatin1String(name)), name);
        }
        QVERIFY(!Symbols::has(QStringLiteral("no.such.symbol")));
        for (const QString& name : names) {
            const QImage image = Symbols::pixmap(name, 24, Qt::black).toImage();
            bool inked = false;
            for (int y = 0; y < image.height() && !inked; ++y)
                for (int x = 0; x < image.width() && !inked; ++x)
                    inked = qAlpha(image.pixel(x, y)) > 0;
            QVERIFY2(inked, qPrintable(name));
        }
    }

    void aScopedAccentTintsOnlyItsWidgets()
    {
        Theme& theme = Theme::instance();
        // Kept to be put back at the end, since the theme outlives this test.
        const AccentPalette previous = theme.palette();
        theme.setPalette(AccentPalette::fromHex(0x4E9FB5));
        auto sheet = std::make_unique<QWidget>();
        // Two levels below the sheet, so the lookup has to climb past a parent that has no palette
        // of its own.
        auto* inside = new QWidget(new QWidget(sheet.get()));
        QWidget outside;
        Theme::setScopedPalette(sheet.get(), AccentPalette::ember());
        QCOMPARE(Theme::paletteFor(inside), AccentPalette::ember());
        QCOMPARE(Theme::paletteFor(&outside), AccentPalette::fromHex(0x4E9FB5));
        auto* button = new EmberButton(QStringLiteral("Go"), {.filled = true}, inside);
        // The button was given no palette: its fill shows that it finds the sheet's through its
        // parents.
        QCOMPARE(button->look().fill, AccentPalette::ember().base.resolve(theme.isDark()));
        // Clearing the scope makes the same widget follow the theme's palette again.
        Theme::setScopedPalette(sheet.get(), std::nullopt);
        QCOMPARE(Theme::paletteFor(inside), AccentPalette::fromHex(0x4E9FB5));
        theme.setPalette(previous);
    }
};

// Builds a QApplication, which the widgets and palettes above need. The moc output is included
// after it because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestPalette)
#include "tst_palette.moc"
