// The small pieces of the reading screen: the move block, the usage readout,
// the live prose as it streams, and the activity strip.

#include "announcer.h"
#include "clock.h"
#include "motionpreference.h"
#include "pagebackground.h"
#include "prose.h"
#include "proseview.h"
#include "reading/activitystrip.h"
#include "reading/livepassageview.h"
#include "reading/liveprose.h"
#include "reading/playermove.h"
#include "reading/usagereadout.h"
#include "softbreaks.h"
#include "theme.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QPointer>
#include <QSet>
#include <QVBoxLayout>
#include <QPaintEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

using Mode = Domain::ActionMode;
using Origin = TurnGeneration::Origin;

Q_DECLARE_METATYPE(Domain::QuillmereVariant)
Q_DECLARE_METATYPE(std::optional<Domain::ActionMode>)

namespace {

// The document as runs of (text, italic, bold, coloured), blocks joined by line feeds.
QString shape(const QTextDocument& document)
{
    QString out;
    QString last;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin())
            out += QStringLiteral("⏎");
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat f = fragment.charFormat();
            const QString tag = QStringLiteral("%1%2%3")
                                    .arg(f.fontItalic() ? "i" : "")
                                    .arg(f.fontWeight() >= QFont::Bold ? "b" : "")
                                    .arg(f.hasProperty(QTextFormat::ForegroundBrush) ? "c" : "");
            if (tag != last)
                out += QStringLiteral("[") + tag + QStringLiteral("]");
            last = tag;
            out += fragment.text();
        }
    }
    return out;
}

QString expectedShape(const QString& text)
{
    QTextDocument document;
    Prose::fill(&document, Prose::streaming(text));
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat caret;
    caret.setForeground(Qt::red);
    cursor.insertText(LiveProse::caret, caret);
    return shape(document);
}

Domain::QuillmereVariant variantWith(qint64 in, qint64 out, double duration, double ttft, QString model = {})
{
    Domain::QuillmereVariant variant;
    variant.writerModel = QStringLiteral("writer-large");
    variant.usage.model = std::move(model);
    variant.usage.inputTokens = in;
    variant.usage.outputTokens = out;
    variant.usage.durationMS = duration;
    variant.usage.ttftMS = ttft;
    return variant;
}

TurnGeneration generation(QString phase = {}, QList<QString> history = {})
{
    TurnGeneration g(Origin::action(Mode::act, QStringLiteral("Knock")), 3);
    g.phase = GenerationPhase{std::move(phase)};
    for (const QString& name : history)
        g.phaseHistory.append(GenerationPhase{name});
    return g;
}

// The paints every widget receives, and a barrier that waits until all
// asked for before it are made.
struct PaintLog : QObject {
    QHash<QObject*, int> paints;
    QPointer<QWidget> marker;
    bool markerPainted = false;

    PaintLog() { qApp->installEventFilter(this); }
    ~PaintLog() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            if (watched == marker)
                markerPainted = true;
            else {
                ++paints[watched];
            }
        }
        return false;
    }
    // Paints a pixel-sized widget of its own in `window`'s corner, and waits for it.
    bool barrier(QWidget* window)
    {
        if (!marker) {
            marker = new QWidget(window);
            marker->setAttribute(Qt::WA_OpaquePaintEvent);
            marker->setGeometry(0, 0, 1, 1);
            marker->show();
        }
        markerPainted = false;
        marker->update();
        return QTest::qWaitFor([&] { return markerPainted; });
    }
    int count(QObject* widget) const { return paints.value(widget); }
    int countExcept(const QSet<QObject*>& left) const
    {
        int n = 0;
        for (auto it = paints.cbegin(); it != paints.cend(); ++it)
            if (!left.contains(it.key()))
                n += it.value();
        return n;
    }
    QString describe(const QSet<QObject*>& left) const
    {
        QString text;
        for (auto it = paints.cbegin(); it != paints.cend(); ++it)
            if (!left.contains(it.key()))
                text += QStringLiteral("%1/%2=%3 ")
                            .arg(QString::fromLatin1(it.key()->metaObject()->className()), it.key()->objectName())
                            .arg(it.value());
        return text;
    }
};

} // namespace

class TestReadingParts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Theme::instance().setPreferredDark(true); }

    void playerMove_data()
    {
        QTest::addColumn<std::optional<Mode>>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("labelled");
        QTest::addColumn<QString>("name");
        QTest::newRow("act") << std::optional(Mode::act) << "open the door" << true << "Act: open the door";
        QTest::newRow("speak") << std::optional(Mode::speak) << "Hello" << true << "Speak: Hello";
        QTest::newRow("narrate") << std::optional(Mode::narrate) << "Rain" << true << "Narrate: Rain";
        QTest::newRow("continue") << std::optional(Mode::continue_) << "on" << true << "Continue: on";
        QTest::newRow("continue, empty: ornament") << std::optional(Mode::continue_) << "" << false << "";
        QTest::newRow("missing mode: ornament") << std::optional<Mode>() << "words" << false << "";
        QTest::newRow("blank text counts") << std::optional(Mode::act) << "   " << true << "Act:    ";
    }
    void playerMove()
    {
        QFETCH(std::optional<Mode>, mode);
        QFETCH(QString, text);
        Domain::PlayerAction action{.mode = mode, .text = text, .director = Domain::DirectorIntent::stay,
                                    .rollID = QStringLiteral("roll")};
        PlayerMove block(action);
        QTEST(block.current().labelled, "labelled");
        QTEST(block.current().accessibleName, "name");
        QTEST(block.accessibleName(), "name");
        if (!block.current().labelled)
            QVERIFY(block.findChild<QLabel*>()->text() == PlayerMove::ornament);
    }
    // A passage's prose and a long move above it are read as the text
    // holds them, as the kit's long texts are: a space where a paragraph
    // held in pieces is broken, never a line break, and each line as drawn.
    void longProseAndMovesAreReadAsTheTextHoldsThem()
    {
        QString paragraph;
        while (paragraph.size() < 9400)
            paragraph += QStringLiteral("The tide comes in over the stones and goes out again ");
        const QString text = paragraph.left(9400) + QStringLiteral("\nThe end.");
        // A passage's prose as its row holds it: as tall as its text, in a
        // column that scrolls.
        QScrollArea column;
        column.resize(420, 300);
        auto* passage = new ProseView(14, Ink::prose);
        passage->setHeightLeftToLayout(true);
        Prose::fill(passage->document(), Prose::attributed(text));
        column.setWidget(passage);
        column.setWidgetResizable(true);
        column.show();
        QTRY_VERIFY(passage->height() > 1000);
        PlayerMove move({.mode = Mode::act, .text = text, .director = Domain::DirectorIntent::stay,
                         .rollID = std::nullopt});
        move.resize(400, 300);
        move.show();
        auto* words = move.findChild<ProseView*>(QStringLiteral("passage.move"));
        QVERIFY(words);
        for (ProseView* prose : {passage, words}) {
            QVERIFY2(prose->document()->blockCount() > 2, "held in pieces");
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(prose);
            QVERIFY(a && a->textInterface());
            QVERIFY(a->state().readOnly);
            QVERIFY(!a->editableTextInterface());
            QAccessibleTextInterface* t = a->textInterface();
            QCOMPARE(t->characterCount(), int(text.size()));
            QCOMPARE(a->text(QAccessible::Value), text);
            QCOMPARE(t->text(0, t->characterCount()), text);
            QCOMPARE(t->text(8190, 8200), text.mid(8190, 10));
            // A word at the edge of two pieces is the word, and the line
            // there the line drawn, with no line break in it.
            const int edge = SoftBreaks::textPosition(prose->document(), prose->document()->begin().next().position());
            QCOMPARE(text.at(edge - 1), u' ');
            int start = -1, end = -1;
            const QString word = t->textAtOffset(edge, QAccessible::WordBoundary, &start, &end);
            QVERIFY(!word.contains(u'\n'));
            QCOMPARE(word, text.mid(start, end - start));
            const QString line = t->textAtOffset(edge, QAccessible::LineBoundary, &start, &end);
            QVERIFY2(!line.isEmpty() && line.size() < 200, qPrintable(line));
            QVERIFY(!line.contains(u'\n'));
            QCOMPARE(line, text.mid(start, end - start));
            // Walked line by line, the lines are the text with a space or a
            // line break between them.
            QString walked = t->textAtOffset(0, QAccessible::LineBoundary, &start, &end);
            int lines = 1;
            while (true) {
                int next = -1, nextEnd = -1;
                const QString after = t->textAfterOffset(start, QAccessible::LineBoundary, &next, &nextEnd);
                if (after.isEmpty())
                    break;
                QVERIFY(next >= end && next <= end + 1);
                walked += text.mid(end, next - end) + after;
                start = next;
                end = nextEnd;
                QVERIFY(++lines < 10000);
            }
            QCOMPARE(walked, text);
        }
        // Asked to show a stretch near the end, the column scrolls to it;
        // the reader's selection stays as it was.
        QTextCursor selected(passage->document());
        selected.setPosition(10);
        selected.setPosition(20, QTextCursor::KeepAnchor);
        passage->setTextCursor(selected);
        QCOMPARE(column.verticalScrollBar()->value(), 0);
        QAccessible::queryAccessibleInterface(passage)->textInterface()->scrollToSubstring(9300, 9310);
        QVERIFY(column.verticalScrollBar()->value() > 0);
        QTextCursor far(passage->document());
        far.setPosition(SoftBreaks::documentPosition(passage->document(), 9300));
        const QRect there = passage->cursorRect(far);
        const QPoint inView = passage->viewport()->mapTo(column.viewport(), there.center());
        QVERIFY(column.viewport()->rect().contains(inView));
        QCOMPARE(passage->textCursor().selectionStart(), 10);
        QCOMPARE(passage->textCursor().selectionEnd(), 20);
    }
    void playerMoveColours()
    {
        QCOMPARE(PlayerMove::shown({.mode = Mode::act, .text = "x", .director = std::nullopt, .rollID = std::nullopt}).color, Ink::ember);
        QCOMPARE(PlayerMove::shown({.mode = Mode::speak, .text = "x", .director = std::nullopt, .rollID = std::nullopt}).color, Ink::arcane);
        QCOMPARE(PlayerMove::shown({.mode = Mode::narrate, .text = "x", .director = std::nullopt, .rollID = std::nullopt}).color, Ink::moss);
        QCOMPARE(PlayerMove::shown({.mode = Mode::continue_, .text = "x", .director = std::nullopt, .rollID = std::nullopt}).color, Ink::proseDim);
    }

    void usage_data()
    {
        QTest::addColumn<Domain::QuillmereVariant>("variant");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("ttft");
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("all zero, ttft set: nothing") << variantWith(0, 0, 0, 300) << false << "" << "" << "";
        QTest::newRow("fraction dropped") << variantWith(10, 240, 900, 812.9, "m") << true << "m" << "240 out"
                                          << "812 ms";
        QTest::newRow("no ttft") << variantWith(10, 5, 900, 0, "m") << true << "m" << "5 out" << "";
        QTest::newRow("infinite ttft") << variantWith(1, 5, 9, inf, "m") << true << "m" << "5 out" << "";
        QTest::newRow("nan ttft") << variantWith(1, 5, 9, nan, "m") << true << "m" << "5 out" << "";
        QTest::newRow("ttft past 64 bits") << variantWith(1, 5, 9, 1e300, "m") << true << "m" << "5 out" << "";
        QTest::newRow("empty model: the writer's") << variantWith(1, 7, 9, 0) << true << "writer-large" << "7 out"
                                                    << "";
    }
    void usage()
    {
        QFETCH(Domain::QuillmereVariant, variant);
        const auto line = UsageReadout::line(variant);
        QTEST(line.has_value(), "shown");
        QWidget holder;
        auto* readout = new UsageReadout(variant, &holder);
        holder.show();
        QCOMPARE(readout->isVisible(), line.has_value()); // no usage takes no room
        if (!line)
            return;
        QTEST(line->model, "model");
        QTEST(line->output, "output");
        QFETCH(QString, ttft);
        QCOMPARE(line->ttft.value_or(QString()), ttft);
        // The label always names the writer model.
        QCOMPARE(line->accessibleName,
                 QStringLiteral("Written by writer-large, %1 output tokens.").arg(variant.usage.outputTokens));
    }

    // Every prefix of each text, fed delta by delta, draws what a whole render draws.
    void liveProseEveryPrefix_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("marks") << "The *quiet* road **bends** here.";
        QTest::newRow("open mark") << "An *open mark that never closes";
        QTest::newRow("trailing asterisks") << "Trailing stars ** and *";
        QTest::newRow("blank lines") << "First *one*.\n\nSecond *para\n\nThird **bold** end*\n\n";
        QTest::newRow("carriage returns") << "Lines\r\n\r\nwith *x* and\n\n\nthree";
        QTest::newRow("crowded") << "*a* *b* **c** ***d*** *\n\n* **e";
    }
    void liveProseEveryPrefix()
    {
        QFETCH(QString, text);
        QTextDocument document;
        LiveProse live(&document);
        StreamingProseBuffer buffer;
        for (qsizetype i = 1; i <= text.size(); ++i) {
            buffer.append(text.mid(i - 1, 1));
            live.show(buffer, Qt::red);
            QCOMPARE(shape(document), expectedShape(text.left(i)));
        }
        QCOMPARE(live.fullRenders(), 1);
    }
    // Settling after any prefix draws what a settled passage draws: finished
    // emphasis, no caret, and the prose type's paragraph format kept.
    void liveProseSettles_data() { liveProseEveryPrefix_data(); }
    void liveProseSettles()
    {
        QFETCH(QString, text);
        QTextDocument settled;
        Prose::applyProseType(&settled, 18);
        Prose::fill(&settled, Prose::attributed(text));
        // And it reads as the settled passage reads.
        QString reading;
        for (const Prose::Run& run : Prose::attributed(text))
            reading += run.text;
        for (qsizetype cut = 1; cut <= text.size(); ++cut) {
            QTextDocument document;
            Prose::applyProseType(&document, 18);
            LiveProse live(&document);
            StreamingProseBuffer buffer;
            for (qsizetype i = 1; i <= cut; ++i) {
                buffer.append(text.mid(i - 1, 1));
                live.show(buffer, Qt::red);
            }
            live.settle(text);
            QCOMPARE(shape(document), shape(settled));
            QCOMPARE(live.settledReading(), reading);
            for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
                QCOMPARE(block.blockFormat(), settled.begin().blockFormat());
            QCOMPARE(live.fullRenders(), 1);
        }
    }
    void liveProseReplacingReplay()
    {
        QTextDocument document;
        LiveProse live(&document);
        StreamingProseBuffer buffer(QStringLiteral("Hello *wor"));
        live.show(buffer, Qt::red);
        buffer.replayed = QString(); // the host sends the passage again
        buffer.append(QStringLiteral("Hello"));
        live.show(buffer, Qt::red); // a replay of what was shown stays hidden
        QCOMPARE(shape(document), expectedShape(QStringLiteral("Hello *wor")));
        buffer.append(QStringLiteral(" *world* again"));
        live.show(buffer, Qt::red); // it goes further: an extension
        QCOMPARE(buffer.replacements, quint64(0));
        QCOMPARE(shape(document), expectedShape(QStringLiteral("Hello *world* again")));
        buffer.replayed = QString();
        buffer.append(QStringLiteral("Goodbye, *friend"));
        live.show(buffer, Qt::red); // it differs: drawn again from the start
        QCOMPARE(buffer.replacements, quint64(1));
        QCOMPARE(shape(document), expectedShape(QStringLiteral("Goodbye, *friend")));
        QCOMPARE(live.fullRenders(), 2);
        // A settled text that only extends what was shown is no replacement.
        buffer.replace(QStringLiteral("Goodbye, *friend*.\n\nThe end."));
        live.show(buffer, Qt::red);
        QCOMPARE(live.fullRenders(), 2);
        QCOMPARE(shape(document), expectedShape(QStringLiteral("Goodbye, *friend*.\n\nThe end.")));
        buffer.replace(QStringLiteral("Other"));
        live.show(buffer, Qt::red);
        QCOMPARE(live.fullRenders(), 3);
        QCOMPARE(shape(document), expectedShape(QStringLiteral("Other")));
    }

    // A long text arriving at once (a hostile host's megabytes in one delta)
    // is drawn a frame's share at a time: each showing adds at most
    // LiveProse::shownPerCall characters, and says whether all of it shows,
    // until it shows whole.
    void liveProseShowsALongTextOverSeveralShowings_data()
    {
        QTest::addColumn<QString>("text");
        QString words;
        while (words.size() < 100'000)
            words += QStringLiteral("The lamp burns on. ");
        QString paragraphs;
        while (paragraphs.size() < 100'000)
            paragraphs += QStringLiteral("Rain *worked* at the glass.\n\n");
        QTest::newRow("one paragraph of words") << words;
        QTest::newRow("paragraphs") << paragraphs;
        QTest::newRow("no space at all") << QString(70'000, u'w');
        QTest::newRow("emoji") << QString(40'000, u'x').append(QString::fromUtf8("\xF0\x9F\x91\x8D").repeated(20'000));
    }
    void liveProseShowsALongTextOverSeveralShowings()
    {
        QFETCH(QString, text);
        QTextDocument document;
        LiveProse live(&document);
        StreamingProseBuffer buffer;
        buffer.append(text);
        int showings = 1;
        qsizetype shown = 0;
        while (!live.show(buffer, Qt::red)) {
            ++showings;
            QVERIFY(live.shownLength() > shown);
            QVERIFY(live.shownLength() - shown <= LiveProse::shownPerCall);
            // Never half a character.
            QVERIFY(!text[live.shownLength() - 1].isHighSurrogate());
            shown = live.shownLength();
        }
        QCOMPARE(live.shownLength(), text.size());
        QVERIFY(showings >= text.size() / LiveProse::shownPerCall);
        QCOMPARE(live.fullRenders(), 1);
        QString reading;
        for (const Prose::Run& run : Prose::streaming(text))
            reading += run.text;
        QCOMPARE(SoftBreaks::text(&document), reading + LiveProse::caret);
        // Shown whole, a showing draws nothing more.
        QVERIFY(live.show(buffer, Qt::red));
    }

    // The live passage takes in from the store's prose only what a showing
    // draws, a frame's share past what shows, never all that came at once
    // (a delta of megabytes copied whole held the window), and holds no share
    // of the store's text, which would be copied whole as it next grows. A
    // passage settling far ahead of what shows is caught up with a frame's
    // share at a time, and settles in place with every character of it.
    void aLivePassageTakesInAFramesShareAtATime()
    {
        QString text;
        while (text.size() < ProseView::estimatedFrom + 3 * LiveProse::shownPerCall + 7)
            text += QStringLiteral("The lamp burns on. ") + QString::fromUtf8("\xF0\x9F\x91\x8D");
        QWidget host;
        LivePassageView view(&host);
        view.resize(500, 400);
        const Domain::PlayerAction move{.mode = Mode::act, .text = QStringLiteral("Knock")};
        TurnGeneration g = generation();
        g.prose.append(text);
        // The store's own copy, as a stream builds it.
        g.prose.revealed.detach();
        qsizetype shown = 0;
        int showings = 1;
        while (!view.present(g, move)) {
            QVERIFY(g.prose.revealed.isDetached());
            const qsizetype now = view.liveProse().shownLength();
            QVERIFY(now > shown);
            QVERIFY(now - shown <= LiveProse::shownPerCall);
            QVERIFY(!text[now - 1].isHighSurrogate());
            shown = now;
            ++showings;
        }
        QVERIFY(g.prose.revealed.isDetached());
        QVERIFY(showings >= 4);
        QCOMPARE(view.liveProse().shownLength(), text.size());
        QString streamed;
        for (const Prose::Run& run : Prose::streaming(text))
            streamed += run.text;
        QCOMPARE(SoftBreaks::text(view.prose()->document()), streamed + LiveProse::caret);
        // Named by its beginning once it all shows, never by megabytes.
        QVERIFY(text.size() > ProseView::estimatedFrom);
        QVERIFY(text.startsWith(view.prose()->accessibleName()));
        QVERIFY(view.prose()->accessibleName().size() >= ProseView::estimatedFrom - 1);
        // The host settles on more than a frame lays out past what shows.
        const QString settled = text + QStringLiteral(" And the tide comes in.").repeated(2'000);
        QVERIFY(view.isFarBehind(settled));
        shown = view.liveProse().shownLength();
        int frames = 1;
        while (!view.catchUp(settled)) {
            QVERIFY(view.liveProse().shownLength() - shown <= LiveProse::shownPerCall);
            shown = view.liveProse().shownLength();
            ++frames;
        }
        QVERIFY(frames >= 2);
        QVERIFY(!view.isFarBehind(settled));
        std::unique_ptr<ProseView> prose(view.takeSettledProse(settled));
        QVERIFY(prose);
        QString reading;
        for (const Prose::Run& run : Prose::attributed(settled))
            reading += run.text;
        QCOMPARE(SoftBreaks::text(prose->document()), reading);
        // A settled text that does not extend what shows is drawn again from its start.
        LivePassageView other(&host);
        TurnGeneration h = generation();
        h.prose.append(QStringLiteral("Rain at the glass. ").repeated(100));
        QVERIFY(other.present(h, move));
        const QString rewritten = QStringLiteral("Snow on the sill. ").repeated(2'000);
        while (!other.catchUp(rewritten))
            ;
        QVERIFY(other.liveProse().fullRenders() >= 2);
        std::unique_ptr<ProseView> redrawn(other.takeSettledProse(rewritten));
        QVERIFY(redrawn);
        reading.clear();
        for (const Prose::Run& run : Prose::attributed(rewritten))
            reading += run.text;
        QCOMPARE(SoftBreaks::text(redrawn->document()), reading);
    }

    // A paragraph that never ends is not styled again whole for each word:
    // each showing changes only the last LiveProse::longestTail characters
    // before the caret, and the text reads as it came.
    void liveProseRestylesABoundedTail()
    {
        QTextDocument document;
        document.documentLayout();
        LiveProse live(&document);
        StreamingProseBuffer buffer;
        QString text;
        // Deltas of a few dozen words, one in five with a word emphasised.
        for (int i = 0; i < 160; ++i) {
            const QString word = QStringLiteral("lantern ").repeated(24) + (i % 5 == 2 ? QStringLiteral("*lit* ") : QString());
            const int before = document.characterCount() - 1 - int(LiveProse::caret.size());
            int changedFrom = std::numeric_limits<int>::max();
            const auto watch = connect(&document, &QTextDocument::contentsChange, this,
                                       [&](int from, int, int) { changedFrom = std::min(changedFrom, from); });
            text += word;
            buffer.append(word);
            QVERIFY(live.show(buffer, Qt::red));
            disconnect(watch);
            if (i > 0)
                QVERIFY2(changedFrom >= before - LiveProse::longestTail, qPrintable(QString::number(i)));
        }
        QVERIFY(text.size() > 4 * LiveProse::longestTail);
        QString reading;
        for (const Prose::Run& run : Prose::attributed(text))
            reading += run.text;
        QCOMPARE(SoftBreaks::text(&document), reading + LiveProse::caret);
        QCOMPARE(live.fullRenders(), 1);
    }

    // Words arriving at the end change the document only from where the caret
    // stood: the lines above are neither laid out nor drawn again.
    void liveProseTouchesOnlyTheEnd()
    {
        QTextDocument document;
        document.documentLayout(); // a document reports its changes once it has a layout
        LiveProse live(&document);
        StreamingProseBuffer buffer;
        const QStringList pieces{"The ", "*quiet* ", "road ", "**bends** ", "here, ", "and ", "the ", "lamp ", "burns."};
        QString text;
        for (const QString& piece : pieces) {
            const int caretAt = document.characterCount() - 1 - int(LiveProse::caret.size());
            QList<int> changedFrom;
            const auto watch = connect(&document, &QTextDocument::contentsChange, this,
                                       [&](int from, int, int) { changedFrom.append(from); });
            text += piece;
            buffer.append(piece);
            live.show(buffer, Qt::red);
            disconnect(watch);
            QCOMPARE(shape(document), expectedShape(text));
            QCOMPARE(changedFrom.size(), 1);
            if (text != pieces.first())
                QVERIFY2(changedFrom.first() >= caretAt, qPrintable(text));
        }
        QCOMPARE(live.fullRenders(), 1);
    }

    // ---- The activity strip ----
    void stripAnnouncesOnlyChanges()
    {
        RecordingAnnouncer announcer;
        TurnGeneration g = generation();
        ActivityStrip strip(g, announcer);
        strip.show();
        QVERIFY(announcer.texts.isEmpty()); // showing the strip announces nothing
        QCOMPARE(strip.status(), QStringLiteral("Connecting"));
        g.observe(GenerationPhase{QStringLiteral("writing")});
        strip.setGeneration(g);
        strip.setGeneration(g);
        g.waitingForConnection = true;
        strip.setGeneration(g);
        g.waitingForConnection = false;
        strip.setGeneration(g);
        g.observe(GenerationPhase{QStringLiteral("Writing the passage")}); // another name, another label
        strip.setGeneration(g);
        QCOMPARE(announcer.texts, (QStringList{"Writing the passage", "Waiting for the connection",
                                               "Writing the passage"}));
    }
    void stripTrail()
    {
        RecordingAnnouncer announcer;
        ActivityStrip empty(generation(), announcer);
        QCOMPARE(empty.shownSteps().size(), 1);
        QCOMPARE(empty.shownSteps().first().accessibleName, QStringLiteral("Connecting, now"));
        ActivityStrip strip(generation(QStringLiteral("reviewing"), {"writing", "reviewing"}), announcer);
        QCOMPARE(strip.shownSteps().size(), 2);
        QCOMPARE(strip.shownSteps()[0].accessibleName, QStringLiteral("Writing the passage, done"));
        QCOMPARE(strip.shownSteps()[1].accessibleName, QStringLiteral("Reviewing the passage, now"));
        QCOMPARE(strip.header()->accessibleName(), QStringLiteral("Writing. Reviewing the passage."));
        QCOMPARE(strip.header()->accessibleDescription(), QStringLiteral("Shows the steps so far."));
        QVERIFY(!strip.isExpanded());
        QCOMPARE(strip.trail()->maximumHeight(), 0);
        strip.show();
        QTest::mouseClick(strip.header(), Qt::LeftButton);
        QVERIFY(strip.isExpanded());
        QCOMPARE(strip.trail()->maximumHeight(), 200);
        QCOMPARE(strip.header()->accessibleDescription(), QStringLiteral("Hides the steps so far."));
        QVERIFY(strip.header()->isChecked());
    }
    void stripVerbs()
    {
        RecordingAnnouncer announcer;
        TurnGeneration retry(Origin::retry(), 1);
        QCOMPARE(ActivityStrip(retry, announcer).verb(), QStringLiteral("Rewriting"));
        TurnGeneration stay(Origin::action(Mode::act, "x", Domain::DirectorIntent::stay), 1);
        QCOMPARE(ActivityStrip(stay, announcer).verb(), QStringLiteral("Stay here"));
    }
    // The pulse draws the dot again, nothing else of the strip nor of what
    // lies under it, and about ten times a second.
    void thePulseRepaintsOnlyTheDot()
    {
        VirtualClock clock;
        RecordingAnnouncer announcer;
        PageBackground page;
        auto* strip = new ActivityStrip(generation(), announcer, &page, clock);
        strip->setGeometry(20, 20, 400, 40);
        page.resize(440, 80);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        PaintLog log;
        QVERIFY(log.barrier(&page));
        log.paints.clear();
        const QRect dot = ActivityStrip::dotRect(strip->header()->height()).toAlignedRect().adjusted(-1, -1, 1, 1);
        QCOMPARE(strip->dot()->geometry(), dot);
        QSet<qreal> shown;
        for (int step = 0; step < 2000 / 20; ++step) {
            clock.advance(20);
            shown.insert(strip->dotOpacity());
            QCoreApplication::processEvents();
        }
        QVERIFY(log.barrier(&page));
        // It breathes: many shades over the two seconds, each drawn once.
        QVERIFY2(shown.size() >= 10, qPrintable(QString::number(shown.size())));
        QVERIFY2(log.count(strip->dot()) >= 10 && log.count(strip->dot()) <= 2000 / ActivityStrip::pulseFrameMs + 1,
                 qPrintable(QString::number(log.count(strip->dot()))));
        QCOMPARE(log.countExcept({strip->dot()}), 0);
        // Hidden, it stops; shown again, it goes on.
        strip->hide();
        QCOMPARE(clock.pending(), 0);
        strip->show();
        QVERIFY(clock.pending() > 0);
    }

    // A passage streaming in at fifty words a second under the strip's
    // pulse: what is drawn is the prose's new lines, on the page it paints
    // itself, and the dot; nothing under them, whatever the passage's
    // growth, and well under a paint a frame.
    void aStreamPaintsOnlyItsNewLinesAndTheDot()
    {
        VirtualClock clock;
        RecordingAnnouncer announcer;
        PageBackground page;
        auto* layout = new QVBoxLayout(&page);
        layout->setContentsMargins(40, 40, 40, 40);
        auto* live = new LivePassageView(&page);
        layout->addWidget(live);
        layout->addStretch(1);
        auto* strip = new ActivityStrip(generation(), announcer, &page, clock);
        layout->addWidget(strip);
        page.resize(600, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        TurnGeneration g = generation();
        const Domain::PlayerAction move{.mode = Mode::act, .text = QStringLiteral("Knock")};
        // The first line, as the move block above it takes its height.
        g.prose.append(QStringLiteral("Rain worked at the glass of the lamp room, and below the harbour bells "
                                      "counted the hour while the last ferry pulled away. "));
        QVERIFY(live->present(g, move));
        QVERIFY(live->prose()->paintsPage());
        PaintLog log;
        QVERIFY(log.barrier(&page));
        // The second line begun: the passage's layout has settled around the prose.
        g.prose.append(QStringLiteral("The gears caught with a sound like a held breath. "));
        QVERIFY(live->present(g, move));
        QCoreApplication::processEvents();
        QVERIFY(log.barrier(&page));
        log.paints.clear();
        QWidget* prose = live->prose()->viewport();
        int growths = 0;
        int height = prose->height();
        constexpr int seconds = 4;
        for (int word = 0; word < seconds * 50; ++word) {
            g.prose.append(word % 40 == 39 ? QStringLiteral("worked.\n\n") : QStringLiteral("worked "));
            QVERIFY(live->present(g, move));
            clock.advance(20);
            QCoreApplication::processEvents();
            if (std::exchange(height, prose->height()) != prose->height())
                ++growths;
        }
        QVERIFY(log.barrier(&page));
        QVERIFY(growths >= 5);
        QVERIFY(log.count(prose) > 0);
        // The page and the views around the prose: drawn only where the
        // passage grew past them (its layout moves nothing else here).
        const int others = log.countExcept({prose, strip->dot()});
        QVERIFY2(others == 0, qPrintable(log.describe({prose, strip->dot()})));
        const int perSecond = (log.count(prose) + log.count(strip->dot())) / seconds;
        QVERIFY2(perSecond <= 60, qPrintable(QString::number(perSecond)));
        QVERIFY(log.count(strip->dot()) <= seconds * 1000 / ActivityStrip::pulseFrameMs + 1);
    }
    void reducedMotionKeepsTheDotLit()
    {
        MotionPreference::setReduceMotion(true);
        RecordingAnnouncer announcer;
        ActivityStrip strip(generation(), announcer);
        strip.show();
        QCOMPARE(strip.dotOpacity(), 1.0);
        MotionPreference::setReduceMotion(false);
    }
};

QTEST_MAIN(TestReadingParts)
#include "tst_readingparts.moc"
