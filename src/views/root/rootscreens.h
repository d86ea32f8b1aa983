#pragma once

// The screens the root window shows but does not build itself: the sign-in
// splash and its progress card, the library sidebar, the reading screen of
// one story, and the contents of the account, studio, paths and reader-power
// sheets. The application hands real factories in; tests hand fakes. Every
// factory defaults to a plain placeholder page naming the screen.

#include "powers/readerpowerstarget.h"

#include <QString>

#include <functional>
#include <optional>

struct AccountServices;
class BundledLibrary;
class SparkLibrary;
class LibrarySelection;
class QWidget;
class ReaderPowersHolder;
class StoryStore;

struct RootScreens {
    struct SplashArgs {
        StoryStore* store = nullptr;
        QWidget* parent = nullptr;
    };
    struct SidebarArgs {
        StoryStore* store = nullptr;
        // The root's selection: the sidebar reads and sets it.
        LibrarySelection* selection = nullptr;
        QWidget* parent = nullptr;
    };
    // How a screen made under a cover finishes, a short step a turn, before
    // it is uncovered: the steps while it is hidden, then those once it is
    // shown. Each runs one step and says whether it ran one; none set, the
    // screen was made whole.
    struct ScreenSteps {
        std::function<bool()> whileHidden = {};
        std::function<bool()> onceShown = {};
    };
    struct ReaderArgs {
        StoryStore* store = nullptr;
        // The screen is made anew for another story and kept across revisions.
        QString storyID = {};
        // The power target (set to open the sheet) and whether a path is opening.
        ReaderPowersHolder* powers = nullptr;
        QWidget* parent = nullptr;
        // Given when the screen is made under a cover: it may be made in
        // steps, set here, rather than whole.
        ScreenSteps* steps = nullptr;
    };
    struct AccountArgs {
        StoryStore* store = nullptr;
        // The production host, opener, update check and activation watch of the application.
        const AccountServices* services = nullptr;
        // Closes the sheet.
        std::function<void()> dismiss = {};
        QWidget* parent = nullptr;
    };
    struct StudioArgs {
        StoryStore* store = nullptr;
        // Called with the id of the story the studio created and opened.
        std::function<void(QString)> onCreated = {};
        QWidget* parent = nullptr;
        // The built-in voice archetypes and the story ideas of the application.
        const BundledLibrary* content = nullptr;
        SparkLibrary* sparks = nullptr;
        // The account screen for "See plans", made inside `dialog`.
        std::function<QWidget*(QWidget* dialog, std::function<void()> dismiss)> plans = {};
    };
    struct PathsArgs {
        StoryStore* store = nullptr;
        std::optional<QString> focusStoryID = {};
        // The reader chose a story to open; it opens once the sheet has closed.
        std::function<void(QString)> openPath = {};
        std::function<void()> close = {};
        QWidget* parent = nullptr;
    };
    struct PowersArgs {
        StoryStore* store = nullptr;
        ReaderPowersTarget target = {};
        ReaderPowersHolder* powers = nullptr;
        // A page chose a path: stored, then the sheet closes.
        std::function<void(ReaderPathChoice)> openPath = {};
        // Closes the whole sheet.
        std::function<void()> leave = {};
        QWidget* parent = nullptr;
    };

    std::function<QWidget*(SplashArgs)> splash;
    std::function<QWidget*(SplashArgs)> signInProgress;
    std::function<QWidget*(SidebarArgs)> sidebar;
    std::function<QWidget*(ReaderArgs)> reader;
    std::function<QWidget*(AccountArgs)> account;
    std::function<QWidget*(StudioArgs)> studio;
    std::function<QWidget*(PathsArgs)> paths;
    std::function<QWidget*(PowersArgs)> readerPowers;

    // Every factory a placeholder.
    RootScreens();
};

// A page on the page colour with one muted line, standing in for a screen
// that is not built yet; `objectName` names it for tests.
QWidget* placeholderScreen(const QString& title, const QString& objectName, QWidget* parent);
