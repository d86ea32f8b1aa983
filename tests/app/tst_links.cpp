#include "clock.h"
#include "linkinbox.h"
#include "singleinstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <cstring>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

Q_DECLARE_METATYPE(QList<QUrl>)

namespace {

QUrl url(const char* text)
{
    return QUrl(QString::fromLatin1(text));
}

// Sends `bytes` as one message from a client in this process, then closes.
// The client goes once it is disconnected, however that comes (a close that
// finds nothing left to write disconnects at once), or with the application.
void sendRaw(const QString& path, const QByteArray& bytes, bool close = true)
{
    auto* socket = new QLocalSocket(QCoreApplication::instance());
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    socket->connectToServer(path);
    QVERIFY(socket->waitForConnected(2000));
    socket->write(bytes);
    socket->flush();
    if (close)
        socket->disconnectFromServer();
}

} // namespace

// Links handed to the application: the inbox, the command line, and the
// socket through which a second launch hands them to the running one.
class TestLinks : public QObject {
    Q_OBJECT

private slots:
    void queuedLinksReachTheHandlerOnceInOrder()
    {
        LinkInbox inbox;
        QList<QUrl> seen;
        const QUrl a = url("quillmere://sign-in?token=a"), b = url("quillmere://checkout?result=done");
        inbox.deliver({a});
        inbox.deliver({b, a});
        QCOMPARE(inbox.pending(), (QList<QUrl>{a, b, a}));
        inbox.installHandler([&](const QUrl& u) { seen << u; });
        // Duplicates are kept: the store decides what a second copy means.
        QCOMPARE(seen, (QList<QUrl>{a, b, a}));
        QVERIFY(inbox.pending().isEmpty());
        inbox.deliver({b, a});
        QCOMPARE(seen, (QList<QUrl>{a, b, a, b, a}));
        QVERIFY(inbox.pending().isEmpty());
        // A handler installed again replaces the first; nothing waits, nothing is sent twice.
        QList<QUrl> later;
        inbox.installHandler([&](const QUrl& u) { later << u; });
        QVERIFY(later.isEmpty());
        inbox.deliver({a});
        QCOMPARE(later, QList<QUrl>{a});
        QCOMPARE(seen.size(), 5);
    }

    void aHandlerThatDeliversMoreGetsThemStraight()
    {
        LinkInbox inbox;
        QList<QUrl> seen;
        inbox.deliver({url("x:1"), url("x:2")});
        inbox.installHandler([&](const QUrl& u) {
            seen << u;
            if (u == url("x:1"))
                inbox.deliver({url("x:3")});
        });
        QCOMPARE(seen, (QList<QUrl>{url("x:1"), url("x:3"), url("x:2")}));
    }

    void arguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QList<QUrl>>("links");
        QTest::newRow("none") << QStringList{} << QList<QUrl>{};
        QTest::newRow("a sign-in link") << QStringList{"quillmere://sign-in?token=abc"}
                                        << QList<QUrl>{url("quillmere://sign-in?token=abc")};
        QTest::newRow("options are skipped") << QStringList{"--verbose", "-x", "quillmere://checkout?result=done"}
                                             << QList<QUrl>{url("quillmere://checkout?result=done")};
        QTest::newRow("a plain path has no scheme") << QStringList{"/tmp/story.zip", "story.zip"} << QList<QUrl>{};
        QTest::newRow("invalid in strict mode") << QStringList{"quillmere://sign in?token=a b"} << QList<QUrl>{};
        QTest::newRow("web links are kept for the store to judge")
            << QStringList{"https://127.0.0.1/auth/open?token=x"} << QList<QUrl>{url("https://127.0.0.1/auth/open?token=x")};
        QTest::newRow("order and duplicates kept")
            << QStringList{"b:2", "a:1", "b:2"} << QList<QUrl>{url("b:2"), url("a:1"), url("b:2")};
        QTest::newRow("empty argument") << QStringList{""} << QList<QUrl>{};
    }
    void arguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QList<QUrl>, links);
        QCOMPARE(linksFromArguments(arguments), links);
    }

    void messages_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QList<QUrl>>("links");
        QTest::newRow("two links") << QByteArray("a:1\nb:2\n") << QList<QUrl>{url("a:1"), url("b:2")};
        QTest::newRow("no newline at the end") << QByteArray("a:1") << QList<QUrl>{url("a:1")};
        QTest::newRow("carriage returns") << QByteArray("a:1\r\nb:2\r\n") << QList<QUrl>{url("a:1"), url("b:2")};
        QTest::newRow("empty: only a wake-up") << QByteArray() << QList<QUrl>{};
        QTest::newRow("not links") << QByteArray("hello there\n/etc/passwd\n--option\n") << QList<QUrl>{};
        QByteArray sixteen, seventeen;
        QList<QUrl> sixteenLinks;
        for (int i = 0; i < 16; ++i) {
            sixteen += "x:" + QByteArray::number(i) + "\n";
            sixteenLinks << url(qPrintable(QStringLiteral("x:%1").arg(i)));
        }
        seventeen = sixteen + "x:16\n";
        QTest::newRow("sixteen links") << sixteen << sixteenLinks;
    }
    void messages()
    {
        QFETCH(QByteArray, message);
        QFETCH(QList<QUrl>, links);
        const auto got = SingleInstance::parse(message);
        QVERIFY(got);
        QCOMPARE(*got, links);
    }

    void refusedMessages_data()
    {
        QTest::addColumn<QByteArray>("message");
        QByteArray seventeen;
        for (int i = 0; i < 17; ++i)
            seventeen += "x:" + QByteArray::number(i) + "\n";
        QTest::newRow("seventeen lines") << seventeen;
        QTest::newRow("over 64 KiB") << QByteArray("x:" + QByteArray(64 * 1024, 'a') + "\n");
        QTest::newRow("not UTF-8") << QByteArray("a:1\n\xff\xfe\n");
        QTest::newRow("a NUL byte") << QByteArray("a:1\0b:2\n", 8);
    }
    void refusedMessages()
    {
        QFETCH(QByteArray, message);
        QVERIFY(!SingleInstance::parse(message));
    }

    void theServerTakesMessagesAndClosesThePeer()
    {
        QTemporaryDir runtime;
        const QString path = runtime.filePath(QStringLiteral("quillmere.socket"));
        VirtualClock clock;
        SingleInstance instance(clock);
        QCOMPARE(instance.claim(path, {}), SingleInstance::Claim::listening);
        QCOMPARE(instance.serverPath(), path);
        // Only its user may connect.
        const QFile::Permissions permissions = QFileInfo(path).permissions();
        QVERIFY(!(permissions & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther)));

        QSignalSpy received(&instance, &SingleInstance::received);
        sendRaw(path, "quillmere://sign-in?token=one\nnot a link\n");
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).value<QList<QUrl>>(), QList<QUrl>{url("quillmere://sign-in?token=one")});

        // Oversized, garbled and link-less messages deliver nothing.
        sendRaw(path, QByteArray(70 * 1024, 'a'));
        sendRaw(path, "\xff\xfe\xfd\n");
        // A link sent after them comes alone, and once every sender is done
        // with, a message of theirs would have come before it.
        sendRaw(path, "quillmere://sign-in?token=after\n");
        QTRY_COMPARE(received.count(), 2);
        QTRY_COMPARE(instance.peerCount(), 0);
        QCOMPARE(received.count(), 2);
        QCOMPARE(received.at(1).at(0).value<QList<QUrl>>(), QList<QUrl>{url("quillmere://sign-in?token=after")});

        // A sender that never finishes is cut off after 2 s on the clock.
        auto* slow = new QLocalSocket(this);
        slow->connectToServer(path);
        QVERIFY(slow->waitForConnected(2000));
        slow->write("quillmere://sign-in?token=slow\n");
        slow->flush();
        QSignalSpy cut(slow, &QLocalSocket::disconnected);
        // Its wait starts once the app holds it.
        QTRY_COMPARE(instance.peerCount(), 1);
        clock.advance(1999);
        testsupport_settle();
        QCOMPARE(cut.count(), 0);
        clock.advance(1);
        QTRY_COMPARE(cut.count(), 1);
        QCOMPARE(received.count(), 2);

        // A second claim finds this one and forwards.
        SingleInstance second(clock);
        QCOMPARE(second.claim(path, {url("quillmere://checkout?result=done")}), SingleInstance::Claim::forwarded);
        QTRY_COMPARE(received.count(), 3);
        QCOMPARE(received.at(2).at(0).value<QList<QUrl>>(), QList<QUrl>{url("quillmere://checkout?result=done")});
        QVERIFY(second.serverPath().isEmpty());
    }

    // The flood that ended the socket for good: many more connections from
    // the same user than the app has file descriptors. Senders beyond a few
    // are closed unread at once; the ones held go after their 2 s.
    void aFloodOfConnectionsLeavesTheSocketServing()
    {
        QTemporaryDir runtime;
        const QString path = runtime.filePath(QStringLiteral("quillmere.socket"));
        VirtualClock clock;
        SingleInstance instance(clock);
        QCOMPARE(instance.claim(path, {}), SingleInstance::Claim::listening);
        QSignalSpy received(&instance, &SingleInstance::received);

        constexpr int flood = 1056;
        // The senders' ends and the ones it takes all live in this process.
        rlimit files{};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &files), 0);
        if (files.rlim_cur < rlim_t(4 * flood)) {
            files.rlim_cur = std::min(files.rlim_max, rlim_t(4 * flood));
            QCOMPARE(::setrlimit(RLIMIT_NOFILE, &files), 0);
        }
        if (files.rlim_cur < rlim_t(2 * flood + 256))
            QSKIP("too few file descriptors for the senders");
        QObject clients;
        int closed = 0;
        for (int i = 0; i < flood; ++i) {
            auto* client = new QLocalSocket(&clients);
            connect(client, &QLocalSocket::disconnected, this, [&closed] { ++closed; });
            client->connectToServer(path);
        }
        const int held = SingleInstance::Limits{}.maxPeers;
        QTRY_COMPARE_WITH_TIMEOUT(closed, flood - held, 60'000);
        QCOMPARE(instance.peerCount(), held);
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(instance.serverPath(), path);

        // The held senders never finish: they are cut off, and the next launch's links arrive.
        clock.advance(2000);
        QTRY_COMPARE(closed, flood);
        QCOMPARE(instance.peerCount(), 0);
        sendRaw(path, "quillmere://sign-in?token=after\n");
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).value<QList<QUrl>>(),
                 QList<QUrl>{url("quillmere://sign-in?token=after")});
    }

    // Out of file descriptors, every accept fails: the instance waits a
    // moment, keeps its socket file and listens on.
    void anAcceptThatFailsEndsNothing()
    {
        QTemporaryDir runtime;
        const QString path = runtime.filePath(QStringLiteral("quillmere.socket"));
        VirtualClock clock;
        SingleInstance instance(clock);
        QCOMPARE(instance.claim(path, {}), SingleInstance::Claim::listening);
        QSignalSpy received(&instance, &SingleInstance::received);
        sendRaw(path, "quillmere://sign-in?token=waiting\n");

        // No descriptor can be made now: the lowest free number is the limit.
        rlimit saved{};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
        const int lowest = ::dup(0);
        QVERIFY(lowest >= 0);
        ::close(lowest);
        rlimit tight = saved;
        tight.rlim_cur = rlim_t(lowest);
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &tight), 0);
        // The accept has failed once the pause before the next one is set.
        const bool paused = QTest::qWaitFor([&] { return clock.pending() == 1; });
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &saved), 0);
        QVERIFY(paused);

        QCOMPARE(received.count(), 0);
        QCOMPARE(instance.peerCount(), 0);
        QCOMPARE(clock.pending(), 1); // the pause before it asks again
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(instance.serverPath(), path);
        // After the pause it takes the waiting sender, and later ones too.
        clock.advance(SingleInstance::Limits{}.retryMs);
        QTRY_COMPARE(received.count(), 1);
        sendRaw(path, "quillmere://checkout?result=done\n");
        QTRY_COMPARE(received.count(), 2);
        QCOMPARE(received.at(1).at(0).value<QList<QUrl>>(),
                 QList<QUrl>{url("quillmere://checkout?result=done")});
    }

    // A launch that cannot get its links through to a listener (its queue of
    // connections is full) runs alone and leaves the socket where it is.
    void aBusyListenersSocketIsNeverRemoved()
    {
        QTemporaryDir runtime;
        const QString path = runtime.filePath(QStringLiteral("quillmere.socket"));
        const QByteArray name = QFile::encodeName(path);
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(listener >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        QCOMPARE(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        QCOMPARE(::listen(listener, 0), 0);
        // Fill its queue: a listener that never accepts.
        QList<int> waiting;
        for (int i = 0; i < 8; ++i) {
            const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
            if (::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) !=
                0) {
                ::close(client);
                break;
            }
            waiting << client;
        }
        VirtualClock clock;
        SingleInstance launch(clock);
        QCOMPARE(launch.claim(path, {url("quillmere://sign-in?token=x")}),
                 SingleInstance::Claim::alone);
        QVERIFY(launch.serverPath().isEmpty());
        struct stat status = {};
        QCOMPARE(::lstat(name.constData(), &status), 0);
        QVERIFY(S_ISSOCK(status.st_mode));
        for (int client : waiting)
            ::close(client);
        ::close(listener);
    }

    void aStaleSocketFileIsReplaced()
    {
        QTemporaryDir runtime;
        const QString path = runtime.filePath(QStringLiteral("quillmere.socket"));
        QFile stale(path);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        VirtualClock clock;
        SingleInstance instance(clock);
        QCOMPARE(instance.claim(path, {}), SingleInstance::Claim::listening);
    }

    void noRuntimeFolderNoServer()
    {
        VirtualClock clock;
        SingleInstance instance(clock);
        QCOMPARE(instance.claim(QString(), {url("a:1")}), SingleInstance::Claim::alone);
        QVERIFY(instance.serverPath().isEmpty());
        QVERIFY(!SingleInstance::forward(QString(), {}));
    }

    void theProgramForwardsToTheRunningOne()
    {
        QTemporaryDir sandbox;
        QDir root(sandbox.path());
        for (const char* folder : {"runtime", "config", "data", "cache"})
            QVERIFY(root.mkdir(QString::fromLatin1(folder)));
        QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString path = root.filePath(QStringLiteral("runtime/quillmere.socket"));
        VirtualClock clock;
        SingleInstance running(clock);
        QCOMPARE(running.claim(path, {}), SingleInstance::Claim::listening);
        QSignalSpy received(&running, &SingleInstance::received);

        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("runtime")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), root.filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Any keychain read would fail loudly without a session bus.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
        program.setProcessEnvironment(environment);
        QSignalSpy finished(&program, &QProcess::finished);
        program.start(QStringLiteral(QUILLMERE_EXECUTABLE), {QStringLiteral("quillmere://sign-in?token=forwarded")});
        QVERIFY(program.waitForStarted(10'000));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60'000);
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).value<QList<QUrl>>(), QList<QUrl>{url("quillmere://sign-in?token=forwarded")});
        // It left before any settings file, draft folder or window state was written.
        for (const char* folder : {"config", "data", "cache"})
            QVERIFY2(QDir(root.filePath(QString::fromLatin1(folder))).isEmpty(), folder);
    }

private:
    static void testsupport_settle()
    {
        QDeadlineTimer deadline(60);
        while (!deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
};

QTEST_MAIN(TestLinks)
#include "tst_links.moc"
