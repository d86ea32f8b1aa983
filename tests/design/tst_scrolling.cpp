#include "ink.h"
#include "scrollpane.h"
#include "theme.h"
#include "widthhintbox.h"

#include <QEnterEvent>
#include <QLabel>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QTest>

using Reading = ScrollTrack::Reading;

namespace {

// A block whose height follows its width, as wrapped text does: the same
// area at any width, and at its narrowest (its minimum) at its tallest.
class FlowingBlock final : public QWidget {
public:
    explicit FlowingBlock(int area) : m_area(area)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        ++asked;
        return m_area / qMax(1, width);
    }
    mutable int asked = 0;
    QSize sizeHint() const override { return QSize(400, heightForWidth(400)); }
    QSize minimumSizeHint() const override { return QSize(120, heightForWidth(120)); }

private:
    int m_area;
};


// A sheet as the app has them: a bar with "Done" above a pane whose fields
// run far below the pane's height, with a tall text box among them.
struct FieldSheet {
    VirtualClock clock;
    QWidget window;
    QPushButton* done = new QPushButton(QStringLiteral("Done"));
    QList<QLineEdit*> fields;
    QTextEdit* tall = new QTextEdit;
    ScrollPane* pane = nullptr;

    FieldSheet()
    {
        auto* content = new QWidget;
        auto* rows = new QVBoxLayout(content);
        for (int i = 0; i < 24; ++i) {
            fields << new QLineEdit;
            fields.last()->setObjectName(QStringLiteral("field.%1").arg(i));
            rows->addWidget(fields.last());
            rows->addSpacing(60);
            if (i == 12) {
                tall->setFixedHeight(900);
                tall->setTabChangesFocus(true);
                tall->setObjectName(QStringLiteral("tall"));
                rows->addWidget(tall);
            }
            if (i == 18) {
                // A box that holds the focus when its control goes (FocusKeeper).
                auto* box = new QWidget;
                box->setObjectName(QStringLiteral("box"));
                box->setFixedHeight(900);
                rows->addWidget(box);
            }
        }
        pane = new ScrollPane(content, clock);
        pane->setLowerFade(Ink::surface);
        auto* column = new QVBoxLayout(&window);
        column->addWidget(done);
        column->addWidget(pane);
        window.resize(360, 420);
        done->setFocusPolicy(Qt::StrongFocus);
    }
    bool show()
    {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }
    int scrolled() const { return pane->verticalScrollBar()->value(); }
    // Where `widget` stands in the pane's view, and whether it shows whole,
    // clear of the lower fade.
    QRect placed(QWidget* widget) const { return {widget->mapTo(pane->viewport(), QPoint(0, 0)), widget->size()}; }
    bool inView(QWidget* widget) const
    {
        const QRect clear = pane->viewport()->rect().adjusted(0, 0, 0, -ScrollPane::fadeHeight);
        return clear.contains(placed(widget));
    }
};

} // namespace

// The drawn scrollbar's model on a virtual clock, and its binding to a scroll area.
class TestScrolling : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Theme::instance().setPreferredDark(true); }

    void thumbGeometry_data()
    {
        QTest::addColumn<qreal>("content");
        QTest::addColumn<qreal>("window");
        QTest::addColumn<qreal>("travelled");
        QTest::addColumn<qreal>("length");
        QTest::addColumn<qreal>("progress");
        QTest::addColumn<qreal>("thumbLength");
        QTest::addColumn<qreal>("thumbStart");
        QTest::newRow("halfway") << 2000.0 << 400.0 << 800.0 << 390.0 << 0.5 << 78.0 << 156.0;
        QTest::newRow("minimum thumb") << 100000.0 << 500.0 << 0.0 << 490.0 << 0.0 << 30.0 << 0.0;
        QTest::newRow("no span") << 2000.0 << 10.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
        QTest::newRow("nothing to scroll") << 300.0 << 400.0 << 0.0 << 390.0 << 0.0 << 390.0 << 0.0;
        QTest::newRow("past the end clamps") << 2000.0 << 400.0 << 5000.0 << 390.0 << 1.0 << 78.0 << 312.0;
    }
    void thumbGeometry()
    {
        QFETCH(qreal, content);
        QFETCH(qreal, window);
        QFETCH(qreal, travelled);
        QFETCH(qreal, length);
        QFETCH(qreal, progress);
        QFETCH(qreal, thumbLength);
        QFETCH(qreal, thumbStart);
        VirtualClock clock;
        ScrollTrack track(clock);
        track.report({content, window, travelled});
        QCOMPARE(track.progress(), progress);
        QCOMPARE(track.thumb(length).length, thumbLength);
        QCOMPARE(track.thumb(length).start, thumbStart);
    }

    void smallMovesDoNotShow()
    {
        VirtualClock clock;
        ScrollTrack track(clock);
        track.report({2000, 400, 0}); // first measurement flashes the bar
        QVERIFY(track.isShowing());
        clock.advance(850);
        QVERIFY(!track.isShowing());
        track.report({2000, 400, 0.5});
        QVERIFY(!track.isShowing());
        track.report({2000, 400, 1.1});
        QVERIFY(track.isShowing());
    }

    void resizeWithNothingToScrollStaysHidden()
    {
        VirtualClock clock;
        ScrollTrack track(clock);
        track.report({401, 400, 0});
        QVERIFY(!track.isShowing());
        QVERIFY(!track.canScroll());
    }

    void hidesAfterTheLastMove()
    {
        VirtualClock clock;
        ScrollTrack track(clock);
        track.report({2000, 400, 0});
        clock.advance(850);
        QSignalSpy showing(&track, &ScrollTrack::showingChanged);
        for (int i = 1; i <= 4; ++i) {
            track.report({2000, 400, qreal(i * 10)});
            clock.advance(500);
            QVERIFY(track.isShowing());
        }
        // 500 ms after the last move; it goes 850 ms after it.
        clock.advance(349);
        QVERIFY(track.isShowing());
        clock.advance(1);
        QVERIFY(!track.isShowing());
        QCOMPARE(showing.count(), 2);
        QVERIFY(!track.isCountingDown());
        QCOMPARE(clock.pending(), 0);
    }

    void heldBarOutlivesTheCountdown()
    {
        VirtualClock clock;
        ScrollTrack track(clock);
        track.report({2000, 400, 0});
        track.hold(true);
        QVERIFY(track.isLive());
        clock.advance(2000);
        QVERIFY(track.isShowing()); // held through the countdown
        track.hold(false);          // leaving starts a new countdown
        QVERIFY(track.isShowing());
        clock.advance(849);
        QVERIFY(track.isShowing());
        clock.advance(1);
        QVERIFY(!track.isShowing());
    }

    void holdShowsAHiddenBar()
    {
        VirtualClock clock;
        ScrollTrack track(clock);
        track.report({2000, 400, 0});
        clock.advance(900);
        QVERIFY(!track.isShowing());
        track.hold(true);
        QVERIFY(track.isShowing());
        track.hold(true); // unchanged: nothing happens
        QVERIFY(track.isLive());
    }

    void paneMeasuresAndSeeks()
    {
        VirtualClock clock;
        auto* content = new QWidget;
        content->setFixedHeight(2000);
        ScrollPane pane(content, clock);
        pane.resize(300, 400);
        pane.show();
        QApplication::processEvents();
        const QScrollBar* bar = pane.verticalScrollBar();
        QCOMPARE(pane.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(pane.track()->reading().content, 2000.0);
        QCOMPARE(pane.track()->reading().window, qreal(pane.viewport()->height()));
        QVERIFY(pane.track()->seek);
        pane.track()->seek(0.5);
        QCOMPARE(pane.track()->reading().travelled, qreal(qRound(0.5 * bar->maximum())));
        QCOMPARE(bar->value(), qRound(0.5 * bar->maximum()));
        pane.track()->seek(3);
        QCOMPARE(bar->value(), bar->maximum());
        pane.track()->seek(-1);
        QCOMPARE(bar->value(), 0);
        QCOMPARE(content->width(), pane.viewport()->width()); // spans the visible width
    }

    void revealBringsAWidgetIntoView_data()
    {
        QTest::addColumn<bool>("justShown");
        QTest::newRow("laid out") << false;
        QTest::newRow("shown a moment ago") << true;
    }

    void revealBringsAWidgetIntoView()
    {
        QFETCH(bool, justShown);
        VirtualClock clock;
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        auto* top = new QLabel(QStringLiteral("top"));
        top->setFixedHeight(1500);
        layout->addWidget(top);
        auto* notice = new QLabel(QStringLiteral("That did not work."));
        notice->setFixedHeight(40);
        layout->addWidget(notice);
        layout->addStretch();
        ScrollPane pane(content, clock);
        pane.resize(300, 400);
        if (justShown)
            notice->hide();
        pane.show();
        QApplication::processEvents();
        if (justShown)
            notice->show();
        revealInScroll(notice);
        QApplication::processEvents();
        const QRect shown(notice->mapTo(pane.viewport(), QPoint(0, 0)), notice->size());
        QVERIFY2(pane.viewport()->rect().contains(shown), qPrintable(QStringLiteral("notice at %1").arg(shown.y())));
    }

    void barDrawsAndDrags()
    {
        VirtualClock clock;
        auto* content = new QWidget;
        content->setFixedHeight(2000);
        ScrollPane pane(content, clock);
        pane.resize(300, 410);
        pane.show();
        QApplication::processEvents();
        DrawnScrollbar* bar = pane.bar();
        QVERIFY(pane.track()->isShowing());
        QVERIFY(bar->takesHits());
        QCOMPARE(bar->shownOpacity(), 0.42);
        QCOMPARE(bar->capsuleWidth(), 3.0);
        QCOMPARE(bar->width(), 13);

        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(bar, &enter);
        QVERIFY(pane.track()->isLive());
        QCOMPARE(bar->shownOpacity(), 0.72);
        QCOMPARE(bar->capsuleWidth(), 7.0);
        bar->settle();
        QCOMPARE(bar->drawnOpacity(), 0.72);

        // Dragging by (span − thumb) points runs from top to bottom; further stays there.
        const qreal span = bar->span();
        const qreal thumb = pane.track()->thumb(span).length;
        QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(6, 10));
        QTest::mouseMove(bar, QPoint(6, 10 + qRound(span - thumb)));
        QCOMPARE(pane.verticalScrollBar()->value(), pane.verticalScrollBar()->maximum());
        QTest::mouseMove(bar, QPoint(6, 10 + qRound(span)));
        QCOMPARE(pane.verticalScrollBar()->value(), pane.verticalScrollBar()->maximum());
        QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(6, 10));
        QVERIFY(pane.track()->isLive()); // the pointer is still over it

        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(bar, &leave);
        QVERIFY(!pane.track()->isLive());
        clock.advance(850);
        QVERIFY(!pane.track()->isShowing());
        QVERIFY(!bar->takesHits());
        // At rest the thumb stays, faint, while there is more to see.
        QCOMPARE(bar->shownOpacity(), DrawnScrollbar::restingOpacity);
    }

    void overflowShowsAtRest_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("shown");
        QTest::newRow("taller than the pane") << 2000 << true;
        QTest::newRow("one point taller") << 401 << false;
        QTest::newRow("shorter") << 200 << false;
    }

    void overflowShowsAtRest()
    {
        QFETCH(int, height);
        QFETCH(bool, shown);
        VirtualClock clock;
        auto* content = new QWidget;
        content->setFixedHeight(height);
        ScrollPane pane(content, clock);
        pane.resize(300, 400);
        pane.show();
        QApplication::processEvents();
        // Long after the first flash, without a move.
        clock.advance(5000);
        pane.bar()->settle();
        QVERIFY(!pane.track()->isShowing());
        QCOMPARE(pane.bar()->drawnOpacity() > 0, shown);
        QVERIFY(!pane.bar()->takesHits());
        // What is drawn: the thumb's pixels at the trailing edge, or none.
        const QImage picture = pane.grab().toImage();
        bool painted = false;
        const QRect edge = pane.bar()->geometry();
        for (int y = edge.top(); y < edge.bottom() && !painted; ++y)
            painted = picture.pixelColor(edge.right() - 1, y) != picture.pixelColor(edge.left() - 20, y);
        QCOMPARE(painted, shown);
    }

    void contentNeverWidensThePane()
    {
        VirtualClock clock;
        auto* content = new QWidget;
        auto* row = new QHBoxLayout(content);
        auto* wide = new QLabel(QString(300, QLatin1Char('W')));
        row->addWidget(wide, 1);
        auto* edit = new QPushButton(QStringLiteral("Edit"));
        row->addWidget(edit);
        ScrollPane pane(content, clock);
        pane.resize(320, 400);
        pane.show();
        QApplication::processEvents();
        QCOMPARE(content->width(), pane.viewport()->width());
        const QRect button(edit->mapTo(pane.viewport(), QPoint(0, 0)), edit->size());
        QVERIFY2(pane.viewport()->rect().contains(button),
                 qPrintable(QStringLiteral("button at x %1").arg(button.x())));
        // The pane follows a narrower or a wider window.
        pane.resize(260, 400);
        QApplication::processEvents();
        QCOMPARE(content->width(), pane.viewport()->width());
        pane.resize(900, 400);
        QApplication::processEvents();
        QCOMPARE(content->width(), pane.viewport()->width());
    }

    void listsGetTheDrawnBarToo()
    {
        VirtualClock clock;
        QListWidget list;
        for (int i = 0; i < 200; ++i)
            list.addItem(QStringLiteral("Story %1").arg(i));
        list.resize(240, 300);
        DrawnScrollbar* bar = DrawnScrollbar::attach(&list, clock);
        list.show();
        QApplication::processEvents();
        QCOMPARE(list.verticalScrollMode(), QAbstractItemView::ScrollPerPixel);
        QCOMPARE(list.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(bar->track()->reading().window, qreal(list.viewport()->height()));
        QVERIFY(bar->track()->reading().content > 1000);
        bar->track()->seek(1);
        QCOMPARE(list.verticalScrollBar()->value(), list.verticalScrollBar()->maximum());
        QCOMPARE(bar->track()->progress(), 1.0);
    }

    // Rows whose height follows their width, in a column with margins: the
    // pane scrolls exactly what their height at its width leaves out of
    // sight, and nothing while they fit. (Their minimum size hint, taken at
    // their narrowest, is taller: content sized by it scrolled empty space.)
    void wrappedContentScrollsOnlyWhatItNeeds_data()
    {
        QTest::addColumn<int>("area");
        QTest::newRow("fits") << 60000;
        QTest::newRow("overflows") << 300000;
    }
    void wrappedContentScrollsOnlyWhatItNeeds()
    {
        QFETCH(int, area);
        VirtualClock clock;
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(18, 18, 18, 18);
        column->setSpacing(20);
        for (int i = 0; i < 2; ++i)
            column->addWidget(new FlowingBlock(area / 2));
        column->addStretch(1);
        ScrollPane pane(content, clock);
        pane.resize(620, 360);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const int width = pane.viewport()->width();
        const int needed = content->heightForWidth(width);
        QVERIFY(content->minimumSizeHint().height() > qMax(needed, pane.viewport()->height()));
        QTRY_COMPARE(pane.verticalScrollBar()->maximum(), qMax(0, needed - pane.viewport()->height()));
        QCOMPARE(content->height(), qMax(needed, pane.viewport()->height()));
    }

    // A pane with a lower fade: while content lies below, its last points
    // fade into the ground, so the lowest row in sight is never drawn cut
    // off at the edge; at the end the fade goes.
    void theLowerFadeShowsWhileMoreLiesBelow()
    {
        VirtualClock clock;
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        for (int i = 0; i < 40; ++i) {
            auto* row = new QLabel(QStringLiteral("Row %1").arg(i));
            row->setAutoFillBackground(true);
            QPalette palette = row->palette();
            palette.setColor(QPalette::Window, Qt::red);
            row->setPalette(palette);
            column->addWidget(row);
        }
        ScrollPane pane(content, clock);
        const QColor ground = Ink::surface.resolve();
        pane.setLowerFade(Ink::surface);
        pane.resize(300, 200);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        QWidget* fade = pane.lowerFade();
        QVERIFY(fade);
        QTRY_VERIFY(fade->isVisible());
        const QRect viewport = pane.viewport()->geometry();
        QCOMPARE(fade->geometry().bottom(), viewport.bottom());
        QCOMPARE(fade->width(), viewport.width());
        // The lowest line in sight is the ground, whatever row lies there.
        const QImage shot = pane.grab().toImage();
        for (int x = viewport.left(); x < viewport.right() - 20; x += 10)
            QCOMPARE(shot.pixelColor(x, viewport.bottom()).rgb(), ground.rgb());
        pane.verticalScrollBar()->setValue(pane.verticalScrollBar()->maximum());
        QVERIFY(!fade->isVisible());
        pane.verticalScrollBar()->setValue(0);
        QVERIFY(fade->isVisible());
        pane.setLowerFade(std::nullopt);
        QVERIFY(!pane.lowerFade());
    }

    void aWidthHintBoxHintsThePaneAsAPlainContainerDoes_data()
    {
        QTest::addColumn<int>("area");
        QTest::addColumn<bool>("floored");
        QTest::newRow("short") << 400 * 60 << false;
        QTest::newRow("short, a floor short of the cap") << 400 * 60 << true;
        QTest::newRow("tall") << 400 * 3000 << false;
        QTest::newRow("tall, a floor at the cap") << 400 * 3000 << true;
    }

    void aWidthHintBoxHintsThePaneAsAPlainContainerDoes()
    {
        // The pane's hint is the same for both containers; a box whose least
        // height already fills the hint has no height asked at the hint's width.
        QFETCH(int, area);
        QFETCH(bool, floored);
        const auto fill = [area](QWidget* content) {
            auto* column = new QVBoxLayout(content);
            column->setContentsMargins(10, 12, 10, 12);
            column->addWidget(new QLabel(QStringLiteral("Heading"), content));
            auto* block = new FlowingBlock(area);
            column->addWidget(block);
            return block;
        };
        auto* plain = new QWidget;
        fill(plain);
        ScrollPane plainPane(plain);
        auto* box = new WidthHintBox;
        FlowingBlock* block = fill(box);
        if (floored)
            box->setHeightFloor([area](int width, int) { return area / qMax(1, width - 20); });
        ScrollPane boxPane(box);
        block->asked = 0;
        QCOMPARE(boxPane.sizeHint(), plainPane.sizeHint());
        const int cap = 24 * boxPane.fontMetrics().height();
        if (floored && boxPane.sizeHint().height() == cap)
            QCOMPARE(block->asked, 0);
        // Asked again, the pane keeps its first answer, as the plain one does.
        QCOMPARE(boxPane.sizeHint(), plainPane.sizeHint());
    }

    // The keyboard's place is never out of view: Tab wrapping round from the
    // bar's "Done" into a pane scrolled to its end shows the first field,
    // Shift+Tab from "Done" the last, and Tab through the pane each field
    // in turn, clear of the lower fade.
    void theFocusedControlComesIntoView_data()
    {
        QTest::addColumn<bool>("atEnd");
        QTest::addColumn<bool>("forward");
        QTest::newRow("Tab from Done with the pane at its end") << true << true;
        QTest::newRow("Shift+Tab from Done with the pane at its start") << false << false;
    }
    void theFocusedControlComesIntoView()
    {
        QFETCH(bool, atEnd);
        QFETCH(bool, forward);
        FieldSheet sheet;
        QVERIFY(sheet.show());
        QScrollBar* bar = sheet.pane->verticalScrollBar();
        QVERIFY(bar->maximum() > 1500);
        bar->setValue(atEnd ? bar->maximum() : 0);
        sheet.done->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(sheet.done, forward ? Qt::Key_Tab : Qt::Key_Backtab);
        QLineEdit* expected = forward ? sheet.fields.first() : sheet.fields.last();
        QCOMPARE(QApplication::focusWidget(), expected);
        QVERIFY2(sheet.inView(expected), qPrintable(QStringLiteral("at y %1").arg(sheet.placed(expected).y())));
        // Typing goes where the reader sees it.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("seen"));
        QCOMPARE(expected->text(), QStringLiteral("seen"));
        // Every stop of a round through the pane shows as it is reached.
        for (int i = 0; i < sheet.fields.size() + 2; ++i) {
            QTest::keyClick(QApplication::focusWidget(), forward ? Qt::Key_Tab : Qt::Key_Backtab);
            QWidget* now = QApplication::focusWidget();
            QVERIFY(now);
            if (now == sheet.done)
                break;
            if (now == sheet.tall) {
                // Taller than the view: part of it, with its caret.
                QVERIFY(sheet.pane->viewport()->rect().intersects(sheet.placed(now)));
                continue;
            }
            QVERIFY2(sheet.inView(now), qPrintable(now->objectName()));
        }
    }

    // A mnemonic's control shows too; a click, the screen moving the focus
    // (it brings into view what it means to show), a window coming back to
    // the front and a box taller than the view that partly shows leave the
    // pane where it is; a text box taller than the view shows its caret.
    void onlyTheKeyboardAndTheScreenMoveThePane_data()
    {
        QTest::addColumn<int>("reason");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("moves");
        QTest::newRow("a mnemonic") << int(Qt::ShortcutFocusReason) << "field.20" << true;
        QTest::newRow("given by the screen") << int(Qt::OtherFocusReason) << "field.20" << false;
        QTest::newRow("a click") << int(Qt::MouseFocusReason) << "field.20" << false;
        QTest::newRow("the window back in front") << int(Qt::ActiveWindowFocusReason) << "field.20" << false;
        QTest::newRow("a tall box that partly shows") << int(Qt::ShortcutFocusReason) << "box" << false;
        QTest::newRow("a tall text box shows its caret") << int(Qt::ShortcutFocusReason) << "tall" << true;
    }
    void onlyTheKeyboardAndTheScreenMoveThePane()
    {
        QFETCH(int, reason);
        QFETCH(QString, target);
        QFETCH(bool, moves);
        FieldSheet sheet;
        QVERIFY(sheet.show());
        auto* widget = sheet.window.findChild<QWidget*>(target);
        QVERIFY(widget);
        // Just short of the target: its top edge shows at the view's foot.
        QScrollBar* bar = sheet.pane->verticalScrollBar();
        bar->setValue(widget->mapTo(sheet.pane->widget(), QPoint(0, 0)).y() - sheet.pane->viewport()->height() + 10);
        const int before = sheet.scrolled();
        QVERIFY(!sheet.inView(widget));
        widget->setFocus(Qt::FocusReason(reason));
        QCOMPARE(QApplication::focusWidget(), widget);
        QApplication::processEvents();
        QCOMPARE(sheet.scrolled() != before, moves);
        if (moves && widget != sheet.tall)
            QVERIFY(sheet.inView(widget));
    }

    // Focus that leaves a control just disabled (a button busy after its
    // own press) goes on where it stands: nothing moves under the pointer.
    void aDisabledControlsFocusMovesNothing()
    {
        FieldSheet sheet;
        auto* press = new QPushButton(QStringLiteral("Send"));
        press->setFocusPolicy(Qt::StrongFocus);
        // Between the sixth field and the seventh, the seventh next in Tab order.
        static_cast<QVBoxLayout*>(sheet.pane->widget()->layout())->insertWidget(12, press);
        QWidget::setTabOrder(press, sheet.fields[6]);
        QVERIFY(sheet.show());
        // "Send" at the view's foot, the field after it out of view below.
        QScrollBar* bar = sheet.pane->verticalScrollBar();
        const QRect sent(press->mapTo(sheet.pane->widget(), QPoint(0, 0)), press->size());
        bar->setValue(sent.bottom() + 2 - sheet.pane->viewport()->height());
        press->setFocus(Qt::MouseFocusReason);
        const int before = sheet.scrolled();
        QVERIFY(!sheet.pane->viewport()->rect().intersects(sheet.placed(sheet.fields[6])));
        press->setEnabled(false);
        QVERIFY(QApplication::focusWidget() != press);
        QApplication::processEvents();
        QCOMPARE(sheet.scrolled(), before);
    }

    void shortContentNeverShows()
    {
        VirtualClock clock;
        auto* content = new QLabel(QStringLiteral("short"));
        ScrollPane pane(content, clock);
        pane.resize(300, 400);
        pane.show();
        QApplication::processEvents();
        pane.track()->stir();
        QCOMPARE(pane.bar()->shownOpacity(), 0.0);
        QVERIFY(!pane.bar()->takesHits());
    }
};

QTEST_MAIN(TestScrolling)
#include "tst_scrolling.moc"
