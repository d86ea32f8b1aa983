/*
 * Hooks the kit's application-wide services onto a QApplication, skipping the work when that same
 * application was the last one given.
 */
#include "kitinstall.h"

#include "buttonaccessible.h"
#include "clickguard.h"
#include "editingkeys.h"
#include "focusedwheel.h"
#include "focuskeeper.h"
#include "focusring.h"
#include "scrollpane.h"
#include "softbreakaccessible.h"
#include "theme.h"

#include <QApplication>
#include <QPointer>

namespace {

// QPointer turns null once its application is destroyed, so one created later, even at the same
// address, gets its hooks too.
QPointer<QApplication>& installedOn()
{
    static QPointer<QApplication> app;
    return app;
}

} // namespace

void Kit::install(QApplication& app)
{
    if (installedOn() == &app)
        return;
    installedOn() = &app;
    // The theme reads the platform's scheme before its own palette replaces it.
    Theme::instance().attach(app);
    FocusRing::followFocus(app);
    FocusKeeper::install(app);
    ScrollPane::followFocus(app);
    ClickGuard::logPresses(app);
    FocusedWheel::install(app);
    EditingKeys::keepInTextFields(app);
    ButtonAccessible::install();
    SoftBreakAccessible::install();
}
