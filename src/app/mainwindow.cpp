#include "mainwindow.h"

#include "kit.h"
#include "sheets/sheet.h"
#include "rootview.h"
#include "storycommands.h"
#include "windowsize.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QWindow>

MainWindow::MainWindow(RootView* root, StoryCommands& commands, QWidget* parent) : QMainWindow(parent), m_root(root)
{
    setWindowTitle(QStringLiteral("Quillmere"));
    root->setMinimumSize(940, 620);
    setCentralWidget(root);
    resize(openingSize);

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("menu.file"));
    Kit::dressMenu(file);
    file->addAction(commands.newStory());
    // A command that cannot be chosen says why when pointed at.
    file->setToolTipsVisible(true);
    file->addSeparator();
    m_settings = file->addAction(QStringLiteral("Settings…"));
    const QList<QKeySequence> preferences = QKeySequence::keyBindings(QKeySequence::Preferences);
    m_settings->setShortcuts(preferences.isEmpty() ? QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Comma)}
                                                   : preferences);
    m_settings->setMenuRole(QAction::PreferencesRole);
    connect(m_settings, &QAction::triggered, this, &MainWindow::settingsRequested);
    file->addSeparator();
    m_quit = file->addAction(QStringLiteral("Quit"));
    // Ctrl+Q where the platform names no key of its own for quitting.
    const QList<QKeySequence> quitting = QKeySequence::keyBindings(QKeySequence::Quit);
    m_quit->setShortcuts(quitting.isEmpty() ? QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Q)} : quitting);
    m_quit->setMenuRole(QAction::QuitRole);
    // Quitting answers with a sheet up as well (it closes the sheet first).
    m_quit->setShortcutContext(Qt::ApplicationShortcut);
    connect(m_quit, &QAction::triggered, this, &MainWindow::quit);

    QMenu* story = menuBar()->addMenu(QStringLiteral("&Story"));
    story->setObjectName(QStringLiteral("menu.story"));
    Kit::dressMenu(story);
    commands.fillStoryMenu(story);
    // Shortcuts of the window itself, so they fire with every menu closed.
    addActions({commands.newStory(), commands.continueStory(), commands.rewrite(), commands.erase(),
                commands.reconnect(), m_settings, m_quit});
}

void MainWindow::quit()
{
    // Innermost first; a sheet that stays (its own question about unsaved
    // text, say) keeps the application running.
    QWidget* closing = nullptr;
    // Alerts are windows of their own; sheets lie inside this window.
    const auto innermost = [this]() -> QWidget* {
        if (QWidget* modal = QApplication::activeModalWidget())
            return modal;
        return Sheet::topOver(this);
    };
    while (QWidget* modal = innermost()) {
        if (modal == closing || !modal->close() || modal->isVisible())
            return;
        closing = modal;
    }
    close();
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (event->spontaneous())
        return;
    if (!m_sized) {
        // Once, on the screen it opens on: a reader who resized it keeps
        // their size when it is shown again.
        m_sized = true;
        WindowSize::fitOnScreen(this, openingSize);
    }
    m_awaitsScreen = true;
    if (QWindow* handle = windowHandle()) {
        handle->removeEventFilter(this);
        handle->installEventFilter(this);
    }
    emit shown();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (m_awaitsScreen && event->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed()) {
        m_awaitsScreen = false;
        if (!m_framed) {
            // Once, when first on screen: the window manager's frame is known
            // now, and the whole frame, title bar and all, is kept on screen.
            m_framed = true;
            QMetaObject::invokeMethod(this, [this] { WindowSize::keepFrameOnScreen(this); }, Qt::QueuedConnection);
        }
        // After the exposure has been handled: what it opens is not shown inside it.
        QMetaObject::invokeMethod(this, &MainWindow::onScreen, Qt::QueuedConnection);
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}
