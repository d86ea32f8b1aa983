// The reading column and its foot as a reader uses them, against the stand-in
// host: rows kept by turn id, paging, the scroll requests, the held foot while
// a passage streams, the notices and troubles at the foot, and the whole
// loop from the composer to a settled passage.

#include "paintlog.h"
#include "readingtesting.h"

#include "emberbutton.h"
#include "inkfield.h"
#include "notice.h"
#include "reading/passagecontrols.h"
#include "reading/passageview.h"
#include "prose.h"
#include "softbreaks.h"
#include "proseview.h"
#include "reading/livepassageview.h"
#include "reading/playermove.h"
#include "reading/liveprose.h"
#include "reading/readerfoot.h"

#include <QAbstractButton>
#include <QVariantAnimation>
#include "scrollpane.h"
#include <QLabel>
#include <QPaintEvent>
#include <QScreen>
#include <QTextBlock>
#include <QTextLayout>
#include <QMoveEvent>
#include <QSignalSpy>
#include <QTextDocument>

using namespace readingtesting;
using storyhost::Json;

namespace {

using WidgetLog = testsupport::PaintLog;

QString lanterns(int from, int count)
{
    QString text;
    for (int i = from; i < from + count; ++i)
        text += QStringLiteral("lantern%1 ").arg(i);
    return text;
}

// Streams the lantern words 0 to 599, forty to a delta, each waited for in
// the live passage (and, with `layOut`, the column laid out after it); `text`
// grows by what was sent. False when a delta did not show.
bool streamLanterns(Reading& r, storyhost::faults::StreamControl& stream, QString& text, bool layOut)
{
    for (int next = 0; next < 600; next += 40) {
        const QString words = lanterns(next, 40);
        text += words;
        stream.send(line(Json{{"type", "delta"}, {"delta", words.toStdString()}}));
        if (!QTest::qWaitFor([&] { return r.column->foot()->live()->prose()->toPlainText().startsWith(text); }))
            return false;
        if (layOut)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    return true;
}

} // namespace

class TestReadingColumn : public QObject {
    Q_OBJECT

private slots:
    void opensAtTheLatestThreeAndItsEnd()
    {
        Reading r(10);
        QCOMPARE(r.column->window().drawn(), (PassageWindow::Range{7, 3}));
        QCOMPARE(r.column->rows().size(), 2); // the latest stands in the foot
        QCOMPARE(r.column->foot()->footPassage()->turnID(), QStringLiteral("turn_10"));
        QTRY_VERIFY(r.bar()->maximum() > 0);
        QTRY_COMPARE(r.bar()->value(), r.bar()->maximum());
        QVERIFY(r.column->atFoot());
        QVERIFY(r.column->laterButton()->isHidden());
        QVERIFY(!r.column->earlierButton()->isHidden());
        QCOMPARE(r.column->rows().first()->objectName(), QStringLiteral("reader.passage.turn_8"));
        QCOMPARE(r.column->rows().first()->accessibleName(), QStringLiteral("Passage 8"));
    }

    void earlierKeepsRowsAndTheOldFirstAtTheTop()
    {
        Reading r(10, {700, 460});
        QTRY_COMPARE(r.bar()->value(), r.bar()->maximum());
        PassageView* first = r.column->row(QStringLiteral("turn_8"));
        PassageView* second = r.column->row(QStringLiteral("turn_9"));
        QTest::mouseClick(r.column->earlierButton(), Qt::LeftButton);
        QTRY_COMPARE(r.column->rows().size(), 5);
        QCOMPARE(r.column->row(QStringLiteral("turn_8")), first);
        QCOMPARE(r.column->row(QStringLiteral("turn_9")), second);
        QTRY_COMPARE(r.bar()->value(), r.top(first));
        QVERIFY(!r.column->atFoot());
        // Entries of the drawn rows only.
        QVERIFY(r.column->passageTops().entry(QStringLiteral("turn_8")).value_or(false));
        QCOMPARE(r.column->passageTops().entry(QStringLiteral("turn_5")), std::optional<bool>(false));
    }

    void earlierFetchesAnOlderPage()
    {
        Reading r(30); // the host sends the latest 24; six more are older
        QVERIFY(r.store().nextTurnPageBefore().has_value());
        QTest::mouseClick(r.column->earlierButton(), Qt::LeftButton);
        QTRY_COMPARE(r.column->window().drawn().count, 6);
        for (int i = 0; i < 6; ++i)
            QTest::mouseClick(r.column->earlierButton(), Qt::LeftButton);
        QTRY_COMPARE(r.column->window().drawn().first, 0);
        const QString first = r.column->window().visibleIDs().value(r.column->window().drawn().first);
        QTest::mouseClick(r.column->earlierButton(), Qt::LeftButton); // fetches the older page
        QTRY_VERIFY(!r.store().nextTurnPageBefore().has_value());
        QTRY_COMPARE(r.column->window().drawn().first, r.column->window().position(first).value() - 3);
        QCOMPARE(r.store().story()->turns.size(), 30);
        QTRY_COMPARE(r.bar()->value(), r.top(r.column->row(first)));
        QVERIFY(r.column->earlierButton()->isVisible());
    }

    void aNewPassageReturnsToTheEndAndHoldsTheFoot()
    {
        Reading r(10);
        QTest::mouseClick(r.column->earlierButton(), Qt::LeftButton);
        QTRY_COMPARE(r.column->window().drawn().count, 6);
        auto stream = r.commandNextTurn();
        r.store().send(Domain::ActionMode::act, QStringLiteral("Knock"));
        QCOMPARE(r.column->window().drawn(), (PassageWindow::Range{7, 3}));
        QCOMPARE(r.column->rows().size(), 3);
        QVERIFY(r.column->foot()->live());
        QVERIFY(r.column->foot()->live()->waiting()->isVisible());
        QTRY_COMPARE(r.bar()->value(), r.bar()->maximum());
        QTRY_VERIFY(r.column->atFoot());
        QVERIFY(!r.column->holdsFoot());
        // The rows' documents as they stand.
        QList<int> revisions;
        const QList<PassageView*> rows = r.column->rows();
        for (PassageView* row : rows)
            revisions.append(row->prose()->document()->revision());

        stream->send(line(Json{{"type", "phase"}, {"phase", "writing"}}));
        stream->send(line(Json{{"type", "delta"}, {"delta", "The door "}}));
        QTRY_VERIFY(r.column->isWriting());
        QVERIFY(r.column->holdsFoot());
        QCOMPARE(r.column->foot()->minimumHeight(), int(r.column->readingArea()) - 27);
        QTRY_COMPARE(r.bar()->value(), std::min(r.top(r.column->foot()), r.bar()->maximum()));
        stream->send(line(Json{{"type", "delta"}, {"delta", "opens *slowly*."}}));
        QTRY_COMPARE(r.column->foot()->live()->prose()->toPlainText(),
                     QStringLiteral("The door opens slowly.\u2009\u258F"));
        // A delta touched no row.
        QCOMPARE(r.column->rows(), rows);
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(rows[i]->prose()->document()->revision(), revisions[i]);
        r.settleWith(*stream, 11, "The door opens slowly.");
        QTRY_VERIFY(!r.store().generation());
        QTRY_VERIFY(r.column->foot()->footPassage());
        QCOMPARE(r.column->foot()->footPassage()->turnID(), QStringLiteral("turn_11"));
        QVERIFY(r.column->holdsFoot());
        QVERIFY(!r.column->foot()->live());
    }

    // A passage starting at the foot: the column's own scroll that brings the
    // foot to the top keeps the reader at the foot all the way (the end
    // moving away as room is made below is not their leaving it), so the
    // toolbar's "Latest passage" neither shows nor goes. The drawn bar lies
    // over the page in the column's margin and paints it itself: its thumb,
    // moving as lines are added, draws no part of the column under it.
    void aPassageStartingKeepsTheReaderAtTheFoot()
    {
        Reading r(10, {700, 640}, true);
        QTRY_COMPARE(r.bar()->value(), r.bar()->maximum());
        QTRY_VERIFY(r.column->atFoot());
        DrawnScrollbar* drawn = r.column->pane()->bar();
        QVERIFY(drawn->paintsPage());
        QSignalSpy atFoot(r.column, &ReadingColumn::atFootChanged);
        QSignalSpy footInView(r.column, &ReadingColumn::footInViewChanged);
        auto stream = r.commandNextTurn();
        r.store().send(Domain::ActionMode::act, QStringLiteral("Knock"));
        stream->send(line(Json{{"type", "phase"}, {"phase", "writing"}}));
        stream->send(line(Json{{"type", "delta"}, {"delta", "The door "}}));
        QTRY_VERIFY(r.column->holdsFoot());
        const auto held = [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            auto* scroll = r.column->findChild<QVariantAnimation*>(QString(), Qt::FindDirectChildrenOnly);
            return scroll && scroll->state() != QAbstractAnimation::Running &&
                   r.column->window().scrollRequest()->target == ReaderIDs::footID &&
                   r.bar()->value() == r.top(r.column->foot());
        };
        QTRY_VERIFY(held());
        QVERIFY(r.column->atFoot());
        QCOMPARE(atFoot.count(), 0);
        QCOMPARE(footInView.count(), 0);
        // Lines added past the view move the thumb: the column under the bar
        // is not drawn again with it.
        QWidget* content = r.column->content();
        WidgetLog log(content);
        WidgetLog barLog(drawn);
        QString text = QStringLiteral("The door ");
        QVERIFY(streamLanterns(r, *stream, text, false));
        QVERIFY(log.paintsPending(QPoint(30, r.bar()->value() + 10)));
        QTRY_VERIFY(!barLog.painted.isEmpty());
        const QRect strip(content->mapFromGlobal(drawn->mapToGlobal(QPoint(0, 0))), drawn->size());
        QVERIFY2(!log.painted.intersects(strip), qPrintable(QString::number(log.painted.boundingRect().right())));
        r.settleWith(*stream, 11, text.toStdString());
        QTRY_VERIFY(!r.store().generation());
    }

    // The first words arriving while the column is still on its way back to
    // the end (its scroll slowed here to last) bring the foot to the top as
    // at the end; the column does not follow the end of the text down as it
    // grows.
    void wordsOnTheWayBackToTheEndHoldTheFootInPlace()
    {
        Reading r(10);
        QTRY_COMPARE(r.bar()->value(), r.bar()->maximum());
        r.bar()->setValue(0);
        QTRY_VERIFY(!r.column->atFoot());
        auto stream = r.commandNextTurn();
        r.store().send(Domain::ActionMode::act, QStringLiteral("Knock"));
        QVariantAnimation* scroll = nullptr;
        QTRY_VERIFY((scroll = r.column->findChild<QVariantAnimation*>(QString(), Qt::FindDirectChildrenOnly)) &&
                    scroll->state() == QAbstractAnimation::Running);
        QCOMPARE(r.column->window().scrollRequest()->target, ReaderIDs::bottomAnchor);
        scroll->setDuration(3'600'000);
        QVERIFY(!r.column->atFoot());
        stream->send(line(Json{{"type", "phase"}, {"phase", "writing"}}));
        stream->send(line(Json{{"type", "delta"}, {"delta", "The door "}}));
        QTRY_VERIFY(r.column->holdsFoot());
        QCOMPARE(r.column->window().scrollRequest()->target, ReaderIDs::footID);
        scroll->setDuration(300);
        const auto held = [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            return scroll->state() != QAbstractAnimation::Running && r.bar()->value() == r.top(r.column->foot());
        };
        QTRY_VERIFY(held());
        // Lines well past the view: the page stays where it is.
        const int at = r.bar()->value();
        QString text = QStringLiteral("The door ");
        QVERIFY(streamLanterns(r, *stream, text, true));
        QVERIFY(r.column->foot()->height() > r.column->pane()->viewport()->height());
        QCOMPARE(r.bar()->value(), at);
        QVERIFY(scroll->state() != QAbstractAnimation::Running);
        r.settleWith(*stream, 11, text.toStdString());
        QTRY_VERIFY(!r.store().generation());
    }

    // A passage that breaks off while the foot is held: the failure notice
    // keeps its natural height; the held room stays below it.
    void aHeldFootsFailureNoticeKeepsItsHeight()
    {
        Reading r(3);
        auto stream = r.commandNextTurn();
        r.store().send(Domain::ActionMode::act, QStringLiteral("Knock"));
        stream->send(line(Json{{"type", "phase"}, {"phase", "writing"}}));
        stream->send(line(Json{{"type", "delta"}, {"delta", "The door "}}));
        QTRY_VERIFY(r.column->holdsFoot());
        stream->end();
        QTRY_VERIFY(!r.store().generation());
        QTRY_VERIFY(!r.column->foot()->notices().isEmpty());
        QVERIFY(r.column->holdsFoot());
        QVERIFY(r.column->foot()->minimumHeight() > 300);
        Notice* notice = r.column->foot()->notices().last();
        QTRY_VERIFY(notice->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const int natural = notice->hasHeightForWidth() ? notice->heightForWidth(notice->width())
                                                        : notice->sizeHint().height();
        QVERIFY2(notice->height() <= natural + 1,
                 qPrintable(QStringLiteral("%1 tall, %2 natural").arg(notice->height()).arg(natural)));
        QVERIFY(notice->height() < 200);
    }

    // Deltas arriving together are drawn together, and the passage settles
    // with the prose drawn while it streamed: nothing is written or laid out
    // again. The foot passage before it moves up as a row, as it was drawn.
    void aBurstIsDrawnTogetherAndSettlesInPlace()
    {
        Reading r(4);
        PassageView* formerFoot = r.column->foot()->footPassage();
        QVERIFY(formerFoot);
        auto stream = r.commandNextTurn();
        r.store().send(Domain::ActionMode::act, QStringLiteral("Knock"));
        QTRY_VERIFY(r.column->foot()->live());
        QTRY_VERIFY(r.column->rows().contains(formerFoot));
        stream->send(line(Json{{"type", "phase"}, {"phase", "writing"}}));
        stream->send(line(Json{{"type", "delta"}, {"delta", "Rain "}}));
        QTRY_VERIFY(r.column->foot()->live()->prose()->isVisible());
        ProseView* prose = r.column->foot()->live()->prose();
        PlayerMove* move = r.column->foot()->live()->move();
        QVERIFY(!prose->document()->isUndoRedoEnabled());
        QSignalSpy drawn(prose->document(), &QTextDocument::contentsChanged);
        std::string burst;
        QString text = QStringLiteral("Rain ");
        for (int i = 0; i < 400; ++i) {
            const QString word = i % 50 == 49 ? QStringLiteral("*worked*.\n\n") : QStringLiteral("worked ");
            burst += line(Json{{"type", "delta"}, {"delta", word.toStdString()}});
            text += word;
        }
        stream->send(burst);
        QTextDocument streamed;
        Prose::fill(&streamed, Prose::streaming(text));
        QTRY_COMPARE(r.column->foot()->live()->prose()->toPlainText(), streamed.toPlainText() + LiveProse::caret);
        QVERIFY2(drawn.count() < 40, qPrintable(QString::number(drawn.count())));
        r.settleWith(*stream, 5, text.toStdString());
        QTRY_VERIFY(r.column->foot()->footPassage());
        QCOMPARE(r.column->foot()->footPassage()->turnID(), QStringLiteral("turn_5"));
        QCOMPARE(r.column->foot()->footPassage()->prose(), prose);
        // The move block above it too, showing the turn's move.
        QCOMPARE(r.column->foot()->footPassage()->move(), move);
        QVERIFY(move->isVisible());
        QCOMPARE(move->current(), PlayerMove::shown(r.store().story()->turns.last().action));
        QTextDocument fresh;
        Prose::fill(&fresh, Prose::attributed(text));
        QCOMPARE(prose->toPlainText(), fresh.toPlainText());
        // Named as it reads, without its emphasis marks.
        QString shown;
        for (const Prose::Run& run : Prose::attributed(text))
            shown += run.text;
        QCOMPARE(prose->accessibleName(), shown);
        QVERIFY(prose->isVisible());
        // Identified as any settled passage's prose, not as the live passage's.
        QCOMPARE(prose->objectName(), r.column->rows().last()->prose()->objectName());
        QVERIFY(!r.column->findChild<ProseView*>(QStringLiteral("reader.live.prose")));
    }

    // A passage far longer than a frame lays out, arriving at once and
    // settling at once, is drawn a frame's share at a time (no change of the
    // live prose adds more than LiveProse::shownPerCall characters beside the
    // paragraph being written), and
    // settles in its place once it shows whole, with the prose drawn there.
    void aFloodIsDrawnAFramesShareAtATimeAndSettlesInPlace()
    {
        Reading r(4);
        auto stream = r.commandNextTurn();
        r.store().send(Domain::ActionMode::act, QStringLiteral("Knock"));
        QTRY_VERIFY(r.column->foot()->live());
        stream->send(line(Json{{"type", "phase"}, {"phase", "writing"}}));
        QString text;
        while (text.size() < 6 * LiveProse::shownPerCall)
            text += lanterns(0, 40) + QStringLiteral("\n\n");
        stream->send(line(Json{{"type", "delta"}, {"delta", "Rain "}}));
        QTRY_VERIFY(r.column->foot()->live()->prose()->isVisible());
        ProseView* prose = r.column->foot()->live()->prose();
        qsizetype largest = 0;
        int changes = 0;
        connect(prose->document(), &QTextDocument::contentsChange, this, [&](int, int, int added) {
            largest = std::max<qsizetype>(largest, added);
            ++changes;
        });
        text.prepend(QStringLiteral("Rain "));
        stream->send(line(Json{{"type", "delta"}, {"delta", text.mid(5).toStdString()}}));
        r.settleWith(*stream, 5, text.toStdString());
        QTRY_VERIFY_WITH_TIMEOUT(r.column->foot()->footPassage(), 20'000);
        QCOMPARE(r.column->foot()->footPassage()->turnID(), QStringLiteral("turn_5"));
        QCOMPARE(r.column->foot()->footPassage()->prose(), prose);
        QVERIFY(!r.column->foot()->live());
        // The new characters, and the paragraph being written put in again.
        QVERIFY2(largest <= LiveProse::shownPerCall + LiveProse::longestTail, qPrintable(QString::number(largest)));
        QVERIFY(changes >= 6);
        QTextDocument fresh;
        Prose::fill(&fresh, Prose::attributed(text));
        QCOMPARE(SoftBreaks::text(prose->document()), SoftBreaks::text(&fresh));
    }

    // A passage that settles where it was written is not drawn again: of its
    // prose only the paragraph the caret was in is painted (from the line
    // above it), and what the window then shows is what the column draws
    // afresh.
    void aSettledPassageRepaintsOnlyTheLinesThatChanged()
    {
        Reading r(4);
        auto stream = r.commandNextTurn();
        r.store().send(Domain::ActionMode::act, QStringLiteral("Knock"));
        const QString text = lanterns(0, 40) + QStringLiteral("\n\n") + lanterns(40, 30);
        stream->send(line(Json{{"type", "phase"}, {"phase", "writing"}}));
        stream->send(line(Json{{"type", "delta"}, {"delta", text.toStdString()}}));
        QTRY_VERIFY(r.column->foot()->live() && r.column->foot()->live()->prose()->isVisible() &&
                    r.column->foot()->live()->prose()->toPlainText().endsWith(LiveProse::caret));
        ProseView* prose = r.column->foot()->live()->prose();
        QTRY_COMPARE(r.bar()->value(), std::min(r.top(r.column->foot()), r.bar()->maximum()));
        WidgetLog log(prose->viewport());
        QVERIFY(log.paintsPending(QPoint(0, 0)));
        // The line above the caret's paragraph, in the prose.
        const QTextBlock before = prose->document()->lastBlock().previous();
        QVERIFY(before.isValid() && before.position() > 0);
        const QTextLayout* layout = before.layout();
        const int above = int(layout->position().y() + layout->lineAt(layout->lineCount() - 1).y());
        QVERIFY(above > 100);
        const QRect proseArea(prose->mapTo(r.screen.get(), QPoint(0, 0)), prose->size());
        log.painted = QRegion();

        r.settleWith(*stream, 5, text.toStdString());
        QTRY_VERIFY(r.column->foot()->footPassage() && r.column->foot()->footPassage()->prose() == prose);
        QTRY_VERIFY(r.column->foot()->footPassage()->controls() &&
                    r.column->foot()->footPassage()->controls()->isVisible());
        QCOMPARE(QRect(prose->mapTo(r.screen.get(), QPoint(0, 0)), prose->size()), proseArea);
        QVERIFY(log.paintsPending(QPoint(0, prose->height() - 1)));
        QVERIFY2(log.painted.boundingRect().top() >= above,
                 qPrintable(QStringLiteral("painted from %1, the line above the caret's paragraph at %2")
                                .arg(log.painted.boundingRect().top())
                                .arg(above)));
        // Nothing stale: the window shows the foot as it is drawn now.
        QWidget* window = r.screen.get();
        const QRect foot = QRect(r.column->foot()->mapTo(window, QPoint(0, 0)), r.column->foot()->size())
                               .intersected(QRect(r.column->pane()->viewport()->mapTo(window, QPoint(0, 0)),
                                                  r.column->pane()->viewport()->size()));
        const QImage shown = window->screen()->grabWindow(window->winId()).toImage().copy(foot).convertToFormat(
            QImage::Format_ARGB32_Premultiplied);
        const QImage drawn = window->grab(foot).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(shown.size(), drawn.size());
        QVERIFY(shown == drawn);
    }

    // A passage growing past the room held for it leaves the rows above it
    // alone, even one taller than the foot (a long passage just settled):
    // they are neither squeezed nor moved, and of the passage being written
    // only its new lines are drawn, never again the first one.
    void aGrowingPassageLeavesTheRowsAboveInPlace()
    {
        Reading r(3);
        auto first = r.commandNextTurn();
        r.store().send(Domain::ActionMode::act, QStringLiteral("Knock"));
        QTRY_VERIFY(r.column->foot()->live());
        const QString longText = lanterns(0, 400);
        first->send(line(Json{{"type", "delta"}, {"delta", longText.toStdString()}}));
        r.settleWith(*first, 4, longText.toStdString());
        QTRY_VERIFY(r.column->foot()->footPassage() && r.column->foot()->footPassage()->turnID() == QStringLiteral("turn_4"));
        PassageView* tall = r.column->foot()->footPassage();

        auto second = r.commandNextTurn();
        // A move of its own, past the double-press window of the last.
        r.h.clock().advance(1'000);
        r.store().send(Domain::ActionMode::act, QStringLiteral("Knock"));
        QTRY_VERIFY(r.column->rows().contains(tall));
        // Back at the end, as the passage starts, before its first words.
        QTRY_COMPARE(r.bar()->value(), r.bar()->maximum());
        QTRY_VERIFY(r.column->atFoot());
        second->send(line(Json{{"type", "phase"}, {"phase", "writing"}}));
        // A few lines: an edit at the end redraws from the line above it.
        QString text = lanterns(1000, 40);
        second->send(line(Json{{"type", "delta"}, {"delta", text.toStdString()}}));
        QTRY_VERIFY(r.column->holdsFoot());
        ProseView* prose = r.column->foot()->live()->prose();
        // The scroll that brings the foot to the top is over.
        const auto held = [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            auto* scroll = r.column->findChild<QVariantAnimation*>(QString(), Qt::FindDirectChildrenOnly);
            return (!scroll || scroll->state() != QAbstractAnimation::Running) &&
                   r.column->window().scrollRequest()->target == ReaderIDs::footID &&
                   r.bar()->value() == r.top(r.column->foot());
        };
        QTRY_VERIFY(held());
        QVERIFY(tall->height() > r.column->foot()->height());
        QTRY_VERIFY(prose->toPlainText().startsWith(text));

        WidgetLog rowLog(tall);
        WidgetLog footLog(r.column->foot());
        WidgetLog proseLog(prose->viewport());
        const int lineHeight = QFontMetrics(prose->document()->defaultFont()).lineSpacing();
        const int heldHeight = r.column->foot()->height();
        // Word by word until the passage runs well past the room held for it.
        for (int next = 1040; prose->height() < heldHeight + 6 * lineHeight; next += 6) {
            const QString words = lanterns(next, 6);
            text += words;
            second->send(line(Json{{"type", "delta"}, {"delta", words.toStdString()}}));
            QTRY_VERIFY(prose->toPlainText().startsWith(text));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
        // The barrier's pixel: on the third line, in view.
        QVERIFY(proseLog.paintsPending(QPoint(0, 2 * lineHeight + lineHeight / 2)));
        QVERIFY(r.column->foot()->height() > heldHeight);
        QCOMPARE(rowLog.resizes, 0);
        QCOMPARE(rowLog.moves, 0);
        QCOMPARE(footLog.moves, 0);
        const QRect firstLine(0, 0, prose->viewport()->width(), lineHeight);
        QVERIFY2(!proseLog.painted.intersects(firstLine),
                 qPrintable(QStringLiteral("painted %1 of %2 lines").arg(proseLog.painted.boundingRect().height() / lineHeight)
                                .arg(prose->height() / lineHeight)));
        r.settleWith(*second, 5, text.toStdString());
        QTRY_VERIFY(!r.store().generation());
    }

    // The host's passage differs from what streamed. Shown in the live
    // passage before the stream ends (a passage frame, drawn there some
    // milliseconds later), that prose settles in place; never shown there (the
    // stream ends with the host's whole story alone), it is drawn afresh.
    void aDifferentSettledText_data()
    {
        QTest::addColumn<bool>("shownLive");
        QTest::newRow("never shown live: drawn afresh") << false;
        QTest::newRow("shown live: settles in place") << true;
    }

    void aDifferentSettledText()
    {
        QFETCH(bool, shownLive);
        Reading r(4);
        auto stream = r.commandNextTurn();
        r.store().send(Domain::ActionMode::act, QStringLiteral("Knock"));
        QTRY_VERIFY(r.column->foot()->live());
        stream->send(line(Json{{"type", "delta"}, {"delta", "The door "}}));
        QTRY_VERIFY(r.column->foot()->live()->prose()->isVisible());
        ProseView* prose = r.column->foot()->live()->prose();
        // Shown, not only arrived: a passage with nothing revealed yet is
        // taken over whatever settles.
        QTRY_VERIFY(prose->toPlainText().startsWith(QStringLiteral("The door")));
        const Json turn = storyhost::makeTurn(5, "act", "Knock", "A window *opens*.");
        Json settled;
        {
            auto guard = r.host().lock();
            Json& story = *storyhost::findStory(r.host().state(), "s1");
            story["turns"].push_back(turn);
            story["revision"] = story["revision"].get<int>() + 1;
            settled = storyhost::storyForAnswer(story);
        }
        if (shownLive) {
            stream->send(line(Json{{"type", "turn"}, {"turn", turn}}));
            QTextDocument shown;
            Prose::fill(&shown, Prose::streaming(QStringLiteral("A window *opens*.")));
            QTRY_COMPARE(prose->toPlainText(), shown.toPlainText() + LiveProse::caret);
            stream->send(line(Json{{"type", "done"}, {"revision", settled["revision"]}}));
        } else {
            stream->send(line(Json{{"type", "done"}, {"story", settled}}));
        }
        stream->end();
        QTRY_VERIFY(r.column->foot()->footPassage());
        QCOMPARE(r.column->foot()->footPassage()->turnID(), QStringLiteral("turn_5"));
        QCOMPARE(r.column->foot()->footPassage()->prose() == prose, shownLive);
        QCOMPARE(r.column->foot()->footPassage()->prose()->toPlainText(), QStringLiteral("A window opens."));
    }

    void textAwayFromTheFootDoesNotScroll()
    {
        Reading r(10);
        auto stream = r.commandNextTurn();
        r.store().send(Domain::ActionMode::act, QStringLiteral("Knock"));
        // The scroll to the end is performed, performed again as the rows
        // settle if they move its target, and over: none is asked for or
        // queued, none runs, and the page stands at its end.
        const auto still = [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            const std::optional<ScrollRequest>& asked = r.column->window().scrollRequest();
            auto* scroll = r.column->findChild<QVariantAnimation*>(QString(), Qt::FindDirectChildrenOnly);
            return asked && r.column->performedSerial() == asked->serial &&
                   (!scroll || scroll->state() != QAbstractAnimation::Running) &&
                   r.bar()->value() == r.bar()->maximum();
        };
        QTRY_VERIFY(still());
        r.bar()->setValue(0);
        QTRY_VERIFY(!r.column->atFoot());
        const int asked = r.column->window().scrollRequest()->serial;
        stream->send(line(Json{{"type", "delta"}, {"delta", "Words "}}));
        QTRY_VERIFY(r.column->holdsFoot());
        // The column decides to hold the foot and whether to scroll in one
        // step: it asked for no scroll.
        QCOMPARE(r.column->window().scrollRequest()->serial, asked);
        // What the text's arrival sets going has run: the words are drawn
        // and the held foot laid out. The page has not moved.
        QTRY_COMPARE(r.column->foot()->live()->prose()->toPlainText(), QStringLiteral("Words \u2009\u258F"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCOMPARE(r.column->performedSerial(), asked);
        QCOMPARE(r.bar()->value(), 0);
        stream->end();
    }

    void anEraseAtTheFootScrollsToTheEnd()
    {
        Reading r(6);
        QTRY_COMPARE(r.bar()->value(), r.bar()->maximum());
        const int serial = r.column->performedSerial();
        r.store().beginErase();
        QVERIFY(r.store().pendingErase());
        QTRY_COMPARE(r.column->foot()->footPassage()->turnID(), QStringLiteral("turn_5"));
        r.store().undoErase();
        QTRY_COMPARE(r.column->performedSerial(), serial + 1);
        QVERIFY(!r.column->window().scrollRequest()->animated);
        QCOMPARE(r.column->window().scrollRequest()->target, ReaderIDs::bottomAnchor);
        QTRY_COMPARE(r.bar()->value(), r.bar()->maximum());
        QCOMPARE(r.column->foot()->footPassage()->turnID(), QStringLiteral("turn_6"));
    }

    // ---- The foot ----
    void beginBlockOnlyForAnEmptyStory()
    {
        Reading empty(0);
        QVERIFY(empty.column->foot()->beginBlock());
        QVERIFY(empty.column->earlierButton()->isHidden());
        auto* begin = empty.column->foot()->findChild<QAbstractButton*>(QStringLiteral("reader.beginStory"));
        QVERIFY(begin);
        QTest::mouseClick(begin, Qt::LeftButton);
        QTRY_VERIFY(!empty.store().generation());
        QTRY_COMPARE(empty.store().story()->turns.size(), 1);
        QTRY_VERIFY(!empty.column->foot()->beginBlock());
        Reading full(3);
        QVERIFY(!full.column->foot()->beginBlock());
    }

    void planTroubleShowsSeePlans()
    {
        Reading r(3);
        r.host().script("POST", turnsRoute, storyhost::Response::error(402, "plan", "Your plan has run out of passages."));
        r.store().send(Domain::ActionMode::act, QStringLiteral("Knock"));
        QTRY_VERIFY(r.store().lastFailure());
        QVERIFY(r.store().lastFailure()->needsPlan);
        auto* notice = r.column->foot()->findChild<Notice*>(QStringLiteral("reader.needsPlan"));
        QTRY_VERIFY((notice = r.column->foot()->findChild<Notice*>(QStringLiteral("reader.needsPlan"))));
        QCOMPARE(notice->kind(), Notice::Kind::info);
        QCOMPARE(notice->actionButton()->text(), QStringLiteral("See plans"));
        QTRY_VERIFY(clickable(notice->actionButton()));
        QTest::mouseClick(notice->actionButton(), Qt::LeftButton);
        QVERIFY(!r.store().lastFailure());
        QVERIFY(!r.store().lastFailedOrigin());
        QVERIFY(r.store().showsAccount());
        QTRY_VERIFY(r.column->foot()->notices().isEmpty());
    }

    void noticesInOrder()
    {
        Reading r(3);
        auto stream = r.commandNextTurn();
        r.store().send(Domain::ActionMode::act, QStringLiteral("Knock"));
        stream->send(line(Json{{"type", "sparkle"}}));
        stream->send(line(Json{{"type", "notice"}, {"message", "The writer is busy tonight."}}));
        stream->send(line(Json{{"type", "error"}, {"error", Json{{"code", "writer_down"}, {"message", "The writer fell silent."}}}}));
        stream->end();
        QTRY_VERIFY(r.store().lastFailure() && r.store().lastFailedOrigin());
        QTRY_COMPARE(r.column->foot()->notices().size(), 3);
        const QList<Notice*> notices = r.column->foot()->notices();
        QCOMPARE(notices[0]->kind(), Notice::Kind::info); // the protocol notice, with its suggestion
        QCOMPARE(notices[1]->objectName(), QStringLiteral("reader.hostNotice"));
        QCOMPARE(notices[1]->messageLabel()->text(), QStringLiteral("The writer is busy tonight."));
        QVERIFY(!notices[1]->detailLabel());
        QCOMPARE(notices[2]->actionButton()->text(), QStringLiteral("Try again"));
        QCOMPARE(notices[2]->kind(), r.store().lastFailure()->calm ? Notice::Kind::info : Notice::Kind::trouble);
        QTRY_VERIFY(clickable(notices[1]->actionButton()));
        QTest::mouseClick(notices[1]->actionButton(), Qt::LeftButton);
        QVERIFY(!r.store().hostNotice());
        QTRY_COMPARE(r.column->foot()->notices().size(), 2);
    }

    // The whole loop: type, Ctrl+Return, watch it stream, see it settle; a
    // dropped stream stands at the foot and "Try again" goes through the store's check.
    void theReadingLoop()
    {
        Reading r(4);
        r.composer->field()->setFocus();
        QTest::keyClicks(r.composer->field(), QStringLiteral("Light the lantern"));
        auto stream = r.commandNextTurn();
        QTest::keyClick(r.composer->field(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE(r.host().count("POST", turnsRoute), 1);
        QVERIFY(r.composer->text().isEmpty());
        QVERIFY(r.composer->strip());
        stream->send(line(Json{{"type", "phase"}, {"phase", "writing"}}));
        stream->send(line(Json{{"type", "delta"}, {"delta", "The wick "}}));
        QTRY_COMPARE(r.column->foot()->live()->prose()->toPlainText(), QStringLiteral("The wick \u2009\u258F"));
        stream->send(line(Json{{"type", "delta"}, {"delta", "catches."}}));
        QTRY_COMPARE(r.column->foot()->live()->prose()->toPlainText(), QStringLiteral("The wick catches.\u2009\u258F"));
        QTRY_COMPARE(r.announcer.texts, QStringList{QStringLiteral("Writing the passage")});
        // The host's own passage settles the stream.
        Json turn = storyhost::makeTurn(5, "act", "Light the lantern", "The wick catches.");
        {
            // The host keeps what it wrote, as its own stream would have.
            auto guard = r.host().lock();
            Json& story = *storyhost::findStory(r.host().state(), "s1");
            story["turns"].push_back(turn);
            story["revision"] = 6;
        }
        stream->send(line(Json{{"type", "turn"}, {"turn", turn}}));
        stream->send(line(Json{{"type", "done"}, {"revision", 6}}));
        stream->end();
        QTRY_VERIFY(!r.store().generation());
        QTRY_VERIFY(r.column->foot()->footPassage());
        QCOMPARE(r.column->foot()->footPassage()->prose()->toPlainText(), QStringLiteral("The wick catches."));
        QVERIFY(!r.composer->strip());
        QCOMPARE(r.host().count("POST", turnsRoute), 1);

        // A stream dropped mid-passage: the store's trouble at the foot.
        {
            auto guard = r.host().lock();
            r.host().state().turnFaults["s1"].push_back({.framesBeforeDrop = 2, .outcome = storyhost::HostState::DroppedPassage::nothing});
        }
        // A move of its own, past the double-press window of the last.
        r.h.clock().advance(1'000);
        QTest::keyClicks(r.composer->field(), QStringLiteral("Walk on"));
        QTest::keyClick(r.composer->field(), Qt::Key_Enter, Qt::ControlModifier);
        QTRY_VERIFY(r.store().lastFailedOrigin() && !r.store().generation());
        Notice* failure = nullptr;
        QTRY_VERIFY((failure = r.column->foot()->notices().value(0)) && failure->actionButton() &&
                    failure->actionButton()->text() == QStringLiteral("Try again"));
        const int posts = r.host().count("POST", turnsRoute);
        QTRY_VERIFY(clickable(failure->actionButton()));
        QTest::mouseClick(failure->actionButton(), Qt::LeftButton);
        // "Try again" cleared nothing itself; the store re-read the story before sending again.
        QTRY_COMPARE(r.host().count("POST", turnsRoute), posts + 1);
        QTRY_VERIFY(!r.store().generation());
    }
};

QTEST_MAIN(TestReadingColumn)
#include "tst_readingcolumn.moc"
