#pragma once

// The menu commands of the main window: "New Story" in the File menu and the
// Story menu (continue, rewrite, erase the last passage, reconnect), with
// their keyboard shortcuts. Each only calls the store or raises one of its
// flags; the sheets and the erase question that follow are the root's.
// Enabled states follow the store's change signals, so the shortcuts are
// right with the menus closed.

#include <QObject>

class QAction;
class QMenu;
class StoryStore;

class StoryCommands final : public QObject {
    Q_OBJECT
public:
    struct Enabled {
        bool newStory = false;
        bool continueStory = false;
        bool rewrite = false;
        bool erase = false;
        bool reconnect = true;
        friend bool operator==(const Enabled&, const Enabled&) = default;
    };
    static Enabled enabled(bool storyOpen, bool hasLastTurn, bool writing, bool ready);

    explicit StoryCommands(StoryStore& store, QObject* parent = nullptr);

    QAction* newStory() const { return m_newStory; }
    QAction* continueStory() const { return m_continue; }
    QAction* rewrite() const { return m_rewrite; }
    QAction* erase() const { return m_erase; }
    QAction* reconnect() const { return m_reconnect; }

    // The Story menu, in order: Continue, Rewrite, Erase, a divider, Reconnect.
    void fillStoryMenu(QMenu* menu) const;

private:
    void follow();

    StoryStore& m_store;
    QAction* m_newStory;
    QAction* m_continue;
    QAction* m_rewrite;
    QAction* m_erase;
    QAction* m_reconnect;
};
