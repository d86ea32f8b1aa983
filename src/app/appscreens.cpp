/*
 * Fills a table of functions that make the window's screens, so a caller can create one without
 * knowing its class. Each function takes an argument struct, builds the widget under the parent
 * given there and returns it; no widget is built while the table is filled. The appearance setting
 * and the developer tools are captured here once, while the store and the callbacks arrive with
 * each call.
 */
#include "appscreens.h"

#include "account/accountview.h"
#include "library/libraryview.h"
#include "paths/pathssheet.h"
#include "reading/readerview.h"
#include "studio/draftstudioview.h"
#include "powers/readerpowersview.h"

#include "signinprogressview.h"
#include "signinsplash.h"
#include "storystore.h"

#include <QPointer>

// The appearance is captured by reference and the developer tools as a bare pointer, so both must
// outlive the returned table and the screens made from it.
RootScreens appScreens(Appearance& appearance, DeveloperTools* developer)
{
    RootScreens screens;
    screens.splash = [](RootScreens::SplashArgs a) -> QWidget* { return new SignInSplash(*a.store, a.parent); };
    screens.signInProgress = [](RootScreens::SplashArgs a) -> QWidget* { return new SignInProgressView(a.parent); };
    screens.sidebar = [&appearance](RootScreens::SidebarArgs a) -> QWidget* {
        return new LibraryView({.store = a.store, .selection = a.selection, .appearance = &appearance}, a.parent);
    };
    screens.reader = [developer](RootScreens::ReaderArgs a) -> QWidget* {
        auto* view = new ReaderView({.store = a.store,
                                     .storyID = a.storyID,
                                     .powers = a.powers,
                                     .developer = developer,
                                     .parent = a.parent,
                                     .finishInSteps = a.steps != nullptr});
        // With steps given, the view is told to finish in stages and the caller receives the two
        // functions that drive them. These may be called after the view is deleted, so they hold a
        // QPointer and then answer false.
        if (a.steps) {
            const QPointer<ReaderView> made(view);
            a.steps->whileHidden = [made] { return made && made->nextHiddenStep(); };
            a.steps->onceShown = [made] { return made && made->nextShownStep(); };
        }
        return view;
    };
    screens.account = [](RootScreens::AccountArgs a) -> QWidget* {
        return new AccountView(*a.store, {.services = a.services ? *a.services : AccountServices{}, .dismiss = a.dismiss},
                               a.parent);
    };
    screens.paths = [](RootScreens::PathsArgs a) -> QWidget* {
        return new PathsSheet(*a.store, a.focusStoryID, a.openPath, a.close, a.parent);
    };
    screens.readerPowers = [](RootScreens::PowersArgs a) -> QWidget* {
        return new ReaderPowersView({.context = {.store = a.store,
                                                 .turnID = a.target.turnID,
                                                 .leave = a.leave,
                                                 .openPath = a.openPath},
                                     .screen = a.target.screen},
                                    a.parent);
    };
    screens.studio = [developer](RootScreens::StudioArgs a) -> QWidget* {
        // The studio needs both libraries; if either is null, a placeholder screen is returned
        // instead.
        if (!a.content || !a.sparks)
            return placeholderScreen(QStringLiteral("New story"), QStringLiteral("placeholder.studio"), a.parent);
        return new DraftStudioView({.store = a.store,
                                    .content = a.content,
                                    .sparks = a.sparks,
                                    .developer = developer,
                                    .onCreated = a.onCreated,
                                    .plans = a.plans},
                                   a.parent);
    };
    return screens;
}
