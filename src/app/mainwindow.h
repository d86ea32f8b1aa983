#pragma once

// The one main window: the root view at no less than 940 x 620, opening at
// 1200 x 820, with the File menu (New Story, Settings…, Quit) and the Story
// menu. Closing it ends the application, even with the settings window open.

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

signals:
    void shown();
    void settingsRequested();
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    RootView* m_root;
    QAction* m_settings;
    QAction* m_quit;
};
