/*
 * Runs BrowserOpener against small shell scripts and checks the bool its pending result ends with.
 * Each test puts a script in a temporary directory, gives its path and a VirtualClock to make,
 * calls the returned LinkOpener with a URL and waits on the result through Pending. Scripts run in
 * real time while the watch follows the virtual clock, so a test decides which of the two ends
 * first.
 */
#include "browseropener.h"
#include "clock.h"
#include "pendingtask.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using testsupport::Pending;

namespace {

// A stand-in for the desktop's opener: a script with the given body.
QString opener(const QTemporaryDir& dir, const QString& name, const QByteArray& body)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("#!/bin/sh\n" + body + "\n");
    // Closed before it is run: this flushes the buffered text, and Linux refuses to execute a file
    // still open for writing.
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

// Whether a link reached the browser is read from the desktop's opener: its
// quick failure is a failure; a quick success, or an opener still waiting on
// the browser it started after the watch, is a link opened.
class TestBrowserOpener : public QObject {
    Q_OBJECT

private slots:
    void theOpenersResultIsTheResult_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("opened");
        QTest::newRow("no browser: xdg-open's 'no method available'") << QByteArray("exit 3") << false;
        QTest::newRow("the browser refused") << QByteArray("exit 4") << false;
        QTest::newRow("handed over") << QByteArray("exit 0") << true;
        // $$ is the shell's own process id, so the script dies by a signal and leaves no exit code
        // to read.
        QTest::newRow("killed") << QByteArray("kill -9 $$") << false;
    }
    void theOpenersResultIsTheResult()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, opened);
        QTemporaryDir dir;
        VirtualClock clock;
        const LinkOpener open = BrowserOpener::make(clock, opener(dir, QStringLiteral("open-link"), body));
        Pending<bool> result(open(QUrl(QStringLiteral("https://checkout.pay.quillmere.test/c/1"))));
        // The clock is not advanced here, so the answer has to come from the script ending, not
        // from the watch running out.
        QVERIFY(result.waitUntilDone());
        QCOMPARE(result.result(), opened);
    }

    void theLinkIsGivenAsOneArgument()
    {
        QTemporaryDir dir;
        VirtualClock clock;
        const QString seen = dir.filePath(QStringLiteral("seen"));
        // The script writes its argument count and its first argument, so a link split in two
        // would begin with "2|".
        const LinkOpener open = BrowserOpener::make(
            clock, opener(dir, QStringLiteral("open-link"), "printf '%s|%s' \"$#\" \"$1\" > '" + seen.toUtf8() + "'"));
        const QUrl link(QStringLiteral("https://pay.quillmere.test/c?a=1&b=two words"));
        Pending<bool> result(open(link));
        QVERIFY(result.waitUntilDone());
        QVERIFY(result.result());
        QFile file(seen);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), "1|" + link.toEncoded());
    }

    void anOpenerThatStaysWithItsBrowserCountsAsOpened()
    {
        QTemporaryDir dir;
        VirtualClock clock;
        // exec puts sleep in the shell's place, so the started process itself stays alive, far
        // longer than the test needs.
        const LinkOpener open = BrowserOpener::make(clock, opener(dir, QStringLiteral("open-link"), "exec sleep 30"));
        Pending<bool> result(open(QUrl(QStringLiteral("https://example.test/"))));
        testsupport::settle(50);
        QVERIFY(!result.isDone());
        // One millisecond short of the watch the result must still be open; the single millisecond
        // below completes it.
        clock.advance(BrowserOpener::watchMs - 1);
        testsupport::settle(20);
        QVERIFY(!result.isDone());
        clock.advance(1);
        QVERIFY(result.waitUntilDone());
        QVERIFY(result.result());
    }

    void anOpenerThatCannotRunIsAFailure()
    {
        QTemporaryDir dir;
        VirtualClock clock;
        const QString path = dir.filePath(QStringLiteral("not-executable"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nexit 0\n");
        file.close();
        // The execute bit is left out. The body would exit 0, so a result of true would mean that
        // the script had been run after all.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        const LinkOpener open = BrowserOpener::make(clock, path);
        Pending<bool> result(open(QUrl(QStringLiteral("https://example.test/"))));
        QVERIFY(result.waitUntilDone());
        QVERIFY(!result.result());
    }
};

QTEST_MAIN(TestBrowserOpener)
#include "tst_browseropener.moc"
