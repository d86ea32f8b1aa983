/*
 * Checks that a LineSplitter yields the same lines however its input is cut. The split helper
 * pushes the pieces in order and calls finish once at the end, so a last line without a terminator
 * is collected too. One table pins down what ends a line, using uncut input; the other test takes
 * the uncut result as its reference for the cut versions.
 */
#include "linesplitter.h"

#include <QTest>

namespace {
// Splits `bytes` cut into pieces at every position in `cuts`.
QList<QByteArray> split(const QByteArray& bytes, const QList<int>& cuts)
{
    LineSplitter splitter;
    QList<QByteArray> lines;
    int at = 0;
    // Cuts must be ascending: a negative length would make mid() return everything up to the end.
    // Equal neighbours, or a cut at 0, push an empty piece.
    for (int cut : cuts) {
        lines += splitter.push(bytes.mid(at, cut - at));
        at = cut;
    }
    lines += splitter.push(bytes.mid(at));
    if (auto last = splitter.finish())
        lines.append(*last);
    return lines;
}
} // namespace

class TestLineSplitter : public QObject {
    Q_OBJECT
private slots:
    void lineEnds_data();
    void lineEnds();
    void anyChunkingGivesTheSameLines_data();
    void anyChunkingGivesTheSameLines();
};

void TestLineSplitter::lineEnds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::newRow("lf") << QByteArray("a\nb\n") << QList<QByteArray>{"a", "b"};
    QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << QList<QByteArray>{"a", "b"};
    QTest::newRow("lone cr") << QByteArray("a\rb\r") << QList<QByteArray>{"a", "b"};
    QTest::newRow("blank lines kept") << QByteArray("a\n\nb\r\n\r\n") << QList<QByteArray>{"a", "", "b", ""};
    QTest::newRow("no final terminator") << QByteArray("a\nb") << QList<QByteArray>{"a", "b"};
    QTest::newRow("lf cr is two ends") << QByteArray("a\n\rb") << QList<QByteArray>{"a", "", "b"};
    QTest::newRow("empty") << QByteArray() << QList<QByteArray>{};
    QTest::newRow("multi-byte") << QByteArray("\xc3\xa9t\xc3\xa9\r\n\xe2\x80\x94") << QList<QByteArray>{"\xc3\xa9t\xc3\xa9", "\xe2\x80\x94"};
}

void TestLineSplitter::lineEnds()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<QByteArray>, lines);
    QCOMPARE(split(bytes, {}), lines);
}

void TestLineSplitter::anyChunkingGivesTheSameLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("mixed ends") << QByteArray("{\"a\":1}\r\n\n{\"b\":\"\xc3\xa9\xe2\x80\x94\"}\r{\"c\":3}\n{\"d\":4}");
    QTest::newRow("cr at the end") << QByteArray("one\r\ntwo\r");
}

void TestLineSplitter::anyChunkingGivesTheSameLines()
{
    QFETCH(QByteArray, bytes);
    const auto whole = split(bytes, {});
    // Every single cut, every pair of cuts, and one byte at a time.
    for (int i = 0; i <= bytes.size(); ++i) {
        QCOMPARE(split(bytes, {i}), whole);
        // Starting j at i includes the pair (i, i), which pushes an empty piece between the two
        // halves. When i falls inside "\r\n", that empty push comes between the CR and its LF.
        for (int j = i; j <= bytes.size(); ++j)
            QCOMPARE(split(bytes, {i, j}), whole);
    }
    QList<int> everyByte;
    for (int i = 1; i < bytes.size(); ++i)
        everyByte.append(i);
    QCOMPARE(split(bytes, everyByte), whole);
}

QTEST_GUILESS_MAIN(TestLineSplitter)
#include "tst_linesplitter.moc"
