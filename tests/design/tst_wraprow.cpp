#include "wraprow.h"

#include <QWidget>
#include <QTest>

Q_DECLARE_METATYPE(QList<QSizeF>)
Q_DECLARE_METATYPE(QList<QRectF>)

namespace {

// Fixed-size test items that may narrow to a proposed width.
class Box : public QWidget {
public:
    Box(int w, int h, int minimum = 0)
        : m_hint(w, h), m_min(minimum)
    {
    }
    QSize sizeHint() const override { return m_hint; }
    QSize minimumSizeHint() const override { return {m_min, m_hint.height()}; }

private:
    QSize m_hint;
    int m_min;
};

// A box that, once placed, asks its row to lay out again (as a control does
// whose own children change size when it is resized).
class Restless : public Box {
public:
    using Box::Box;

protected:
    void resizeEvent(QResizeEvent*) override { unsettle(); }
    void moveEvent(QMoveEvent*) override { unsettle(); }

private:
    void unsettle()
    {
        if (parentWidget() && parentWidget()->layout())
            parentWidget()->layout()->invalidate();
    }
};

} // namespace

// The flow layout's line breaking as a pure table, and its cache.
class TestWrapRow : public QObject {
    Q_OBJECT
private slots:
    void solve_data()
    {
        QTest::addColumn<QList<QSizeF>>("items");
        QTest::addColumn<qreal>("width"); // negative: no width offered
        QTest::addColumn<QList<QRectF>>("frames");
        QTest::addColumn<QSizeF>("size");
        QTest::newRow("nothing") << QList<QSizeF>{} << 100.0 << QList<QRectF>{} << QSizeF(0, 0);
        QTest::newRow("three fit exactly")
            << QList<QSizeF>{{40, 20}, {40, 20}, {40, 20}} << 136.0
            << QList<QRectF>{{0, 0, 40, 20}, {48, 0, 40, 20}, {96, 0, 40, 20}} << QSizeF(136, 20);
        QTest::newRow("one point short")
            << QList<QSizeF>{{40, 20}, {40, 20}, {40, 20}} << 135.0
            << QList<QRectF>{{0, 0, 40, 20}, {48, 0, 40, 20}, {0, 26, 40, 20}} << QSizeF(88, 46);
        QTest::newRow("no width: the widest item is the limit")
            << QList<QSizeF>{{100, 10}, {30, 10}, {30, 10}} << -1.0
            << QList<QRectF>{{0, 0, 100, 10}, {0, 16, 30, 10}, {38, 16, 30, 10}} << QSizeF(100, 26);
        QTest::newRow("rows are top-aligned, tallest decides")
            << QList<QSizeF>{{50, 10}, {50, 30}, {50, 12}} << 110.0
            << QList<QRectF>{{0, 0, 50, 10}, {58, 0, 50, 30}, {0, 36, 50, 12}} << QSizeF(108, 48);
    }
    void solve()
    {
        QFETCH(QList<QSizeF>, items);
        QFETCH(qreal, width);
        QFETCH(QList<QRectF>, frames);
        QFETCH(QSizeF, size);
        const auto flow = WrapRow::solve(int(items.size()), width < 0 ? std::nullopt : std::optional<qreal>(width), 8, 6,
                                         [&](int i, std::optional<qreal>) { return items[i]; });
        QCOMPARE(flow.frames, frames);
        QCOMPARE(flow.size, size);
    }

    void itemWiderThanTheLimitIsMeasuredAgain()
    {
        QList<std::optional<qreal>> proposals;
        const auto flow = WrapRow::solve(2, 100.0, 8, 8, [&](int i, std::optional<qreal> w) -> QSizeF {
            proposals.append(w);
            if (i == 0)
                return w ? QSizeF(120, 40) : QSizeF(300, 20); // insists on more than offered
            return QSizeF(30, 10);
        });
        QCOMPARE(proposals, (QList<std::optional<qreal>>{std::nullopt, std::nullopt, 100.0}));
        QCOMPARE(flow.frames[0], QRectF(0, 0, 120, 40));
        QCOMPARE(flow.frames[1], QRectF(0, 48, 30, 10));
        QCOMPARE(flow.size, QSizeF(120, 58));
    }

    void layoutPlacesWidgetsAndCaches()
    {
        QWidget host;
        auto* row = new WrapRow(8, 6, &host);
        for (int i = 0; i < 3; ++i)
            row->addWidget(new Box(40, 20));
        QCOMPARE(row->heightForWidth(136), 20);
        const int measured = row->measureCount();
        QCOMPARE(row->heightForWidth(136), 20);
        QCOMPARE(row->measureCount(), measured); // same width: from the cache
        QCOMPARE(row->heightForWidth(135), 46);
        QVERIFY(row->measureCount() > measured);
        row->setGeometry(QRect(10, 10, 135, 100));
        QCOMPARE(row->itemAt(2)->widget()->geometry(), QRect(10, 36, 40, 20));
        QCOMPARE(row->itemAt(1)->widget()->geometry(), QRect(58, 10, 40, 20));
        const int before = row->measureCount();
        row->addWidget(new Box(10, 10)); // a new subview drops the cached flow
        QCOMPARE(row->heightForWidth(135), 46);
        QVERIFY(row->measureCount() > before);
        // Without a width the widest item is the limit: one item per row here.
        QCOMPARE(row->sizeHint(), QSize(40, 20 + 6 + 20 + 6 + 20 + 6 + 10));
    }

    void narrowedWidgetTakesTheOfferedWidth()
    {
        QWidget host;
        auto* row = new WrapRow(8, 8, &host);
        row->addWidget(new Box(300, 20, 50));
        row->setGeometry(QRect(0, 0, 100, 50));
        QCOMPARE(row->itemAt(0)->widget()->width(), 100);
    }

    void hiddenWidgetsTakeNoPlace()
    {
        QWidget host;
        auto* row = new WrapRow(8, 6, &host);
        QList<Box*> boxes;
        for (int i = 0; i < 3; ++i) {
            boxes.append(new Box(40, 20));
            row->addWidget(boxes.last());
        }
        host.show();
        boxes[1]->hide();
        QCOMPARE(row->sizeHint(), QSize(40, 46)); // the widest shown item is the limit
        QCOMPARE(row->heightForWidth(88), 20);    // the two shown items fit side by side
        row->setGeometry(QRect(0, 0, 88, 20));
        QCOMPARE(boxes[2]->geometry(), QRect(48, 0, 40, 20)); // no gap left for the hidden one
        boxes[1]->show();
        QCOMPARE(row->heightForWidth(88), 46);
    }

    // Placing an item that invalidates the row midway still places every
    // item where the flow puts it.
    void anItemThatInvalidatesTheRowAsItIsPlaced()
    {
        QWidget host;
        auto* row = new WrapRow(4, 4, &host);
        QList<Restless*> boxes;
        for (int i = 0; i < 4; ++i) {
            boxes << new Restless(40, 20);
            row->addWidget(boxes.last());
        }
        host.resize(240, 44);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        row->setGeometry(QRect(0, 0, 100, 44));
        QCOMPARE(boxes[0]->geometry(), QRect(0, 0, 40, 20));
        QCOMPARE(boxes[1]->geometry(), QRect(44, 0, 40, 20));
        QCOMPARE(boxes[2]->geometry(), QRect(0, 24, 40, 20));
        QCOMPARE(boxes[3]->geometry(), QRect(44, 24, 40, 20));
    }

    void emptyLayout()
    {
        QWidget host;
        auto* row = new WrapRow(8, 8, &host);
        QCOMPARE(row->heightForWidth(200), 0);
        QCOMPARE(row->sizeHint(), QSize(0, 0));
    }
};

QTEST_MAIN(TestWrapRow)
#include "tst_wraprow.moc"
