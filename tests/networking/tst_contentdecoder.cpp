// Compressed reply bodies decoded the same however the network cuts them.

#include "contentdecoder.h"
#include "deflated.h"

#include <QTest>
#include <limits>
#include <zlib.h>

namespace {

using Coding = ContentDecoder::Coding;

QByteArray compressed(const QByteArray& bytes, int windowBits, int level = Z_BEST_COMPRESSION)
{
    return testsupport::deflated(bytes, windowBits, level);
}

struct Decoded {
    QByteArray bytes;
    bool readable = true;
    bool complete = false;
    friend bool operator==(const Decoded&, const Decoded&) = default;
};

// `body` fed to a decoder in pieces cut at every position in `cuts`.
Decoded decoded(Coding coding, const QByteArray& body, const QList<qsizetype>& cuts)
{
    ContentDecoder decoder(coding);
    Decoded result;
    qsizetype at = 0;
    QList<qsizetype> ends = cuts;
    ends.append(body.size());
    for (const qsizetype end : ends) {
        const QByteArray piece = body.mid(at, end - at);
        at = end;
        if (decoder.feed(piece.constData(), piece.size(), result.bytes,
                         std::numeric_limits<qint64>::max()) != ContentDecoder::Outcome::ok) {
            result.readable = false;
            return result;
        }
    }
    result.complete = decoder.isComplete();
    return result;
}

const QByteArray kText = "{\"passage\":\"The lamp gutters; the door, the door, the door.\"}";

} // namespace

Q_DECLARE_METATYPE(ContentDecoder::Coding)

class TestContentDecoder : public QObject
{
    Q_OBJECT
private slots:
    void codings_data();
    void codings();
    void anyChunkingGivesTheSameBody_data();
    void anyChunkingGivesTheSameBody();
    void aBodyCutShortIsNeverComplete_data();
    void aBodyCutShortIsNeverComplete();
};

void TestContentDecoder::codings_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<std::optional<Coding>>("coding");
    using C = std::optional<Coding>;
    QTest::newRow("none") << QByteArray() << C(Coding::identity);
    QTest::newRow("identity") << QByteArray("identity") << C(Coding::identity);
    QTest::newRow("gzip") << QByteArray(" GZip ") << C(Coding::gzip);
    QTest::newRow("x-gzip") << QByteArray("x-gzip") << C(Coding::gzip);
    QTest::newRow("deflate") << QByteArray("deflate") << C(Coding::deflate);
    // Two lines, "identity" then "gzip", joined: the body is gzip all the same.
    QTest::newRow("identity, then gzip") << QByteArray("identity,gzip") << C(Coding::gzip);
    QTest::newRow("empty items") << QByteArray(" , gzip ,") << C(Coding::gzip);
    QTest::newRow("gzip twice") << QByteArray("gzip, gzip") << C();
    QTest::newRow("deflate, then gzip") << QByteArray("deflate,gzip") << C();
    QTest::newRow("br") << QByteArray("br") << C();
    QTest::newRow("gzip, then br") << QByteArray("gzip, br") << C();
}

void TestContentDecoder::codings()
{
    QFETCH(QByteArray, header);
    QFETCH(std::optional<Coding>, coding);
    QCOMPARE(ContentDecoder::codingOf(header), coding);
}

void TestContentDecoder::anyChunkingGivesTheSameBody_data()
{
    QTest::addColumn<Coding>("coding");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("zlib") << Coding::deflate << compressed(kText, 15) << kText;
    QTest::newRow("raw deflate") << Coding::deflate << compressed(kText, -15) << kText;
    // Stored blocks: the raw stream opens with a block header and a length.
    QTest::newRow("raw deflate, stored")
        << Coding::deflate << compressed(kText, -15, Z_NO_COMPRESSION) << kText;
    QTest::newRow("zlib, stored") << Coding::deflate << compressed(kText, 15, Z_NO_COMPRESSION)
                                  << kText;
    QTest::newRow("zlib of nothing") << Coding::deflate << compressed({}, 15) << QByteArray();
    QTest::newRow("raw deflate of nothing")
        << Coding::deflate << compressed({}, -15) << QByteArray();
    QTest::newRow("two gzip members")
        << Coding::gzip << compressed("{\"a\":", 31) + compressed("1}", 31)
        << QByteArray("{\"a\":1}");
}

// Every single cut, every pair of cuts, and one byte at a time give the
// body read whole: the wrapping of deflate is told from its first bytes
// whichever piece holds them.
void TestContentDecoder::anyChunkingGivesTheSameBody()
{
    QFETCH(Coding, coding);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, text);
    const Decoded whole = decoded(coding, body, {});
    QCOMPARE(whole.bytes, text);
    QVERIFY(whole.readable);
    QVERIFY(whole.complete);
    for (qsizetype i = 0; i <= body.size(); ++i) {
        QCOMPARE(decoded(coding, body, {i}), whole);
        for (qsizetype j = i; j <= body.size(); ++j)
            QCOMPARE(decoded(coding, body, {i, j}), whole);
    }
    QList<qsizetype> everyByte;
    for (qsizetype i = 1; i < body.size(); ++i)
        everyByte.append(i);
    QCOMPARE(decoded(coding, body, everyByte), whole);
}

void TestContentDecoder::aBodyCutShortIsNeverComplete_data()
{
    QTest::addColumn<Coding>("coding");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("zlib") << Coding::deflate << compressed(kText, 15) << kText;
    QTest::newRow("raw deflate") << Coding::deflate << compressed(kText, -15) << kText;
    QTest::newRow("raw deflate, stored")
        << Coding::deflate << compressed(kText, -15, Z_NO_COMPRESSION) << kText;
    QTest::newRow("gzip") << Coding::gzip << compressed(kText, 31) << kText;
}

// Each beginning of a body, however it is cut, is either incomplete or
// unreadable, and what it gives is the beginning of the text.
void TestContentDecoder::aBodyCutShortIsNeverComplete()
{
    QFETCH(Coding, coding);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, text);
    for (qsizetype length = 0; length < body.size(); ++length) {
        const QByteArray cut = body.left(length);
        for (qsizetype i = 0; i <= length; ++i) {
            for (const QList<qsizetype>& cuts : {QList<qsizetype>{}, QList<qsizetype>{i}}) {
                const Decoded part = decoded(coding, cut, cuts);
                QVERIFY2(!part.complete,
                         qPrintable(QStringLiteral("%1 bytes cut at %2").arg(length).arg(i)));
                QVERIFY(text.startsWith(part.bytes));
            }
        }
    }
}

QTEST_GUILESS_MAIN(TestContentDecoder)
#include "tst_contentdecoder.moc"
