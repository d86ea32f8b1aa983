#include "emptystate.h"
#include "ink.h"
#include "theme.h"

#include <QImage>
#include <QLabel>
#include <QTest>

// The kit's empty state: one look for every empty list or page, its own words
// in each place, read as one element, never taken for markup.
class TestEmptyState : public QObject {
    Q_OBJECT
private slots:
    void readAsOneElement_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("heard");
        QTest::newRow("title and detail") << "No matching voices." << "Try a name." << "No matching voices. Try a name.";
        QTest::newRow("title alone") << "No notes yet." << "" << "No notes yet.";
        QTest::newRow("markup stays text") << "No story matches “<b>owl</b>”." << "" << "No story matches “<b>owl</b>”.";
    }
    void readAsOneElement()
    {
        QFETCH(QString, title);
        QFETCH(QString, detail);
        QFETCH(QString, heard);
        EmptyState state({.title = title, .detail = detail, .identifier = QStringLiteral("list.empty")});
        QCOMPARE(state.objectName(), QStringLiteral("list.empty"));
        QCOMPARE(state.accessibleName(), heard);
        QCOMPARE(state.title(), title);
        QCOMPARE(state.detail(), detail);
        // Drawn by the state itself: no label of its own that could read text as markup or be read apart.
        QVERIFY(state.findChildren<QLabel*>().isEmpty());
        QVERIFY(state.findChildren<QWidget*>().isEmpty());
    }

    // The words wrap at the width given: narrower is taller, and a detail adds its lines under the title.
    void wrapsAtItsWidth()
    {
        EmptyState state({.title = QStringLiteral("Your stories will appear here once you begin one."),
                          .detail = QStringLiteral("New paths show where you tried a different direction.")});
        const int wide = state.heightForWidth(800);
        const int narrow = state.heightForWidth(120);
        QVERIFY(narrow > wide);
        // At a wide measure: one line of each, the gap between.
        const int oneEach = QFontMetrics(EmptyState::titleFont()).height() + EmptyState::gap +
                            QFontMetrics(EmptyState::detailFont()).height();
        QVERIFY2(qAbs(wide - oneEach) <= 1, qPrintable(QString::number(wide)));
        EmptyState alone({.title = QStringLiteral("No notes yet.")});
        QVERIFY(qAbs(alone.heightForWidth(800) - QFontMetrics(EmptyState::titleFont()).height()) <= 1);
        state.setTexts(QStringLiteral("No notes yet."));
        QCOMPARE(state.heightForWidth(800), alone.heightForWidth(800));
        QCOMPARE(state.accessibleName(), QStringLiteral("No notes yet."));
    }

    // The title in the dimmed prose ink, the detail in the muted one, in both schemes.
    void drawsInTheKitsInks_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << true;
        QTest::newRow("light") << false;
    }
    void drawsInTheKitsInks()
    {
        QFETCH(bool, dark);
        const bool was = Theme::instance().isDark();
        Theme::instance().setPreferredDark(dark);
        EmptyState state({.title = QStringLiteral("WWWWWWWW"), .detail = QStringLiteral("WWWWWWWW")});
        state.resize(400, state.heightForWidth(400));
        QImage image(state.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        state.render(&image, {}, {}, QWidget::RenderFlags());
        const int titleBottom = QFontMetrics(EmptyState::titleFont()).height();
        // The first fully covered pixel of each line carries the line's ink.
        auto inkIn = [&](int top, int bottom) {
            for (int y = top; y < bottom; ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixelColor(x, y).alpha() == 255)
                        return image.pixelColor(x, y);
            return QColor();
        };
        QCOMPARE(inkIn(0, titleBottom).rgb(), Ink::proseDim.resolve(dark).rgb());
        QCOMPARE(inkIn(titleBottom + EmptyState::gap, image.height()).rgb(), Ink::muted.resolve(dark).rgb());
        Theme::instance().setPreferredDark(was);
    }
};

QTEST_MAIN(TestEmptyState)
#include "tst_emptystate.moc"
