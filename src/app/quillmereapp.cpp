#include "quillmereapp.h"

#include "appearance.h"
#include "browseropener.h"
#include "common/activationwatch.h"
#include "developertools.h"
#include "reading/readerview.h"
#include "drafting/bundledlibrary.h"
#include "drafting/sparklibrary.h"
#include "kitinstall.h"
#include "imagedecode.h"
#include "mainwindow.h"
#include "rootview.h"
#include "settingswindow.h"
#include "singleinstance.h"
#include "windowsize.h"
#include "storycommands.h"
#include "storystore.h"
#include "windowfront.h"

#include <QAction>
#include <QApplication>
#include <QFileOpenEvent>
#include <QKeyEvent>
#include <QTimer>

#include <memory>
#include <optional>

namespace {

QCoro::Task<AppUpdate::State> checkManifest(AppUpdate::Fetch fetch, qint64 build, QUrl site)
{
    co_return co_await AppUpdate::check(AppUpdate::Platform::macOS, build, std::move(fetch), std::move(site));
}

} // namespace

QuillmereApp::QuillmereApp(AppServices services, QObject* parent) : QObject(parent), m_services(std::move(services))
{
    if (!m_services.production)
        m_services.production = HostEndpoint::production();
    if (!m_services.openUrl)
        m_services.openUrl = BrowserOpener::make(m_services.timing.clock ? *m_services.timing.clock : Clock::system());
    if (!m_services.fetchManifest)
        m_services.fetchManifest = AppUpdate::fetchOnce(m_services.timing);

    // The kit's look, focus ring, double-press guard and wheel rule.
    Kit::install(*qApp);
    // Before any picture is read, on any thread.
    ImageDecode::limitAllocations();

    QSettings& defaults = *m_services.settings;
    m_store = std::make_unique<StoryStore>(StoryStore::Environment{.defaults = defaults,
                                                                   .secrets = *m_services.secrets,
                                                                   .draftFolder = m_services.draftFolder,
                                                                   .production = *m_services.production,
                                                                   .timing = m_services.timing});
    m_content = std::make_unique<BundledLibrary>();
    m_sparks = std::make_unique<SparkLibrary>(defaults);
    // Saved ideas are the reader's own, as their drafts are: followed from
    // the moment the keyring has answered for the saved key.
    const auto followReader = [this, lastKey = std::make_shared<std::optional<QString>>()] {
        if (!m_store->accessKeyKnown())
            return;
        const QString& key = m_store->accessKey();
        m_sparks->setReader(m_store->draftIdentity(), !key.isEmpty(), !*lastKey || key == **lastKey);
        *lastKey = key;
    };
    followReader();
    connect(m_store.get(), &StoryStore::accessKeyKnownChanged, m_sparks.get(), followReader);
    connect(m_store.get(), &StoryStore::draftIdentityChanged, m_sparks.get(), followReader);
    connect(m_store.get(), &StoryStore::accessKeyChanged, m_sparks.get(), followReader);
    m_appearance = std::make_unique<Appearance>(defaults);
    // The reader's scheme and accent apply to the whole interface.
    m_appearance->driveTheme();
    m_developer = std::make_unique<DeveloperTools>(defaults);
    m_commands = std::make_unique<StoryCommands>(*m_store);
    m_activation = std::make_unique<ActivationWatch>();
    m_front = std::make_unique<WindowFront>();
    connect(m_activation.get(), &ActivationWatch::becameActive, this, [this] { m_store->reconnect(); });

    const QUrl site = AppUpdate::productSite(*m_services.production);
    RootAlerts::Args alerts{
        .openUrl = m_services.openUrl,
        .checkForUpdate = [fetch = m_services.fetchManifest, build = m_services.runningBuild,
                           site] { return checkManifest(fetch, build, site); },
        .productSite = site,
    };
    AccountServices account{.production = *m_services.production,
                            .timing = m_services.timing,
                            .openUrl = m_services.openUrl,
                            .fetchManifest = m_services.fetchManifest,
                            .runningBuild = m_services.runningBuild,
                            .activation = m_activation.get()};
    auto* root = new RootView(*m_store, {.screens = m_services.screens(*m_appearance, *m_developer),
                                         .alerts = std::move(alerts),
                                         .account = std::move(account),
                                         .content = m_content.get(),
                                         .sparks = m_sparks.get()});
    m_window = std::make_unique<MainWindow>(root, *m_commands);
    connect(m_window.get(), &MainWindow::shown, this, &QuillmereApp::windowShown);
    connect(m_window.get(), &MainWindow::onScreen, this, &QuillmereApp::windowOnScreen);
    connect(m_window.get(), &MainWindow::settingsRequested, this, &QuillmereApp::openSettings);
    connect(m_window.get(), &MainWindow::closed, this, [this] {
        if (m_settingsWindow)
            m_settingsWindow->close();
        emit quitRequested();
    });
    qApp->installEventFilter(this);
}

QuillmereApp::~QuillmereApp()
{
    qApp->removeEventFilter(this);
    delete m_settingsWindow;
    m_window.reset();
}

void QuillmereApp::deliver(const QList<QUrl>& urls)
{
    m_inbox.deliver(urls);
}

void QuillmereApp::deliverForwarded(const QList<QUrl>& urls)
{
    m_inbox.deliver(urls);
    // After the links: a sheet or question they opened is the one to face the reader.
    if (m_window && m_window->isVisible())
        m_front->bringForward(m_window.get());
}

void QuillmereApp::takeLaunchesFrom(SingleInstance& instance)
{
    connect(&instance, &SingleInstance::received, this, &QuillmereApp::deliverForwarded);
    connect(this, &QuillmereApp::quitRequested, &instance, &SingleInstance::close);
}

void QuillmereApp::show()
{
    // The host is asked as soon as the saved key is known, before the window
    // is built up on screen: the probe waits for the keyring, not for a paint.
    if (!m_started) {
        m_started = true;
        startUp();
    }
    m_window->show();
}

void QuillmereApp::openSettings()
{
    if (!m_settingsWindow)
        m_settingsWindow = new SettingsWindow(*m_appearance);
    // It opens over the window it came from, centred on it and on screen;
    // one already open stays where the reader put it.
    if (!m_settingsWindow->isVisible() && m_window)
        WindowSize::centreOn(m_settingsWindow, m_window.get());
    m_settingsWindow->show();
    m_settingsWindow->raise();
    m_settingsWindow->activateWindow();
}

bool QuillmereApp::eventFilter(QObject* watched, QEvent* event)
{
    // File › Quit works with a sheet or another of the app's windows in
    // front, where the main window's own shortcut does not reach.
    if (event->type() == QEvent::KeyPress && m_window && watched->isWidgetType()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        QWidget* window = static_cast<QWidget*>(watched)->window();
        const QAction* quitting = m_window->quitAction();
        if (!key->isAutoRepeat() && window != m_window.get() && quitting->isEnabled() &&
            quitting->shortcuts().contains(QKeySequence(key->keyCombination()))) {
            m_window->quit();
            return true;
        }
    }
    if (watched == qApp && event->type() == QEvent::FileOpen) {
        const QUrl url = static_cast<QFileOpenEvent*>(event)->url();
        if (url.isValid() && !url.scheme().isEmpty())
            deliver({url});
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void QuillmereApp::windowOnScreen()
{
    // Links wait in the inbox until now, then go to the store one by one. A
    // sheet or question they open goes up after the window, so a window
    // manager keeps it above the window (one mapped before its window would
    // be stacked on its own, under it, and the window it blocks on top).
    const bool linksWaited = !m_inbox.pending().isEmpty();
    m_inbox.installHandler([this](const QUrl& url) { m_store->receive(url); });
    // And the keyboard goes to the topmost of them.
    if (linksWaited)
        QTimer::singleShot(0, m_window.get(), [this] { m_front->bringForward(m_window.get()); });
}

void QuillmereApp::windowShown()
{
    if (m_started)
        return;
    m_started = true;
    startUp();
}

QCoro::Task<> QuillmereApp::startUp()
{
    // The voices are read before anything touches the network.
    if (m_services.resources.isEmpty())
        m_content->load();
    else
        m_content->load(m_services.resources);
    m_store->setWatchesLink(true);
    // Announced and patient, with catch-up; nothing here runs after it.
    co_await m_store->probe({.announced = true, .patiently = true, .catchUp = true});
}
