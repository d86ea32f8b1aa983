// The whole application on the desktop's own keyring (gnome-keyring's Secret
// Service, through the app's SystemKeychain), not an in-memory stand-in: a
// locked keyring (its unlock prompt dismissed at once, or left in front until
// the reader cancels it), no secret service at all, and an unlocked keyring
// that keeps the key. A locked keyring must not pass for an empty one, nor
// for a missing one while its prompt is up: the reader is told it is locked. Locking a keyring would disturb the other tests that
// share the session's, so each case runs this program again in a D-Bus
// session of its own with a keyring of its own (or with no session bus).

#include "apptesting.h"
#include "durations.h"
#include "keychain.h"
#include "notice.h"
#include "quillmereapp.h"
#include "signin/signinview.h"
#include "storyhost.h"
#include "storystore.h"

#if __has_include(<QDBusConnection>)
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#define QUILLMERE_HAS_SECRET_SERVICE
#endif
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

const char* const caseVariable = "QUILLMERE_KEYRING_CASE";

// Locks the default keyring, as the desktop does when the reader locks it.
void lockDefaultKeyring()
{
#ifndef QUILLMERE_HAS_SECRET_SERVICE
    QSKIP("no D-Bus here to reach a secret service");
#else
    QDBusMessage lock = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"));
    lock << QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/aliases/default"))});
    const QDBusMessage answer = QDBusConnection::sessionBus().call(lock);
    QVERIFY2(answer.type() == QDBusMessage::ReplyMessage, qPrintable(answer.errorMessage()));
#endif
}

// The desktop's unlock prompt, played by the test: gnome-keyring shows its
// prompts through the prompter named to it (GNOME_KEYRING_TEST_PROMPTER, set
// for the daemon of the case), and this one stays in front until the test
// cancels it, as a reader may leave it there.
class UnlockPrompter final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.keyring.internal.Prompter")

public:
    static QString busName() { return QStringLiteral("app.quillmere.TestPrompter"); }
    bool shown() const { return m_shown; }
    // The reader presses Cancel.
    void cancel() { answer(QStringLiteral("no")); }

public slots:
    void BeginPrompting(const QDBusObjectPath& callback, const QDBusMessage& message)
    {
        m_caller = message.service();
        m_callback = callback.path();
        // Ready to show a prompt.
        QMetaObject::invokeMethod(this, [this] { answer(QString()); }, Qt::QueuedConnection);
    }
    void PerformPrompt(const QDBusObjectPath&, const QString&, const QVariantMap&, const QString&)
    {
        m_shown = true;
    }
    void StopPrompting(const QDBusObjectPath& callback)
    {
        m_shown = false;
        QDBusConnection::sessionBus().asyncCall(QDBusMessage::createMethodCall(
            m_caller, callback.path(), QStringLiteral("org.gnome.keyring.internal.Prompter.Callback"),
            QStringLiteral("PromptDone")));
    }

private:
    void answer(const QString& reply)
    {
        QDBusMessage ready = QDBusMessage::createMethodCall(
            m_caller, m_callback, QStringLiteral("org.gnome.keyring.internal.Prompter.Callback"),
            QStringLiteral("PromptReady"));
        ready << reply << QVariantMap() << QString();
        QDBusConnection::sessionBus().asyncCall(ready);
    }

    QString m_caller;
    QString m_callback;
    bool m_shown = false;
};

// Whether the desktop's keyring says it is locked, as the app asks it.
std::optional<bool> keyringSaysLocked()
{
    QObject asker;
    std::optional<bool> locked;
    SystemKeychain().askLocked(&asker, [&](bool answer) { locked = answer; });
    // No answer in time leaves it unknown, which the caller compares.
    (void)QTest::qWaitFor([&] { return locked.has_value(); }, QUILLMERE_TEST_PATIENCE_MS);
    return locked;
}

} // namespace

class TestKeyring : public QObject {
    Q_OBJECT

private slots:
    void theReaderIsToldWhyWithTheDesktopKeyring_data()
    {
        QTest::addColumn<QString>("keyring");
        QTest::addColumn<QString>("message");
        QTest::newRow("locked keyring") << "locked" << "Your keyring is locked, so you are signed out.";
        QTest::newRow("locked keyring, its prompt up until cancelled")
            << "prompting" << "Your keyring is locked, so you are signed out.";
        QTest::newRow("no secret service") << "none" << "Your sign-in will not be kept after you quit.";
        QTest::newRow("unlocked keyring keeps the key") << "unlocked" << "";
    }
    void theReaderIsToldWhyWithTheDesktopKeyring()
    {
        QFETCH(QString, keyring);
        QFETCH(QString, message);
        if (qEnvironmentVariableIsSet(caseVariable)) {
            QCOMPARE(qEnvironmentVariable(caseVariable), keyring);
            runCase(keyring, message);
            return;
        }
        const QString session = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
        if (session.isEmpty() || daemon.isEmpty())
            QSKIP("dbus-run-session or gnome-keyring-daemon is not installed (scripts/setup installs them)");

        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(caseVariable), keyring);
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
        // Not the session's keyring: the one started for the case replaces nothing.
        env.remove(QStringLiteral("GNOME_KEYRING_CONTROL"));
        env.remove(QStringLiteral("SSH_AUTH_SOCK"));
        // No unlock prompt can show anywhere: it is dismissed, as a reader
        // may; or it shows through the prompter the case plays.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        if (keyring == QLatin1String("prompting"))
            env.insert(QStringLiteral("GNOME_KEYRING_TEST_PROMPTER"), UnlockPrompter::busName());
        const QStringList self{QCoreApplication::applicationFilePath(),
                               QStringLiteral("theReaderIsToldWhyWithTheDesktopKeyring:") +
                                   QString::fromUtf8(QTest::currentDataTag())};
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        if (keyring == QLatin1String("none")) {
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + home.filePath(QStringLiteral("no-bus")));
            child.setProcessEnvironment(env);
            child.start(self.front(), self.mid(1));
        } else {
            // A session of its own with an unlocked keyring of its own, as scripts/test makes.
            child.setProcessEnvironment(env);
            child.start(session, QStringList{QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                                             QStringLiteral("eval \"$(printf ci | gnome-keyring-daemon --replace "
                                                            "--unlock --components=secrets 2>/dev/null)\" && "
                                                            "exec \"$0\" \"$@\"")} +
                                     self);
        }
        QVERIFY(child.waitForStarted());
        QVERIFY(child.waitForFinished(QUILLMERE_TEST_PATIENCE_MS * 5));
        const QByteArray output = child.readAll();
        const bool passed = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
                            output.contains("PASS   : TestKeyring::theReaderIsToldWhyWithTheDesktopKeyring");
        // The case's own report, whole, when it did not pass.
        if (!passed)
            qWarning().noquote() << QString::fromUtf8(output);
        QVERIFY(passed);
    }

private:
    // In the session made for it: the key is kept in the desktop's keyring
    // (when there is one), the keyring is locked if the case says so, then
    // the application starts on it.
    void runCase(const QString& keyring, const QString& message)
    {
        const QString account = Keychain::accessKeyAccount();
        if (keyring != QLatin1String("none")) {
            SystemKeychain desktop;
            QVERIFY(desktop.set(QString::fromLatin1(storyhost::kTestAccessKey), account));
            QCOMPARE(desktop.lastReach(), SecretStore::Reach::answered);
        }
        const bool locked = keyring == QLatin1String("locked") || keyring == QLatin1String("prompting");
        if (locked)
            lockDefaultKeyring();
        // The service tells a locked keyring from an open one at once, while
        // a read of it would wait on its unlock prompt.
        if (keyring != QLatin1String("none"))
            QCOMPARE(keyringSaysLocked(), std::optional<bool>(locked));
        UnlockPrompter prompter;
        if (keyring == QLatin1String("prompting")) {
            QVERIFY(QDBusConnection::sessionBus().registerService(UnlockPrompter::busName()));
            QVERIFY(QDBusConnection::sessionBus().registerObject(QStringLiteral("/org/gnome/keyring/Prompter"),
                                                                 &prompter, QDBusConnection::ExportAllSlots));
        }

        testsupport::RunningHost host;
        VirtualClock clock;
        QTemporaryDir sandbox;
        AppServices services = apptesting::signedInServices(host, clock, sandbox);
        // The host's own build: no update alert over the window.
        services.runningBuild = 1;
        services.secrets = std::make_unique<SystemKeychain>();
        auto app = std::make_unique<QuillmereApp>(std::move(services));
        // However the case ends, the app goes first and the work it leaves
        // waiting (a probe waiting on the store) is let run to its end: a
        // wait whose store has gone goes on from the event loop, which this
        // row's process would otherwise leave before it ran.
        const auto quit = qScopeGuard([&app] {
            app.reset();
            QCoreApplication::sendPostedEvents();
        });
        app->show();
        StoryStore& store = app->store();
        if (keyring == QLatin1String("prompting")) {
            // The unlock prompt is in front, the saved key's read waiting on it.
            QTRY_VERIFY(prompter.shown());
            // Asked after the app asked: its answer has come too.
            QCOMPARE(keyringSaysLocked(), std::optional<bool>(true));
            // Long past the wait for a silent keyring, nothing is told of "no keyring".
            clock.advance(StoreTimes::ms(StoreTimes::keyringPatience) * 4);
            QCoreApplication::processEvents();
            QVERIFY(!store.accessKeyKnown());
            QVERIFY(!app->mainWindow()->findChild<SignInView*>());
            prompter.cancel();
        }
        QTRY_VERIFY(store.connection().isReady());
        if (message.isEmpty()) {
            QVERIFY(!store.requiresSignIn());
            QTRY_VERIFY(store.signedInAccount());
            return;
        }
        QVERIFY(store.requiresSignIn());
        SignInView* screen = nullptr;
        QTRY_VERIFY((screen = app->mainWindow()->findChild<SignInView*>()) != nullptr);
        Notice* notice = nullptr;
        QTRY_VERIFY((notice = screen->findChild<Notice*>(QStringLiteral("signin.sessionNotice"))) != nullptr);
        QTRY_VERIFY(notice->isVisible());
        QCOMPARE(notice->messageLabel()->text(), message);
        QVERIFY(notice->detailLabel() && !notice->detailLabel()->text().isEmpty());
        // Nothing went to the host with a key it could not have read.
        QVERIFY(testsupport::laterHealthAnswered(*HostEndpoint::make(host.baseUrl())));
        QCOMPARE(host->count("GET", "/v1/auth/me"), 0);
    }
};

QTEST_MAIN(TestKeyring)
#include "tst_keyring.moc"
