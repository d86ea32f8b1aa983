// The word difference of two versions: which words are washed on each side
// and how many differ, including the tie rule and the word cap.

#include "reading/variantdiff.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTest>

namespace {

// Joins count different words with single spaces, so words(3) gives "w0 w1 w2" and words(0) an
// empty string. Because no word repeats, a text built here can match itself in just one way.
QString words(int count, const QString& stem = QStringLiteral("w"))
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(stem + QString::number(i));
    return list.join(QLatin1Char(' '));
}

} // namespace

class TestVariantDiff : public QObject {
    Q_OBJECT
private slots:
    // The dropped and added columns list one text for each wash, in reading order. The changed
    // column adds up the differing words of both sides and leaves out matched words that a wash
    // runs across.
    void workedExamples_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QStringList>("dropped");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<int>("changed");
        QTest::newRow("one word") << "The cat sat on the mat." << "The dog sat on the mat." << QStringList{"cat"}
                                  << QStringList{"dog"} << 2;
        // The matched words are she, to, the and house. "to the" lies between differing words and
        // is washed along with them, but the count takes just ran, quickly and old plus walked and
        // new, which makes 5.
        QTest::newRow("bridged pair") << "she ran quickly to the old house" << "she walked to the new house"
                                      << QStringList{"ran quickly to the old"} << QStringList{"walked to the new"}
                                      << 5;
        QTest::newRow("two bridged") << "one two three four five six" << "one 2 three four 5 six"
                                     << QStringList{"two three four five"} << QStringList{"2 three four 5"} << 4;
        // The matched stretch "three four five" is three words long, and that is enough to break
        // the wash in two. In the row above, a stretch of two words left it whole.
        QTest::newRow("three matched end a run") << "one two three four five six seven"
                                                 << "one 2 three four five 6 seven" << QStringList{"two", "six"}
                                                 << QStringList{"2", "6"} << 4;
        // Either a or b could be the matched word. Matching b means the first text loses its
        // leading a and the second gains a trailing one, so both lists hold a.
        QTest::newRow("tie gives up the first text's word") << "a b" << "b a" << QStringList{"a"} << QStringList{"a"}
                                                            << 2;
        QTest::newRow("case matters") << "The door opened." << "the door opened." << QStringList{"The"}
                                      << QStringList{"the"} << 2;
        QTest::newRow("first empty") << "" << "Rain fell." << QStringList{} << QStringList{"Rain fell."} << 2;
        QTest::newRow("second empty") << "Rain fell." << "" << QStringList{"Rain fell."} << QStringList{} << 2;
        QTest::newRow("both empty") << "" << "" << QStringList{} << QStringList{} << 0;
        QTest::newRow("identical") << "Rain fell on the roofs." << "Rain fell on the roofs." << QStringList{}
                                   << QStringList{} << 0;
        // The asterisks are read as emphasis before the words are compared, so "*fell*" equals
        // "fell" and a change of styling alone washes nothing.
        QTest::newRow("emphasis only") << "Rain *fell* on the roofs." << "Rain fell on the **roofs.**"
                                       << QStringList{} << QStringList{} << 0;
        QTest::newRow("whitespace only") << "Rain fell on\nthe  roofs." << "Rain  fell\u00a0on the\troofs."
                                         << QStringList{} << QStringList{} << 0;
        QTest::newRow("changed full stop") << "Rain fell." << "Rain fell!" << QStringList{"fell."}
                                           << QStringList{"fell!"} << 2;
        QTest::newRow("canonical equivalence") << "caf\u00e9 noir" << "cafe\u0301 noir" << QStringList{}
                                               << QStringList{} << 0;
        QTest::newRow("blanks only") << "  \n " << "\t" << QStringList{} << QStringList{} << 0;
        // Blanks at the ends stay outside the wash, while the one between the two old words is
        // inside it. Two words dropped and one added make 3.
        QTest::newRow("whitespace outside the wash") << "  old words  " << "new" << QStringList{"old words"}
                                                     << QStringList{"new"} << 3;
    }
    void workedExamples()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QStringList, dropped);
        QFETCH(QStringList, added);
        QFETCH(int, changed);
        const VariantDiff diff(first, second);
        QCOMPARE(diff.dropped().washedTexts(), dropped);
        QCOMPARE(diff.added().washedTexts(), added);
        QCOMPARE(diff.changedWords(), changed);
    }

    void emphasisStaysInTheStyledText()
    {
        const VariantDiff diff(QStringLiteral("A *dark* night"), QStringLiteral("A *dark* day"));
        QCOMPARE(diff.dropped().text(), QStringLiteral("A dark night"));
        // The emphasised word splits the text into what comes before it, the word itself and what
        // comes after. The wash on "night" is kept apart from the runs and adds none.
        QCOMPARE(diff.dropped().runs.size(), 3);
        QCOMPARE(diff.dropped().runs[1].intent, Prose::Intent::emphasized);
        QCOMPARE(diff.dropped().washedTexts(), QStringList{"night"});
    }

    void wordCap_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("changed");
        QTest::newRow("1200 words are compared") << 1200 << 0;
        // Past the cap even equal texts count as wholly changed: 1201 words on each side give
        // 2402.
        QTest::newRow("1201 words are not") << 1201 << 2402;
    }
    void wordCap()
    {
        QFETCH(int, count);
        QFETCH(int, changed);
        // The same text goes to both sides, so a count above zero can come from the cap alone.
        const QString text = words(count);
        const VariantDiff diff(text, text);
        QCOMPARE(diff.changedWords(), changed);
        if (changed > 0) {
            // One run each side, from the first word to the last.
            QCOMPARE(diff.dropped().washedTexts(), QStringList{text});
            QCOMPARE(diff.added().washedTexts(), QStringList{text});
        } else {
            QVERIFY(diff.dropped().washes.isEmpty());
        }
    }

    void graphemeClustersKeepCombiningMarksInTheirWord()
    {
        // A combining mark stays with its letter; the flag is one cluster of
        // two scalars.
        const QString text = QStringLiteral("e\u0301t\u00e9 \U0001F1EB\U0001F1F7 end");
        const QList<VariantDiff::Span> found = VariantDiff::words(text);
        QCOMPARE(found.size(), 3);
        // A span's end is exclusive, and both ends are QString positions, not counts of clusters:
        // the flag is one cluster but takes four UTF-16 units.
        QCOMPARE(text.mid(found[1].start, found[1].end - found[1].start), QStringLiteral("\U0001F1EB\U0001F1F7"));
    }

    void washesAreDrawnAsBackgroundsAndEmphasisStays()
    {
        const VariantDiff diff(QStringLiteral("A *dark* night"), QStringLiteral("A *light* night"));
        QTextDocument document;
        VariantDiff::fill(&document, diff.dropped(), QColor(Qt::red));
        // charFormat() reports the character before the cursor. In "A dark night" position 3
        // follows the d and position 8 follows the n.
        QTextCursor cursor(&document);
        cursor.setPosition(3); // inside "dark"
        QCOMPARE(cursor.charFormat().background().color(), QColor(Qt::red));
        QVERIFY(cursor.charFormat().fontItalic());
        cursor.setPosition(8); // inside "night"
        QCOMPARE(cursor.charFormat().background().style(), Qt::NoBrush);
        QCOMPARE(VariantDiff::droppedWash(), Ink::blood.withOpacity(0.17));
        QCOMPARE(VariantDiff::addedWash(), Ink::moss.withOpacity(0.22));
    }
};

QTEST_GUILESS_MAIN(TestVariantDiff)
#include "tst_variantdiff.moc"
