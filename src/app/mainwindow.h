#pragma once

// The one main window: the root view at no less than 940 x 620, opening at
// 1200 x 820 where the screen has room for it (else as large as the screen's
// free area, down to that least size), with the File menu (New Story, Settings…, Quit) and the Story
// menu. Closing it ends the application, even with the settings window open.
// It says when it is shown, and when it is then first on screen: a window
// manager stacks a dialog over its window only when that window was on
// screen before the dialog, so what opens sheets waits for the second.

#include <QMainWindow>

class RootView;
class StoryCommands;

class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(RootView* root, StoryCommands& commands, QWidget* parent = nullptr);

    RootView* root() const { return m_root; }
    QAction* settingsAction() const { return m_settings; }
    QAction* quitAction() const { return m_quit; }
    // File › Quit from wherever the reader is: the sheets and questions in
    // front close first, each by its own rule (one that keeps unsaved text
    // open, or asks about it, stops the quit), then the window.
    void quit();

    static constexpr QSize openingSize{1200, 820};

signals:
    void shown();
    // Once after each show, when the window is first exposed (after shown()).
    void onScreen();
    void settingsRequested();
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RootView* m_root;
    QAction* m_settings;
    QAction* m_quit;
    bool m_awaitsScreen = false;
    bool m_sized = false;
    bool m_framed = false;
};
