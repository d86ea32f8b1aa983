/*
 * Checks how a picker, a menu and a tooltip are sized, coloured and shaped, and that the picker
 * answers the keyboard. Functions ending in _data supply rows, and the test of the same name runs
 * once for each row, reading it with QFETCH. Theme and Compositing hold state shared by the whole
 * program, so a test that changes them puts them back for the next. Shape is judged from pixels: a
 * widget is shown, grabbed into an image and sampled, with expectCorners shared by menu and
 * tooltip.
 */
#include "picker.h"
#include "compositing.h"
#include "kit.h"
#include "symbols.h"
#include "theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMenu>
#include <QScopeGuard>
#include <QToolTip>
#include <QSignalSpy>
#include <QTest>

// The kit's picker: the stock choice behaviour in the kit's look.
class TestPicker : public QObject
{
    Q_OBJECT

    // A rounded pop-up is clear just inside its corner and raised surface
    // further in; a square one is raised surface there, inside its edge.
    static void expectCorners(const QImage& drawn, bool rounded)
    {
        // Resolved for the theme in force now, so the caller must set the theme before the widget
        // is drawn and leave it until this returns.
        const QColor raised = Ink::raised.resolve(Theme::instance().isDark());
        // Index of the last column, not the width: for an image 100 wide w is 99, and the corners
        // are sampled at x = 1 and x = 98, one pixel in from either side.
        const int w = drawn.width() - 1;
        const int h = drawn.height() - 1;
        for (const QPoint& corner : {QPoint(1, 1), QPoint(w - 1, 1), QPoint(1, h - 1), QPoint(w - 1, h - 1)}) {
            const QColor at = drawn.pixelColor(corner);
            // A failing comparison returns from this helper only; the failure is recorded, but the
            // calling test carries on. The square case compares rgb(), which leaves alpha out.
            if (rounded)
                QCOMPARE(at.alpha(), 0);
            else
                QCOMPARE(at.rgb(), raised.rgb());
        }
        // Two pixels down, so that the edge line drawn along row 0 is not what gets sampled.
        QCOMPARE(drawn.pixelColor(drawn.width() / 2, 2).rgb(), raised.rgb());
    }

private slots:
    // Runs once before the tests, so those that choose no theme of their own start in the dark
    // one.
    void initTestCase() { Theme::instance().setPreferredDark(true); }

    // Which platforms composite without asking: Wayland always; X11 must be
    // asked; the rest (offscreen, minimal, a framebuffer) are taken not to.
    void knowsWhichPlatformsComposite_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<int>("known"); // -1 asked, 0 no, 1 yes
        QTest::newRow("wayland") << "wayland" << 1;
        QTest::newRow("wayland-egl") << "wayland-egl" << 1;
        QTest::newRow("xcb") << "xcb" << -1;
        QTest::newRow("offscreen") << "offscreen" << 0;
        QTest::newRow("minimal") << "minimal" << 0;
        QTest::newRow("eglfs") << "eglfs" << 0;
    }
    void knowsWhichPlatformsComposite()
    {
        QFETCH(QString, platform);
        QFETCH(int, known);
        const std::optional<bool> answer = Compositing::knownFor(platform);
        // An empty answer means the platform must be asked: for xcb, known is -1, so no value is
        // expected and the comparison of values below is skipped.
        QCOMPARE(answer.has_value(), known >= 0);
        if (answer)
            QCOMPARE(*answer, known == 1);
        // This run's own platform gives its answer without an override.
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QVERIFY(!Compositing::clearWindowsShow());
    }

    // A menu and a tooltip are dressed as the picker's list: square where
    // nothing composites, rounded where something does; a menu's marked row
    // is rounded inside the panel, not a square band to its edges.
    void menusAndTooltipsWearTheKitSurface_data()
    {
        QTest::addColumn<bool>("composited");
        QTest::addColumn<bool>("dark");
        QTest::newRow("composited, dark") << true << true;
        QTest::newRow("composited, light") << true << false;
        QTest::newRow("no compositor, dark") << false << true;
        QTest::newRow("no compositor, light") << false << false;
    }
    void menusAndTooltipsWearTheKitSurface()
    {
        QFETCH(bool, composited);
        QFETCH(bool, dark);
        Theme::instance().setPreferredDark(dark);
        Compositing::setOverride(composited);
        // QCOMPARE and QVERIFY return from the test on failure, so the shared state is put back by
        // a guard. Declared before the menu, it runs after the menu is destroyed.
        const auto back = qScopeGuard([] {
            Compositing::setOverride(std::nullopt);
            Theme::instance().setPreferredDark(true);
        });

        QMenu menu;
        Kit::dressMenu(&menu);
        QCOMPARE(Compositing::isRounded(&menu), composited);
        menu.addAction(QStringLiteral("New story"));
        QAction* marked = menu.addAction(QStringLiteral("Import a story…"));
        menu.popup(QPoint(0, 0));
        QTRY_VERIFY(menu.isVisible());
        menu.setActiveAction(marked);
        // The grab renders the widget itself and not the screen, so its alpha can be read even on
        // a platform that blends nothing.
        const QImage drawn = menu.grab().toImage();
        expectCorners(drawn, composited);
        // The marked row: its middle in the highlight, its corners not.
        const QRect row = menu.actionGeometry(marked);
        const QColor highlight = menu.palette().color(QPalette::Highlight);
        const QColor raised = Ink::raised.resolve(dark);
        // Whatever differs from the bare surface counts as marked, so the test does not depend on
        // how the highlight blends with what lies under it.
        const auto mixed = [&](const QPoint& at) { return drawn.pixelColor(at).rgb() != raised.rgb(); };
        QVERIFY(mixed(QPoint(row.left() + 12, row.center().y())));
        QVERIFY(!mixed(row.topLeft()));
        // QRect::bottomRight() is the last pixel inside the row, so both corners sampled belong to
        // the row itself.
        QVERIFY(!mixed(row.bottomRight()));
        QVERIFY(highlight.alpha() > 0);
        menu.hide();

        QWidget anchor;
        anchor.resize(40, 20);
        anchor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&anchor));
        QToolTip::showText(anchor.mapToGlobal(QPoint(0, 0)), QStringLiteral("Rewrite"), &anchor);
        QWidget* tip = nullptr;
        // Qt keeps the tooltip's class private, so it is found by class name among the top-level
        // windows. The search is repeated until a visible one turns up or the wait runs out.
        QTRY_VERIFY([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->inherits("QTipLabel") && w->isVisible())
                    tip = w;
            return tip != nullptr;
        }());
        QCOMPARE(Compositing::isRounded(tip), composited);
        const QImage tipDrawn = tip->grab().toImage();
        expectCorners(tipDrawn, composited);
        // Its edge is the kit's lit hairline, not the text's colour.
        const QColor lit = Ink::hairlineLit.resolve(dark);
        const QColor edge = tipDrawn.pixelColor(tipDrawn.width() / 2, 0);
        // Ordinary blending of a translucent line over the surface: a line value of 200 at alpha
        // 0.25 over 40 gives 50 + 30 = 80. The checks allow a difference of 2 for rounding.
        const auto over = [&](int lit_, int under) { return qRound(lit_ * lit.alphaF() + under * (1 - lit.alphaF())); };
        QVERIFY(qAbs(edge.red() - over(lit.red(), raised.red())) <= 2);
        QVERIFY(qAbs(edge.green() - over(lit.green(), raised.green())) <= 2);
        QVERIFY(qAbs(edge.blue() - over(lit.blue(), raised.blue())) <= 2);
        QToolTip::hideText();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void looksLikeTheKit_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << true;
        QTest::newRow("light") << false;
    }
    void looksLikeTheKit()
    {
        QFETCH(bool, dark);
        Theme::instance().setPreferredDark(dark);
        Picker picker;
        picker.addItems({QStringLiteral("Item"), QStringLiteral("Excerpt")});
        const Picker::Look look = picker.look();
        // The look is read as values, so colours and opacity are compared exactly, with nothing
        // drawn.
        QCOMPARE(look.text, Ink::prose.resolve(dark));
        QCOMPARE(look.fill, Ink::raised.resolve(dark));
        QCOMPARE(look.chevron, Ink::muted.resolve(dark));
        QCOMPARE(look.opacity, 1.0);
        picker.setEnabled(false);
        QCOMPARE(picker.look().opacity, 0.4);
        QVERIFY(Symbols::has(QStringLiteral("chevron.up.chevron.down")));
        Theme::instance().setPreferredDark(true);
    }

    void fitsItsWidestItem()
    {
        Picker picker;
        // The first item becomes the current one, so the width must come from the longer item that
        // is not chosen.
        picker.addItems({QStringLiteral("A"), QStringLiteral("The Lantern Road · 7 paths")});
        const QFontMetricsF fm(picker.font());
        QVERIFY(picker.sizeHint().width() >=
                fm.horizontalAdvance(QStringLiteral("The Lantern Road · 7 paths")) + 24);
        QCOMPARE(picker.sizeHint().height(), 32);
        // With the minimum equal to the hint, a layout cannot squeeze the picker until its widest
        // item is cut.
        QCOMPARE(picker.minimumSizeHint(), picker.sizeHint());
    }

    void theOpenListWearsTheKitSurface_data()
    {
        QTest::addColumn<bool>("composited");
        QTest::newRow("a compositing desktop") << true;
        QTest::newRow("no compositor") << false;
    }
    void theOpenListWearsTheKitSurface()
    {
        QFETCH(bool, composited);
        Compositing::setOverride(composited);
        const auto back = qScopeGuard([] { Compositing::setOverride(std::nullopt); });
        QWidget window;
        auto* picker = new Picker(&window);
        picker->addItems({QStringLiteral("Item"), QStringLiteral("Excerpt")});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        picker->showPopup();
        // The window that holds the list. It must differ from the test's own window, or the checks
        // below would look at the wrong surface.
        QWidget* popup = picker->view()->window();
        QTRY_VERIFY(popup->isVisible());
        QVERIFY(popup != &window);
        // Clear outside its rounded corners where a compositor blends them,
        // square and opaque where clear pixels would show black; no stock
        // frame around the list.
        QCOMPARE(popup->testAttribute(Qt::WA_TranslucentBackground), composited);
        QCOMPARE(Compositing::isRounded(popup), composited);
        QCOMPARE(picker->view()->frameShape(), QFrame::NoFrame);
        const QImage drawn = popup->grab().toImage();
        QVERIFY(!drawn.isNull());
        picker->hidePopup();
        QTRY_VERIFY(!popup->isVisible());
        // Opening again keeps the one surface.
        picker->showPopup();
        // The pointer is still the one from the first opening, so this passes only if the same
        // window is shown again.
        QTRY_VERIFY(popup->isVisible());
        picker->hidePopup();
    }

    void choosesWithTheKeyboardAsTheStockOne()
    {
        QWidget window;
        auto* picker = new Picker(&window);
        picker->addItems(
            {QStringLiteral("Item"), QStringLiteral("Excerpt"), QStringLiteral("Place")});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // QComboBox emits activated for a user's choice and not for a change made in code, so
        // filling the picker adds nothing to the count.
        QSignalSpy activated(picker, &QComboBox::activated);
        picker->setFocus();
        // The list stays closed: Down moves the choice from index 0, current since the items were
        // added, to 1, and the one signal carries that 1.
        QTest::keyClick(picker, Qt::Key_Down);
        QCOMPARE(picker->currentIndex(), 1);
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.at(0).at(0).toInt(), 1);
        QVERIFY(!picker->grab().isNull());
    }
};

// Supplies main() with a QApplication, which widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestPicker)
#include "tst_picker.moc"
