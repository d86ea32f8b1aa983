/*
 * Decides whether a popup's clear pixels will be blended, and dresses popups to match. An override
 * answers first, then the platform's name; only xcb goes on to ask the server, in builds that can.
 * dressRounded stores its answer on the popup, and isRounded reads it back there, so later changes
 * to the override leave a dressed popup as it is.
 */
#include "compositing.h"

#include <QGuiApplication>
#include <QWidget>

#if defined(QUILLMERE_X11) && QT_CONFIG(xcb)
#define QUILLMERE_ASKS_X11
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace Compositing {

namespace {

std::optional<bool>& forced()
{
    static std::optional<bool> answer;
    return answer;
}

#ifdef QUILLMERE_ASKS_X11
bool x11Composites()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    // The selection of the screen the application's windows open on.
    int screen = 0;
    // A dot counts only after the last colon: ":0.1" gives screen 1, while "my.host:0" stays at 0.
    if (const char* display = std::getenv("DISPLAY")) {
        const QByteArray name(display);
        const int dot = name.lastIndexOf('.');
        if (dot > name.lastIndexOf(':'))
            screen = name.mid(dot + 1).toInt();
    }
    const QByteArray selection = "_NET_WM_CM_S" + QByteArray::number(screen);
    // The 1 asks for an existing atom only, so asking never creates the name on the server.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, quint16(selection.size()), selection.constData()), nullptr);
    if (!atom)
        return false;
    const xcb_atom_t name = atom->atom;
    // The caller owns an XCB reply and must free it, so the atom is copied out first.
    std::free(atom);
    if (name == XCB_ATOM_NONE)
        return false; // never interned: no manager ever claimed it
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, name), nullptr);
    if (!owner)
        return false;
    const bool owned = owner->owner != XCB_NONE;
    std::free(owner);
    return owned;
}
#endif

const char* const kRounded = "quillmereRoundedPopup";

} // namespace

std::optional<bool> knownFor(const QString& platformName)
{
    if (platformName.startsWith(QLatin1String("wayland")))
        return true;
    if (platformName == QLatin1String("xcb"))
        return std::nullopt;
    return false;
}

bool clearWindowsShow()
{
    if (forced())
        return *forced();
    const QString platform = QGuiApplication::platformName();
    if (const std::optional<bool> known = knownFor(platform))
        return *known;
#ifdef QUILLMERE_ASKS_X11
    return x11Composites();
#else
    return false;
#endif
}

void setOverride(std::optional<bool> clear)
{
    forced() = clear;
}

bool dressRounded(QWidget* popup)
{
    const bool clear = clearWindowsShow();
    // Set before the window is made: a window made opaque stays so.
    popup->setAttribute(Qt::WA_TranslucentBackground, clear);
    // Qt sets this attribute along with translucency but does not clear it when translucency is
    // turned off.
    if (!clear)
        popup->setAttribute(Qt::WA_NoSystemBackground, false);
    popup->setAutoFillBackground(false);
    popup->setProperty(kRounded, clear);
    return clear;
}

bool isRounded(const QWidget* popup)
{
    // The attribute is checked too, since it can change after the dressing.
    return popup && popup->property(kRounded).toBool() && popup->testAttribute(Qt::WA_TranslucentBackground);
}

} // namespace Compositing
