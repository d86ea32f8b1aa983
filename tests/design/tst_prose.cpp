/*
 * Checks how text with asterisk emphasis becomes runs of plain, emphasized and strong text, both
 * when the text is finished and while it is still arriving. Fixed rows pin single cases; a slow
 * reference parser, working on plain indexes, then serves as a second opinion on random text.
 * Results of both parsers are lists of runs compared for equality, so text must be split and
 * merged alike on both sides. The later tests follow the runs onward: into a cache that lives
 * across calls, and into a text document, where they become character formats.
 */
#include "prose.h"

#include <optional>

#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextDocument>
#include <QTest>

using Prose::Intent;
using Prose::Run;
using Prose::Runs;

// QTest carries column values by metatype, so Runs has to be known as one before addColumn and
// QFETCH can use it.
Q_DECLARE_METATYPE(Prose::Runs)

namespace {
Run plain(const QString& t) { return {t, Intent::plain}; }
Run em(const QString& t) { return {t, Intent::emphasized}; }
Run strong(const QString& t) { return {t, Intent::stronglyEmphasized}; }

// Used for failure messages: em("a") followed by plain("*") prints as em[a] plain[*], so the
// borders between runs can be seen.
QString describe(const Runs& runs)
{
    QStringList parts;
    for (const Run& r : runs)
        parts << QStringLiteral("%1[%2]").arg(r.intent == Intent::plain ? "plain" : r.intent == Intent::emphasized ? "em" : "strong", r.text);
    return parts.join(QLatin1Char(' '));
}
} // namespace

// The emphasis rules spelled out step by step, slowly, on text whose
// characters are all single code units; the parser must agree with them.
namespace reference {
// Ranges are half open. start to end takes in the asterisks, contentStart to contentEnd leaves
// them out: the span in "2*3*4" is start 1, contentStart 2, contentEnd 3, end 4. An unclosed span
// has end equal to contentEnd.
struct Mark {
    qsizetype start, end, contentStart, contentEnd;
    bool bold;
};

// Both line feeds must lie inside the range, so a pair cut by its edge does not count, nor do two
// line feeds with a space between them.
bool blankLine(const QString& t, qsizetype from, qsizetype to)
{
    for (qsizetype i = from; i + 1 < to; ++i)
        if (t[i] == u'\n' && t[i + 1] == u'\n')
            return true;
    return false;
}

qsizetype firstAsterisk(const QString& t, qsizetype from, qsizetype end)
{
    for (qsizetype i = from; i < end; ++i)
        if (t[i] == u'*')
            return i;
    return -1;
}

// Finds the first closed span at or after begin. An opener that fails gives way to the very next
// asterisk, so the second half of a double may still open a single: "**a*" has no double closer,
// then opens at 1 and closes at 3, giving a plain "*" and an emphasized "a".
std::optional<Mark> nextMark(const QString& t, qsizetype begin, qsizetype end)
{
    for (qsizetype search = begin; search < end;) {
        const qsizetype opener = firstAsterisk(t, search, end);
        if (opener < 0)
            return std::nullopt;
        const qsizetype after = opener + 1;
        const bool bold = after < end && t[after] == u'*';
        const qsizetype width = bold ? 2 : 1;
        const qsizetype contentStart = opener + width;
        // No room is left for content, and a later asterisk would stand nearer the end still, so
        // the search is over rather than moved on.
        if (contentStart >= end)
            return std::nullopt;
        if (!t[contentStart].isSpace()) {
            for (qsizetype cursor = contentStart; cursor < end;) {
                qsizetype occurrence = -1;
                // The bound i + width keeps the look at t[i + 1] inside the text. The first match
                // wins: in "***a***" the double opener takes the pair at 4 and 5, so the content
                // is "*a" and one asterisk is left over as plain text.
                for (qsizetype i = cursor; i + width <= end; ++i)
                    if (t[i] == u'*' && (width == 1 || t[i + 1] == u'*')) {
                        occurrence = i;
                        break;
                    }
                // A blank line between opener and candidate rules out all later closers too, so
                // this opener is given up.
                if (occurrence < 0 || blankLine(t, contentStart, occurrence))
                    break;
                // A closer needs content before it and no space just before it. In "*a *b*" the
                // asterisk at 3 follows a space and is passed over; the one at 5 closes, and the
                // content is "a *b".
                if (occurrence > contentStart && !t[occurrence - 1].isSpace())
                    return Mark{opener, occurrence + width, contentStart, occurrence, bold};
                // Steps over the whole rejected closer. In "**a ***" the pair at 4 follows a
                // space; moving on by one would let 5 and 6 close the double opener, while moving
                // on by two leaves a lone asterisk that cannot.
                cursor = occurrence + width;
            }
        }
        search = after;
    }
    return std::nullopt;
}

// Finds the first opener that may stand without a closer; its span then runs to end. Only useful
// on text nextMark has nothing more to find in, since closers are not looked for here.
std::optional<Mark> unclosedMark(const QString& t, qsizetype begin, qsizetype end)
{
    for (qsizetype search = begin; search < end;) {
        const qsizetype opener = firstAsterisk(t, search, end);
        if (opener < 0)
            return std::nullopt;
        const bool bold = opener + 1 < end && t[opener + 1] == u'*';
        const qsizetype contentStart = opener + (bold ? 2 : 1);
        if (contentStart >= end)
            return std::nullopt;
        const QChar first = t[contentStart];
        // Stricter than for a closed span, where anything but a space may follow: with no closer
        // as proof, "*(aside" stays plain until one arrives.
        const bool mayOpen = first.isLetter() || first.isNumber()
            || QStringLiteral("\u201C\u2018\"'\u2014\u2013").contains(first);
        // The blank line is sought up to the end of the text, not up to a closer. An opener before
        // it is refused, but one after it may still be taken.
        if (mayOpen && !blankLine(t, contentStart, end))
            return Mark{opener, end, contentStart, end, bold};
        search = opener + 1;
    }
    return std::nullopt;
}

// Keeps the list in one form: no empty runs and no two neighbours of the same intent. Without
// that, equal text could compare as unequal to the parser's runs.
void append(Runs& runs, const QString& text, Intent intent)
{
    if (text.isEmpty())
        return;
    if (!runs.isEmpty() && runs.last().intent == intent)
        runs.last().text += text;
    else
        runs.append(Run{text, intent});
}

// Reads t only up to end, which may fall short of its size. Span content is copied as it stands
// and not parsed again, so spans do not nest.
Runs parse(const QString& t, qsizetype end, bool live)
{
    Runs runs;
    qsizetype rest = 0;
    while (const auto mark = nextMark(t, rest, end)) {
        append(runs, t.mid(rest, mark->start - rest), Intent::plain);
        append(runs, t.mid(mark->contentStart, mark->contentEnd - mark->contentStart),
               mark->bold ? Intent::stronglyEmphasized : Intent::emphasized);
        rest = mark->end;
    }
    // Looks only past the last closed span, so closed spans win. "**bold** and *it" closes at 8;
    // the rest gives a plain " and " and an emphasized "it", which reaches the end and finishes
    // the list.
    if (live)
        if (const auto opener = unclosedMark(t, rest, end)) {
            append(runs, t.mid(rest, opener->start - rest), Intent::plain);
            append(runs, t.mid(opener->contentStart, end - opener->contentStart),
                   opener->bold ? Intent::stronglyEmphasized : Intent::emphasized);
            return runs;
        }
    append(runs, t.mid(rest, end - rest), Intent::plain);
    return runs;
}

// Asterisks at the very end may be half of a mark still arriving, so they are held back. "She said
// *hello**" is read as "She said *hello", whose open span gives the same runs as the closed one;
// "***" leaves nothing at all.
Runs streaming(const QString& t)
{
    qsizetype end = t.size();
    while (end > 0 && t[end - 1] == u'*')
        --end;
    return parse(t, end, true);
}
} // namespace reference

// QTest runs a slot once for each row made by the slot of the same name ending in _data; the two
// must keep matching names and column names.
class TestProse : public QObject {
    Q_OBJECT
private slots:
    void finished_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Runs>("expected");
        QTest::newRow("empty") << QString() << Runs{};
        QTest::newRow("one asterisk") << "*" << Runs{plain("*")};
        QTest::newRow("two") << "**" << Runs{plain("**")};
        QTest::newRow("three") << "***" << Runs{plain("***")};
        QTest::newRow("four") << "****" << Runs{plain("****")};
        QTest::newRow("emphasis") << "*a*" << Runs{em("a")};
        QTest::newRow("strong") << "**a**" << Runs{strong("a")};
        QTest::newRow("inside a word") << "2*3*4" << Runs{plain("2"), em("3"), plain("4")};
        QTest::newRow("triple") << "***a***" << Runs{strong("*a"), plain("*")};
        QTest::newRow("double then triple") << "**a***" << Runs{strong("a"), plain("*")};
        QTest::newRow("single then double") << "*a**" << Runs{em("a"), plain("*")};
        QTest::newRow("space after single") << "a * b" << Runs{plain("a * b")};
        QTest::newRow("space after double") << "a ** b" << Runs{plain("a ** b")};
        QTest::newRow("closer after space passed over") << "*a *b*" << Runs{em("a *b")};
        QTest::newRow("line break inside") << "*a\nb*" << Runs{em("a\nb")};
        QTest::newRow("blank line stops") << "*a\n\nb*" << Runs{plain("*a\n\nb*")};
        // The asterisk at 3 follows a space, but the one at 4 follows an asterisk and so closes
        // the single opener, with "a *" as content. In the rest, "b** c*", the pair has a space
        // after it and the last asterisk has nothing after it, so all of it is plain.
        QTest::newRow("no nesting") << "*a **b** c*" << Runs{em("a *"), plain("b** c*")};
        QTest::newRow("grapheme clusters") << QString::fromUtf8("*e\u0301t\u00e9*") << Runs{em(QString::fromUtf8("e\u0301t\u00e9"))};
        // The reference parser compares code units and would see an opener here, which is why the
        // random pieces hold no combining marks.
        QTest::newRow("asterisk with a combining mark is no asterisk")
            << QString::fromUtf8("*\u0301a*") << Runs{plain(QString::fromUtf8("*\u0301a*"))};
        QTest::newRow("emoji content") << QString::fromUtf8("say *\U0001F600*!") << Runs{plain("say "), em(QString::fromUtf8("\U0001F600")), plain("!")};
    }
    // The cache check holds for the empty text as well: it too must be reported as kept after the
    // first call.
    void finished()
    {
        QFETCH(QString, text);
        QFETCH(Runs, expected);
        const Runs got = Prose::attributed(text);
        QVERIFY2(got == expected, qPrintable(describe(got)));
        // Kept, and served from the cache as parsed.
        QVERIFY(Prose::isCached(text));
        const Runs again = Prose::attributed(text);
        QVERIFY2(again == expected, qPrintable(describe(again)));
        QVERIFY(again == got);
    }

    void streaming_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Runs>("expected");
        QTest::newRow("open emphasis") << "She said *hel" << Runs{plain("She said "), em("hel")};
        QTest::newRow("closing star dropped") << "She said *hello*" << Runs{plain("She said "), em("hello")};
        QTest::newRow("two trailing") << "She said *hello**" << Runs{plain("She said "), em("hello")};
        QTest::newRow("open strong") << "The **dra" << Runs{plain("The "), strong("dra")};
        QTest::newRow("dangling single") << "Word *" << Runs{plain("Word ")};
        QTest::newRow("dangling double") << "Word **" << Runs{plain("Word ")};
        QTest::newRow("only one") << "*" << Runs{};
        QTest::newRow("only two") << "**" << Runs{};
        QTest::newRow("only three") << "***" << Runs{};
        QTest::newRow("arithmetic") << "2 * 3 = 6" << Runs{plain("2 * 3 = 6")};
        // A digit may open a span, so the "3" is emphasized while no closer has come; the same
        // text when finished would be plain throughout.
        QTest::newRow("inside word") << "2*3" << Runs{plain("2"), em("3")};
        QTest::newRow("parenthesis") << "*(aside" << Runs{plain("*(aside")};
        QTest::newRow("quotation") << QString::fromUtf8("*\u201CQuote") << Runs{em(QString::fromUtf8("\u201CQuote"))};
        QTest::newRow("blank line") << "*a\n\nb" << Runs{plain("*a\n\nb")};
        QTest::newRow("closed then open") << "**bold** and *it" << Runs{strong("bold"), plain(" and "), em("it")};
    }
    void streaming()
    {
        QFETCH(QString, text);
        QFETCH(Runs, expected);
        const Runs got = Prose::streaming(text);
        QVERIFY2(got == expected, qPrintable(describe(got)));
    }

    void streamingPrefixesNeverShowMarks()
    {
        // Every prefix of a passage arriving piece by piece shows no asterisk of
        // the span being written.
        const QString passage = QStringLiteral("She turned. *Not yet,* he said, **never** again.");
        // Runs from the empty prefix to the whole passage. Each mark in it opens before a letter,
        // so an open span is recognised as soon as its first letter is there.
        for (int n = 0; n <= passage.size(); ++n) {
            const Runs runs = Prose::streaming(passage.left(n));
            for (const Run& r : runs)
                QVERIFY2(!r.text.contains(QLatin1Char('*')), qPrintable(passage.left(n) + " -> " + describe(runs)));
        }
        // The passage ends with all its spans closed and no trailing asterisk, so the streaming
        // and the finished reading must meet.
        QVERIFY(Prose::streaming(passage) == Prose::attributed(passage));
    }

    void agreesWithTheRulesOnRandomText()
    {
        // The single asterisk is listed twice to make it come up more often. The parenthesis may
        // not open an unclosed span and the quotation mark may, so both answers of that rule are
        // met.
        const QList<QString> pieces{QStringLiteral("*"), QStringLiteral("*"), QStringLiteral("**"),
                                    QStringLiteral("a"), QStringLiteral(" "), QStringLiteral("\n"),
                                    QStringLiteral("("), QString(QChar(0x201C))};
        // A fixed seed gives the same texts on each run, so a failure can be repeated.
        QRandomGenerator random(20261213);
        for (int round = 0; round < 4000; ++round) {
            QString text;
            const int length = random.bounded(28);
            for (int i = 0; i < length; ++i)
                text += pieces[random.bounded(int(pieces.size()))];
            QVERIFY2(Prose::parse(text, false) == reference::parse(text, text.size(), false),
                     qPrintable(text + " -> " + describe(Prose::parse(text, false))));
            QVERIFY2(Prose::streaming(text) == reference::streaming(text),
                     qPrintable(text + " -> " + describe(Prose::streaming(text))));
        }
    }

    void asteriskFloodsStayCheap()
    {
        // Openers whose every later asterisk follows a space: each search for a
        // closer must not walk the rest of the text again and again.
        QString flood;
        for (int i = 0; i < 20000; ++i)
            flood += QStringLiteral("*a ");
        QCOMPARE(Prose::parse(flood, false), Runs{plain(flood)});
        // The flood ends in a space, so nothing is held back. The first asterisk stands before a
        // letter and opens a span to the end, with the later asterisks as its content.
        QCOMPARE(Prose::streaming(flood), Runs{em(flood.mid(1))});
        const QString blank = flood + QStringLiteral("\n\nend");
        QCOMPARE(Prose::streaming(blank), Runs{plain(blank)});
        QString pairs;
        for (int i = 0; i < 30; ++i)
            pairs += QStringLiteral("**a ");
        // Double closers all follow a space, so the second asterisk of a pair opens a single that
        // closes on the second asterisk of the next: "**a **a " starts with a plain "*" and an
        // emphasized "a *".
        QCOMPARE(Prose::parse(pairs, false), reference::parse(pairs, pairs.size(), false));
        // 21,000 pairs are too many for the reference, which scans the rest again for each double
        // opener, so only the parser runs here.
        const QString manyPairs = pairs.repeated(700);
        QVERIFY(!Prose::parse(manyPairs, false).isEmpty());
    }

    void cacheIsBounded()
    {
        // Counts are compared with each other, not with fixed numbers, because earlier tests in
        // the same process may have filled the cache.
        const int before = Prose::cachedCount();
        Prose::attributed(QStringLiteral("*cached once*"));
        const int after = Prose::cachedCount();
        Prose::attributed(QStringLiteral("*cached once*"));
        QCOMPARE(Prose::cachedCount(), after);
        QVERIFY(after >= before);
        // A text larger than the whole budget is served but never kept.
        const QString huge(Prose::cacheCharacterBudget + 10, QLatin1Char('a'));
        const int count = Prose::cachedCount();
        QCOMPARE(Prose::attributed(huge).size(), 1);
        QCOMPARE(Prose::cachedCount(), count);
    }

    // Filling keeps the paragraph format the prose type gave the document: its line spacing.
    void fillKeepsTheProseType()
    {
        QTextDocument doc;
        Prose::applyProseType(&doc, 18, 1.5);
        Prose::fill(&doc, Prose::attributed(QStringLiteral("One *line*.\n\nTwo lines\nand three.")));
        // Each line feed starts a block, so the blank line is one of its own: "One line.", an
        // empty block, "Two lines" and "and three.".
        QCOMPARE(doc.blockCount(), 4);
        for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
            QCOMPARE(block.blockFormat().lineHeightType(), int(QTextBlockFormat::LineDistanceHeight));
            // Size 18 with factor 1.5 must give 13.5 in all four blocks, those made while filling
            // included.
            QCOMPARE(block.blockFormat().lineHeight(), 9.0 * 1.5);
        }
    }

    void documentUsesFormatsNotMarkup()
    {
        QTextDocument doc;
        Prose::applyProseType(&doc, 18);
        Prose::fill(&doc, Prose::attributed(QStringLiteral("<b>x</b> *soft* and **hard** <img src=\"/etc/passwd\">")));
        QCOMPARE(doc.toPlainText(), QStringLiteral("<b>x</b> soft and hard <img src=\"/etc/passwd\">"));
        QTextCursor cursor(&doc);
        // A cursor reports the format of the character before it, hence the 1 added to reach the
        // "s". The index comes from the document's text, where the asterisks are gone.
        cursor.setPosition(doc.toPlainText().indexOf("soft") + 1);
        QVERIFY(cursor.charFormat().fontItalic());
        cursor.setPosition(doc.toPlainText().indexOf("hard") + 1);
        QCOMPARE(cursor.charFormat().fontWeight(), int(QFont::Bold));
        cursor.setPosition(2);
        QVERIFY(!cursor.charFormat().fontItalic());
        QVERIFY(cursor.charFormat().fontWeight() != int(QFont::Bold));
    }

    // Where the part of a streaming text that may still change begins.
    void unsettledFrom_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("tail");
        QTest::newRow("one paragraph") << "A *b* c" << 0 << 0;
        // The last blank line counts: its line feeds are at 12 and 13, so the tail begins at 14,
        // and the open asterisk at 10 lies in the settled part.
        QTest::newRow("after the last blank line") << "One.\n\nTwo *x\n\nThree" << 0 << 14;
        QTest::newRow("ends in a blank line") << "One.\n\n" << 0 << 6;
        QTest::newRow("a carriage return pairs with its line feed") << "A\r\n\nB" << 0 << 0;
        QTest::newRow("carriage returns on both lines") << "A\r\n\r\nB" << 0 << 0;
        QTest::newRow("three line feeds") << "A\n\n\nB" << 0 << 4;
        // The search begins at from, so the blank line before it is not seen and from itself comes
        // back.
        QTest::newRow("nothing after from") << "A\n\nB c" << 4 << 4;
    }
    void unsettledFrom()
    {
        QFETCH(QString, text);
        QFETCH(int, from);
        // QTEST compares with the column named here and needs the same type on both sides, hence
        // the cast to int.
        QTEST(int(Prose::unsettledFrom(text, from)), "tail");
    }
};

QTEST_MAIN(TestProse)
#include "tst_prose.moc"
