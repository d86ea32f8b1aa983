#pragma once

// The whole application on the stand-in host, as the program makes it: a
// signed-in reader (the host's test key in an in-memory secret store), the
// host as production, a virtual clock and a sandbox for settings and drafts.

#include "appservices.h"
#include "hoststate.h"
#include "jsonsettings.h"
#include "keychain.h"
#include "laterrequest.h"
#include "mainwindow.h"
#include "pendingtask.h"
#include "quillmereapp.h"
#include "reading/readerview.h"
#include "rootview.h"
#include "stories.h"
#include "storystore.h"
#include "testsupport.h"
#include "windowtesting.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace apptesting {

inline AppServices signedInServices(testsupport::RunningHost& host, VirtualClock& clock,
                                    const QTemporaryDir& sandbox)
{
    AppServices services;
    services.settings = std::make_unique<QSettings>(
        sandbox.filePath(QStringLiteral("defaults.json")), JsonSettings::format());
    auto secrets = std::make_unique<MemorySecretStore>();
    secrets->set(QString::fromLatin1(storyhost::kTestAccessKey), Keychain::accessKeyAccount());
    services.secrets = std::move(secrets);
    services.production = HostEndpoint::make(host.baseUrl());
    services.timing.clock = &clock;
    services.openUrl = immediateOpener([](const QUrl&) { return true; });
    services.draftFolder = sandbox.filePath(QStringLiteral("drafts"));
    return services;
}

// The reader's keyring as one launch of the app holds it: every call goes to
// the items the test keeps, so they outlast the app and the next launch finds
// what the last one left there.
class KeptKeyring final : public SecretStore {
public:
    explicit KeptKeyring(MemorySecretStore& items) : m_items(items) {}
    void read(const QString& account, QObject* context, ReadAnswer answer) const override
    {
        m_items.read(account, context, std::move(answer));
    }
    void write(const QString& value, const QString& account, QObject* context, WriteAnswer answer) override
    {
        m_items.write(value, account, context, std::move(answer));
    }
    void askLocked(QObject* context, LockAnswer answer) const override { m_items.askLocked(context, std::move(answer)); }

private:
    MemorySecretStore& m_items;
};

// Asks RunningApp to build its host, keyring and sandbox and wait for start().
struct Deferred {};
inline constexpr Deferred deferred{};

// A story played at the tabletop, with one character sheet ("Ada") and
// nothing else kept: a seed for RunningApp.
inline void seedTabletop(storyhost::Json& story, storyhost::HostState&)
{
    using storyhost::Json;
    story["settings"]["gameMode"] = "tabletop";
    story["reader"] = Json{{"keepsakes", Json::array()},
                           {"rolls", Json::array()},
                           {"game", Json{{"sheets", Json::array({Json{{"id", "A"},
                                                                      {"name", "Ada"},
                                                                      {"description", ""},
                                                                      {"attributes", Json::array()},
                                                                      {"resources", Json::array()},
                                                                      {"inventory", Json::array()}}})}}}};
}

// The whole app on the stand-in host, as the program makes it, signed in with
// the host's test key.
//
// Started at once: `RunningApp a(seed, adjust)` holds story "s1" of two
// passages (`seed` adds to the host), starts the app (`adjust` changes its
// services) and waits until the host has answered it.
//
// Started by the test: `RunningApp a(apptesting::deferred)` seeds nothing;
// the test scripts the host and sets up the keyring or settings, then calls
// start(), which neither waits for the host nor asserts anything. relaunch()
// quits and starts the app again as the reader's computer keeps it: the same
// settings, drafts, keyring and clock, on the same host.
struct RunningApp {
    using Adjust = std::function<void(AppServices&)>;

    testsupport::RunningHost host;
    VirtualClock clock;
    QTemporaryDir sandbox;
    // The keyring every launch uses; it holds the host's test key until the test changes it.
    MemorySecretStore keyring;
    std::unique_ptr<QuillmereApp> app;

    explicit RunningApp(const std::function<void(storyhost::Json& story, storyhost::HostState&)>& seed = {},
                        const Adjust& adjust = {})
    {
        signIn();
        {
            auto guard = host->lock();
            storyhost::Json& story = storyhost::seedStory(host->state(), "s1", 2);
            if (seed)
                seed(story, host->state());
        }
        start(adjust);
        [this] { QTRY_VERIFY(app->store().connection().isReady()); }();
    }
    explicit RunningApp(Deferred) { signIn(); }
    ~RunningApp() { quit(); }
    RunningApp(const RunningApp&) = delete;
    RunningApp& operator=(const RunningApp&) = delete;

    // Builds and shows the app; `adjust` changes its services, this launch
    // and every relaunch().
    void start(Adjust adjust = {})
    {
        m_adjust = std::move(adjust);
        launch();
    }
    // Quits the app, as the reader does or as a crash does: nothing is asked
    // of the host on the way out that the app would not ask at its end.
    // What the app left waiting on its store goes on from the event loop
    // once the store has gone: it runs here, while the host and the clock it
    // may still touch are there, not in a loop that may never come.
    void quit()
    {
        app.reset();
        QCoreApplication::sendPostedEvents();
    }
    // Quits the app if it runs and starts it again with the same services.
    void relaunch()
    {
        quit();
        launch();
    }
    // Ends the app as a killed process ends, and starts it again: the next
    // launch finds the settings and recovery copies as they stood on the
    // disk at that moment, nothing the app would have written on its way out.
    void killAndRelaunch()
    {
        QTemporaryDir disk;
        copyFiles(sandbox.path(), disk.path());
        quit();
        QDir(sandbox.path()).removeRecursively();
        copyFiles(disk.path(), sandbox.path());
        launch();
    }
    // Whether a file the app keeps under its sandbox holds `bytes` now.
    bool keptOnDisk(const QByteArray& bytes) const
    {
        QDirIterator files(sandbox.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(bytes))
                return true;
        }
        return false;
    }
    // Empties the keyring: the next launch finds nobody signed in.
    void signOutKeyring() { keyring.remove(Keychain::accessKeyAccount()); }
    // The barrier before a claim that the app sent nothing, whoever is signed
    // in: a health probe of the test's own, sent after, has been answered.
    [[nodiscard]] bool laterRequestAnswered()
    {
        return testsupport::laterHealthAnswered(*HostEndpoint::make(host.baseUrl()));
    }

    StoryStore& store() { return app->store(); }
    RootView* root() { return app->mainWindow()->findChild<RootView*>(); }
    ReaderView* openStory()
    {
        testsupport::finish(store().open(QStringLiteral("s1")));
        ReaderView* reader = nullptr;
        // Made and finished in turns of its own, then shown: opened once shown and finished.
        [&] {
            QTRY_VERIFY((reader = app->mainWindow()->findChild<ReaderView*>()) != nullptr &&
                        reader->isVisible() && reader->isFinished());
        }();
        return reader;
    }

private:
    static void copyFiles(const QString& from, const QString& to)
    {
        QDir().mkpath(to);
        QDirIterator files(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(path);
            QDir().mkpath(QFileInfo(target).path());
            QFile::copy(path, target);
        }
    }
    void signIn() { keyring.set(QString::fromLatin1(storyhost::kTestAccessKey), Keychain::accessKeyAccount()); }
    void launch()
    {
        AppServices services = signedInServices(host, clock, sandbox);
        services.secrets = std::make_unique<KeptKeyring>(keyring);
        if (m_adjust)
            m_adjust(services);
        app = std::make_unique<QuillmereApp>(std::move(services));
        app->show();
    }

    Adjust m_adjust;
};

// The app as a keyboard reader meets it: the newest build, so no update notice
// takes the keyboard, with the main window's controls found by name and the
// keyboard handed to one of them as a Tab would.
struct KeyboardApp : RunningApp {
    explicit KeyboardApp(const std::function<void(storyhost::Json&, storyhost::HostState&)>& seed = {})
        : RunningApp(seed, [](AppServices& services) { services.runningBuild = 1'000'000; })
    {
    }
    QWidget* window() { return app->mainWindow(); }
    template <class T = QWidget> T* find(const QString& name) { return testsupport::control<T>(window(), name); }
    void focus(QWidget* control)
    {
        QVERIFY(control);
        // A screen just shown may still have its own first focus queued (a
        // zero-time call): it runs first, or it would take the keyboard back
        // from the control handed it here, on a machine slow enough that the
        // window was already active.
        QCoreApplication::sendPostedEvents();
        QWidget* top = control->window();
        top->raise();
        top->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(top));
        control->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), control);
    }
};

// A second launch of the app by the same reader on the same computer, running
// on its own beside the first (with no runtime folder there is no socket to
// hand its links over): its own window and store, on the first launch's
// settings, recovery copies and keyring.
struct SecondLaunch {
    std::unique_ptr<QuillmereApp> app;

    explicit SecondLaunch(RunningApp& first, const RunningApp::Adjust& adjust = {})
    {
        AppServices services = signedInServices(first.host, first.clock, first.sandbox);
        services.secrets = std::make_unique<KeptKeyring>(first.keyring);
        if (adjust)
            adjust(services);
        app = std::make_unique<QuillmereApp>(std::move(services));
        app->show();
        [this] { QTRY_VERIFY(app->store().connection().isReady()); }();
    }
    ~SecondLaunch()
    {
        app.reset();
        QCoreApplication::sendPostedEvents();
    }
    SecondLaunch(const SecondLaunch&) = delete;
    SecondLaunch& operator=(const SecondLaunch&) = delete;
    StoryStore& store() { return app->store(); }
};

// A second copy of the app, as another profile of the same reader: its own
// settings and recovery copies, signed in to the same account on the same host.
struct OtherProfile {
    QTemporaryDir sandbox;
    std::unique_ptr<QuillmereApp> app;

    explicit OtherProfile(RunningApp& first)
    {
        app = std::make_unique<QuillmereApp>(signedInServices(first.host, first.clock, sandbox));
        app->show();
        [this] { QTRY_VERIFY(app->store().connection().isReady()); }();
    }
    ~OtherProfile()
    {
        app.reset();
        QCoreApplication::sendPostedEvents();
    }
    StoryStore& store() { return app->store(); }
    ReaderView* openStory()
    {
        testsupport::finish(app->store().open(QStringLiteral("s1")));
        ReaderView* reader = nullptr;
        // Made and finished in turns of its own, then shown: opened once shown and finished.
        [&] {
            QTRY_VERIFY((reader = app->mainWindow()->findChild<ReaderView*>()) != nullptr &&
                        reader->isVisible() && reader->isFinished());
        }();
        return reader;
    }
};

} // namespace apptesting
