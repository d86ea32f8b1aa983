#pragma once

// The application: owns the long-lived objects (in the order they depend on
// one another, destroyed in reverse), builds the main window, the settings
// window and the menu commands, and runs start-up: when the window is first
// shown it loads the voice archetypes, switches the connection watch on and
// probes the story host; once the window is on screen it takes over the
// links that arrived earlier.
// Links reach the store one at a time, whichever way they came (the command
// line, another launch, the platform's file-open event).

#include "appservices.h"
#include "linkinbox.h"
#include "settingswindow.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <memory>

class ActivationWatch;
class SingleInstance;
class WindowFront;
class Appearance;
class BundledLibrary;
class DeveloperTools;
class MainWindow;
class SparkLibrary;
class StoryCommands;
class StoryStore;

class QuillmereApp final : public QObject {
    Q_OBJECT
public:
    explicit QuillmereApp(AppServices services, QObject* parent = nullptr);
    ~QuillmereApp() override;

    // Links handed to the application, in arrival order.
    void deliver(const QList<QUrl>& urls);
    // Links from another launch: delivered, and the window comes to the front
    // with its topmost sheet or alert above it.
    void deliverForwarded(const QList<QUrl>& urls);
    void show();
    void openSettings();
    // Takes the links of later launches from `instance` until the main
    // window closes; from then on a launch opens a window of its own, while
    // this process may still be finishing (a keyring write on its way).
    void takeLaunchesFrom(SingleInstance& instance);

    StoryStore& store() { return *m_store; }
    BundledLibrary& content() { return *m_content; }
    SparkLibrary& sparks() { return *m_sparks; }
    Appearance& appearance() { return *m_appearance; }
    DeveloperTools& developer() { return *m_developer; }
    StoryCommands& commands() { return *m_commands; }
    LinkInbox& inbox() { return m_inbox; }
    ActivationWatch& activation() { return *m_activation; }
    WindowFront& front() { return *m_front; }
    MainWindow* mainWindow() const { return m_window.get(); }
    SettingsWindow* settingsWindow() const { return m_settingsWindow; }
    const HostEndpoint& production() const { return *m_services.production; }

signals:
    // The main window was closed: the application should end.
    void quitRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void windowShown();
    void windowOnScreen();
    QCoro::Task<> startUp();

    AppServices m_services;
    std::unique_ptr<StoryStore> m_store;
    std::unique_ptr<BundledLibrary> m_content;
    std::unique_ptr<SparkLibrary> m_sparks;
    std::unique_ptr<Appearance> m_appearance;
    std::unique_ptr<DeveloperTools> m_developer;
    std::unique_ptr<StoryCommands> m_commands;
    std::unique_ptr<ActivationWatch> m_activation;
    std::unique_ptr<WindowFront> m_front;
    LinkInbox m_inbox;
    std::unique_ptr<MainWindow> m_window;
    QPointer<SettingsWindow> m_settingsWindow;
    bool m_started = false;
};
