/*
 * Runs RegularFile::read over a table of paths and limits. reads_data() makes the files and gives
 * each row the outcome it expects; reads() then makes one call for each row and compares the
 * problem, and the bytes where there are any. The rows differ in the kind of file, the size cap,
 * whether links are followed and whether the size must be exact.
 */
#include "regularfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

// Reading a file whole whatever sits at its path: a named pipe, a device
// behind a link, a file whose size says nothing.

Q_DECLARE_METATYPE(RegularFile::Problem)

class TestRegularFile : public QObject
{
    Q_OBJECT
private slots:
    void reads_data();
    void reads();

private:
    // A member, not a local of reads_data(): the directory is deleted with its object, and the
    // files must still be there when the rows run.
    QTemporaryDir m_dir;
};

void TestRegularFile::reads_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<bool>("followLinks");
    QTest::addColumn<bool>("exactSize");
    QTest::addColumn<RegularFile::Problem>("problem");
    QTest::addColumn<QByteArray>("bytes");
    using P = RegularFile::Problem;

    QVERIFY(m_dir.isValid());
    const QString package = m_dir.filePath(QStringLiteral("story.zip"));
    QFile file(package);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("PK\x03\x04 story");
    // Closing writes out what QFile has buffered, so the rows find all 10 bytes.
    file.close();
    const QString pipe = m_dir.filePath(QStringLiteral("pipe.zip"));
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString zero = m_dir.filePath(QStringLiteral("zero.zip"));
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString linked = m_dir.filePath(QStringLiteral("linked.zip"));
    QVERIFY(QFile::link(package, linked));
    const QString sparse = m_dir.filePath(QStringLiteral("sparse.zip"));
    QFile big(sparse);
    QVERIFY(big.open(QIODevice::WriteOnly));
    // One byte over the 1024 its row allows.
    QVERIFY(big.resize(1025)); // nothing written
    big.close();

    const QByteArray whole("PK\x03\x04 story");
    QTest::newRow("a regular file") << package << qint64(64) << true << false << P::none << whole;
    QTest::newRow("exactly the most allowed")
        << package << qint64(whole.size()) << true << true << P::none << whole;
    // The package holds 10 bytes and the cap here is 9; the row before shows that a cap of 10 lets
    // it through.
    QTest::newRow("one byte over")
        << package << qint64(whole.size() - 1) << true << false << P::tooLarge << QByteArray();
    QTest::newRow("a size over, refused unread")
        << sparse << qint64(1024) << true << false << P::tooLarge << QByteArray();
    // Reading it would block until a writer came.
    QTest::newRow("a named pipe") << pipe << qint64(64) << true << false << P::notRegular
                                  << QByteArray();
    // Its size is 0 and it never ends.
    QTest::newRow("a link to /dev/zero")
        << zero << qint64(1 << 20) << true << false << P::notRegular << QByteArray();
    QTest::newRow("a folder") << m_dir.path() << qint64(64) << true << false << P::notRegular
                              << QByteArray();
    // Nothing makes this name. It is the row that has reads() check for a reason as well.
    QTest::newRow("missing") << m_dir.filePath(QStringLiteral("gone.zip")) << qint64(64) << true
                             << false << P::cannotOpen << QByteArray();
    QTest::newRow("a link, followed") << linked << qint64(64) << true << false << P::none << whole;
    // The same link as in the row above: its target is a regular file, but the link itself is not.
    QTest::newRow("a link, not followed")
        << linked << qint64(64) << false << false << P::notRegular << QByteArray();
    // A regular file that reports size 0 and holds more: the read stops at the cap.
    QTest::newRow("a size that says nothing") << QStringLiteral("/proc/self/status") << qint64(16)
                                              << true << false << P::tooLarge << QByteArray();
    // The cap of 1048576 bytes is not what stops this one: with exactSize set, content that
    // differs from the reported size of 0 makes the read fail.
    QTest::newRow("a size that says nothing, read whole but not as found")
        << QStringLiteral("/proc/self/status") << qint64(1 << 20) << true << true << P::unreadable
        << QByteArray();
}

void TestRegularFile::reads()
{
    QFETCH(QString, path);
    QFETCH(qint64, maxBytes);
    QFETCH(bool, followLinks);
    QFETCH(bool, exactSize);
    QFETCH(RegularFile::Problem, problem);
    QFETCH(QByteArray, bytes);
    const RegularFile::Read read = RegularFile::read(
        path, {.maxBytes = maxBytes, .followLinks = followLinks, .exactSize = exactSize});
    QCOMPARE(read.problem, problem);
    // Bytes come back exactly when there is no problem, so a read that fails part way hands over
    // nothing, not even an empty array.
    QCOMPARE(read.bytes.has_value(), problem == RegularFile::Problem::none);
    if (read.bytes)
        QCOMPARE(*read.bytes, bytes);
    if (problem == RegularFile::Problem::cannotOpen)
        QVERIFY(!read.reason.isEmpty());
}

QTEST_GUILESS_MAIN(TestRegularFile)
#include "tst_regularfile.moc"
