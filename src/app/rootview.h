#pragma once

// The whole content of the main window. It turns the store's state into what
// the window shows: the page colour alone until the keyring has answered for
// the saved key, the sign-in splash while sign-in is required, otherwise
// the library sidebar beside the detail column (the opening view, the reading
// screen of the open story or the welcome). It owns the sheets of the studio,
// the account, the paths and the reader powers, the sign-in progress card,
// the library selection (kept in step with the open story) and, through
// RootAlerts, the erase question and the alerts.

#include "account/accountservices.h"
#include "root/libraryselection.h"
#include "root/readerpowersholder.h"
#include "root/rootscreens.h"
#include "rootalerts.h"

#include <QPointer>
#include <QSize>
#include <QWidget>

#include <memory>
#include <optional>

class FlagSheet;
class ReaderPowersPresentation;
class QSplitter;
class QStackedWidget;
class StoryStore;

class RootView final : public QWidget {
    Q_OBJECT
public:
    enum class Detail { opening, reader, welcome };
    // First match wins: an opening story, an open story, a story loading, else the welcome.
    static Detail detailChoice(bool opening, bool storyOpen, bool loadingStory);

    struct Args {
        RootScreens screens = {};
        RootAlerts::Args alerts = {};
        // What the account sheet is given besides the store.
        AccountServices account = {};
        // What the new-story studio is given besides the store.
        const BundledLibrary* content = nullptr;
        SparkLibrary* sparks = nullptr;
    };
    RootView(StoryStore& store, Args args, QWidget* parent = nullptr);
    ~RootView() override;

    LibrarySelection& selection() { return m_selection; }
    ReaderPowersHolder& powers() { return m_powers; }
    RootAlerts& alerts() { return *m_alerts; }
    ReaderPowersPresentation& powersPresentation() { return *m_powersPresentation; }
    // The splash, or the split view of sidebar and detail.
    QWidget* content() const;
    QSplitter* splitView() const { return m_split; }
    QWidget* sidebar() const { return m_sidebar; }
    QWidget* detail() const { return m_detail; }
    std::optional<Detail> detailKind() const { return m_detailKind; }
    QWidget* progressCard() const { return m_progress; }
    // The window content's last measured size (940 x 620 until measured).
    QSize availableSize() const { return m_available; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Tab follows the screen: the sidebar from its header down, then the
    // detail column, whenever their rows, notices and bars were made.
    bool focusNextPrevChild(bool next) override;

private:
    void followSignIn();
    void buildSplitView();
    void followDetail();
    // Keeps the opening view over a new reading screen, not yet shown, until
    // the event loop has finished it and shown it, each in turns of their
    // own, and is idle again.
    void coverUntilIdle(QWidget* opening, QWidget* screen, RootScreens::ScreenSteps steps);
    // One turn of finishing a covered screen (see coverUntilIdle).
    void finishCovered(QWidget* opening, QPointer<QWidget> screen, std::shared_ptr<RootScreens::ScreenSteps> steps);
    void showAppTitle();
    void followOpenStory();
    void followProgress();
    void placeProgress();
    void makeSheets();

    StoryStore& m_store;
    RootScreens m_screens;
    AccountServices m_accountServices;
    const BundledLibrary* m_content;
    SparkLibrary* m_sparks;
    LibrarySelection m_selection;
    ReaderPowersHolder m_powers;
    RootAlerts* m_alerts = nullptr;
    ReaderPowersPresentation* m_powersPresentation = nullptr;
    QStackedWidget* m_stack = nullptr;
    // The page shown until the keyring has answered for the saved key.
    QWidget* m_waiting = nullptr;
    QWidget* m_splash = nullptr;
    QSplitter* m_split = nullptr;
    QWidget* m_sidebar = nullptr;
    QWidget* m_detailHost = nullptr;
    QWidget* m_detail = nullptr;
    std::optional<Detail> m_detailKind;
    QString m_readerStoryID;
    // The story the reader opened with Return: its reading screen takes the
    // keyboard as it is shown.
    std::optional<QString> m_enterStoryID;
    void enterStory(const QString& id);
    std::optional<QString> m_openStoryID;
    std::optional<QString> m_pathToOpen;
    QWidget* m_progress = nullptr;
    QSize m_available{940, 620};
    bool m_shown = false;
};
