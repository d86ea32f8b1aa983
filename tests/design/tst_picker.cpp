#include "picker.h"
#include "symbols.h"
#include "theme.h"

#include <QAbstractItemView>
#include <QSignalSpy>
#include <QTest>

// The kit's picker: the stock choice behaviour in the kit's look.
class TestPicker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Theme::instance().setPreferredDark(true); }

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
        picker.addItems({QStringLiteral("A"), QStringLiteral("The Lantern Road · 7 paths")});
        const QFontMetricsF fm(picker.font());
        QVERIFY(picker.sizeHint().width() >=
                fm.horizontalAdvance(QStringLiteral("The Lantern Road · 7 paths")) + 24);
        QCOMPARE(picker.sizeHint().height(), 32);
        QCOMPARE(picker.minimumSizeHint(), picker.sizeHint());
    }

    void theOpenListWearsTheKitSurface()
    {
        QWidget window;
        auto* picker = new Picker(&window);
        picker->addItems({QStringLiteral("Item"), QStringLiteral("Excerpt")});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        picker->showPopup();
        QWidget* popup = picker->view()->window();
        QTRY_VERIFY(popup->isVisible());
        QVERIFY(popup != &window);
        // Clear outside its rounded corners, no stock frame around the list.
        QVERIFY(popup->testAttribute(Qt::WA_TranslucentBackground));
        QCOMPARE(picker->view()->frameShape(), QFrame::NoFrame);
        const QImage drawn = popup->grab().toImage();
        QVERIFY(!drawn.isNull());
        picker->hidePopup();
        QTRY_VERIFY(!popup->isVisible());
        // Opening again keeps the one surface.
        picker->showPopup();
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
        QSignalSpy activated(picker, &QComboBox::activated);
        picker->setFocus();
        QTest::keyClick(picker, Qt::Key_Down);
        QCOMPARE(picker->currentIndex(), 1);
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.at(0).at(0).toInt(), 1);
        QVERIFY(!picker->grab().isNull());
    }
};

QTEST_MAIN(TestPicker)
#include "tst_picker.moc"
