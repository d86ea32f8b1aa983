/*
 * Drives a real AppearanceView over a settings file of its own and checks the result at both ends.
 * make() builds the chain of settings, Appearance and view; a test then clicks a swatch, a card or
 * Reset, or calls pickColour, and reads the outcome back from Appearance and from the widgets.
 * Controls are found by object names such as appearance.accent.ember, so renaming one breaks its
 * test. The tab-stop test also needs the window to be active.
 */
#include "settings/appearanceview.h"
#include "windowtesting.h"
#include "jsonsettings.h"
#include "theme.h"

#include <QAccessible>
#include <QApplication>
#include <QColorDialog>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>

// The appearance sheet: cards, swatches, Reset, the chosen-accent line and the picker.
class TestAppearanceView : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Raised before each use, so fixtures get a1.json, a2.json and so on, and no test starts from
    // settings that another one wrote.
    int m_n = 0;

    // Members are destroyed in reverse order: the view first, then the Appearance it was built on,
    // then the settings under both. Reordering the fields would destroy an object while one built
    // on it is still alive.
    struct Fixture {
        std::unique_ptr<QSettings> settings;
        std::unique_ptr<Appearance> appearance;
        std::unique_ptr<AppearanceView> view;
    };
    // The three objects live on the heap, so what they hold of each other stays valid when the
    // Fixture itself is returned by value.
    Fixture make()
    {
        Fixture f;
        f.settings = std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("a%1.json").arg(++m_n)), JsonSettings::format());
        f.appearance = std::make_unique<Appearance>(*f.settings);
        f.view = std::make_unique<AppearanceView>(*f.appearance);
        f.view->show();
        return f;
    }
    template <typename T>
    static T* find(QWidget* root, const QString& id)
    {
        return testsupport::control<T>(root, id);
    }
    static QWidget* lastDot(QWidget* root)
    {
        return root->findChild<QWidget*>(QStringLiteral("appearance.accent.") + AppearanceView::shelves().last().last().id);
    }
    // Returns a list rather than one id, so that comparing it also catches two ringed swatches, or
    // none.
    static QList<QString> ringed(QWidget* root)
    {
        QList<QString> out;
        for (AccentDot* dot : root->findChildren<AccentDot*>())
            if (dot->isOn())
                out << dot->swatch().id;
        return out;
    }

private slots:
    void initTestCase() { Theme::instance().setPreferredDark(true); }

    void defaults()
    {
        auto f = make();
        QCOMPARE(ringed(f.view.get()), QList<QString>{QStringLiteral("champagne")});
        QCOMPARE(AppearanceView::chosenText(f.appearance->accentHex()), QStringLiteral("Champagne"));
        QCOMPARE(f.view->chosenLine()->accessibleName(), QStringLiteral("Champagne"));
        QVERIFY(!f.view->resetButton()->isVisible());
        QCOMPARE(f.view->windowTitle(), QStringLiteral("Appearance"));
        // Counts over all the cards, because checking the dark card alone would not notice a
        // second one that is checked too.
        int selected = 0;
        for (StockSwatch* card : f.view->findChildren<StockSwatch*>())
            selected += card->isChecked() ? 1 : 0;
        QCOMPARE(selected, 1);
        QVERIFY(find<StockSwatch>(f.view.get(), QStringLiteral("appearance.stock.dark"))->isOn());
        QCOMPARE(find<StockSwatch>(f.view.get(), QStringLiteral("appearance.stock.system"))->accessibleName(), QStringLiteral("System"));
    }

    void emberSwatchIsNotTheDefault()
    {
        auto f = make();
        auto* ember = find<AccentDot>(f.view.get(), QStringLiteral("appearance.accent.ember"));
        QVERIFY(ember);
        QCOMPARE(ember->toolTip(), QStringLiteral("Ember"));
        ember->click();
        QCOMPARE(f.appearance->accentHex(), 0xE5762Au);
        // The swatch called ember and AccentPalette::ember() are different things: choosing
        // 0xE5762A must not produce that built-in palette.
        QVERIFY(!(f.appearance->palette() == AccentPalette::ember()));
        QCOMPARE(ringed(f.view.get()), QList<QString>{QStringLiteral("ember")});
        QCOMPARE(AppearanceView::chosenText(0xE5762A), QStringLiteral("Ember"));
        QVERIFY(f.view->resetButton()->isVisibleTo(f.view.get()));
        QCOMPARE(f.view->resetButton()->accessibleName(), QStringLiteral("Reset the accent"));
        f.view->resetButton()->click();
        // Reset goes through the same Appearance as the swatches, so the accent is back at
        // 0xD4BA92 as soon as the click returns, and the button hides itself again.
        QCOMPARE(f.appearance->accentHex(), 0xD4BA92u);
        QVERIFY(!f.view->resetButton()->isVisibleTo(f.view.get()));
    }

    void customColour()
    {
        auto f = make();
        // Red lands in the high byte and blue in the low one, so 0x12, 0x34, 0x56 is stored as
        // 0x123456. No swatch has that value, hence the empty ring list.
        f.view->pickColour(QColor(0x12, 0x34, 0x56));
        QCOMPARE(f.appearance->accentHex(), 0x123456u);
        QVERIFY(ringed(f.view.get()).isEmpty());
        QCOMPARE(AppearanceView::chosenText(0x123456), QStringLiteral("#123456"));
        // The shown text is the bare hex value, while the accessible name adds "Custom accent, "
        // so that a listener knows what the number is.
        QCOMPARE(f.view->chosenLine()->accessibleName(), QStringLiteral("Custom accent, #123456"));
        QVERIFY(f.view->resetButton()->isVisibleTo(f.view.get()));
        // A picked value equal to a swatch marks that swatch.
        f.view->pickColour(QColor(0xC6, 0x6B, 0x72));
        QCOMPARE(ringed(f.view.get()), QList<QString>{QStringLiteral("rose")});
        // A colour without a value changes nothing.
        f.view->pickColour(QColor());
        QCOMPARE(f.appearance->accentHex(), 0xC66B72u);
    }

    void pickerDialogRunsWithoutANestedLoop()
    {
        auto f = make();
        auto* well = find<QAbstractButton>(f.view.get(), QStringLiteral("appearance.picker"));
        QVERIFY(well);
        // Should the click run a modal loop of its own, close it so the test fails instead of hanging.
        bool returned = false;
        QTimer::singleShot(0, [&returned] {
            if (!returned)
                if (QWidget* modal = QApplication::activeModalWidget())
                    modal->close();
        });
        well->click();
        returned = true;
        // The dialog is looked up under the well because it is the well's child, which is also
        // what ties its lifetime to the sheet further down.
        auto* dialog = well->findChild<QColorDialog*>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        dialog->setCurrentColor(QColor(0x12, 0x34, 0x56));
        dialog->accept();
        QCOMPARE(f.appearance->accentHex(), 0x123456u);
        // No event loop runs between these statements, so a deletion asked for with deleteLater
        // would stay pending. Delivering the deferred deletes by hand makes the next check
        // meaningful.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!well->findChild<QColorDialog*>()); // a closed dialog is gone

        // The sheet closes while the dialog is still up: nothing is left behind to crash.
        well->click();
        // QPointer turns null when its object is destroyed, so it can be tested after the sheet
        // has gone; a plain pointer would dangle.
        QPointer<QColorDialog> open = well->findChild<QColorDialog*>();
        QVERIFY(open);
        // Destroying the view destroys the well and the dialog below it. Nothing was accepted the
        // second time, so the accent keeps the value from the first round.
        f.view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!open);
        QCOMPARE(f.appearance->accentHex(), 0x123456u);
    }

    void cardsChangeTheStock()
    {
        auto f = make();
        // The spy starts before the first click, so its count covers both clicks on the light
        // card: the first one changes the stock, the second must not signal again.
        QSignalSpy stock(f.appearance.get(), &Appearance::stockChanged);
        find<StockSwatch>(f.view.get(), QStringLiteral("appearance.stock.light"))->click();
        QCOMPARE(f.appearance->stock(), Appearance::Stock::light);
        QVERIFY(find<StockSwatch>(f.view.get(), QStringLiteral("appearance.stock.light"))->isOn());
        find<StockSwatch>(f.view.get(), QStringLiteral("appearance.stock.light"))->click();
        QCOMPARE(stock.count(), 1); // the chosen card changes nothing
        QCOMPARE(f.settings->value(QStringLiteral("appearance.stock")).toString(), QStringLiteral("light"));
    }

    // The theme cards and the accent swatches are two radio groups: Tab
    // reaches each once, on its chosen member; the arrows move inside
    // without choosing, and Space chooses. Each member reads as a radio button.
    void cardsAndSwatchesAreOneTabStopEach()
    {
        auto f = make();
        f.view->activateWindow();
        // Without an active window there is no focus widget, and the walk below would end before
        // its first step.
        QVERIFY(QTest::qWaitForWindowActive(f.view.get()));
        QList<QWidget*> stops;
        find<QWidget>(f.view.get(), QStringLiteral("appearance.reset"))->setFocus(Qt::TabFocusReason);
        // Tab is pressed on whatever holds the focus until it comes back to a widget already seen
        // or the focus is lost. The chain is a ring, so without the contains check the loop would
        // not end.
        for (QWidget* w = QApplication::focusWidget(); w && !stops.contains(w);) {
            stops.append(w);
            QTest::keyClick(w, Qt::Key_Tab);
            w = QApplication::focusWidget();
        }
        QStringList cards, dots;
        for (QWidget* w : stops) {
            if (w->objectName().startsWith(QStringLiteral("appearance.stock.")))
                cards << w->objectName();
            if (w->objectName().startsWith(QStringLiteral("appearance.accent.")))
                dots << w->objectName();
        }
        // Comparing the whole list proves two things at once: one card took part in the walk, and
        // it is the chosen one.
        QCOMPARE(cards, QStringList{QStringLiteral("appearance.stock.") + Appearance::rawValue(f.appearance->stock())});
        QCOMPARE(dots.size(), 1);

        auto* chosenCard = find<StockSwatch>(f.view.get(), cards.first());
        QCOMPARE(QAccessible::queryAccessibleInterface(chosenCard)->role(), QAccessible::RadioButton);
        QVERIFY(QAccessible::queryAccessibleInterface(chosenCard)->state().checked);
        chosenCard->setFocus(Qt::TabFocusReason);
        // Remembered so that Right can be shown to move the focus while the stock stays as it was;
        // Space on the newly focused card then changes it.
        const Appearance::Stock before = f.appearance->stock();
        QTest::keyClick(chosenCard, Qt::Key_Right);
        QWidget* moved = QApplication::focusWidget();
        QVERIFY(moved != chosenCard);
        QVERIFY(moved->objectName().startsWith(QStringLiteral("appearance.stock.")));
        QCOMPARE(f.appearance->stock(), before);
        QTest::keyClick(moved, Qt::Key_Space);
        QCOMPARE(QStringLiteral("appearance.stock.") + Appearance::rawValue(f.appearance->stock()), moved->objectName());

        auto* dot = find<AccentDot>(f.view.get(), dots.first());
        QCOMPARE(QAccessible::queryAccessibleInterface(dot)->role(), QAccessible::RadioButton);
        dot->setFocus(Qt::TabFocusReason);
        // End lands on the last swatch of the last shelf, not merely on the end of some row.
        QTest::keyClick(dot, Qt::Key_End);
        QCOMPARE(QApplication::focusWidget(), lastDot(f.view.get()));
    }

    void shelves()
    {
        const auto shelves = AppearanceView::shelves();
        QCOMPARE(shelves.size(), 2);
        QCOMPARE(shelves[0].size(), 5);
        QCOMPARE(shelves[1].first().id, QStringLiteral("cinnabar"));
        QCOMPARE(StockSwatch::symbol(Appearance::Stock::system), QStringLiteral("circle.lefthalf.filled"));
    }
};

// The moc output is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(TestAppearanceView)
#include "tst_appearanceview.moc"
