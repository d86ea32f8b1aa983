/*
 * Activates a window through the toolkit and then, in builds with X11 support, sends the window
 * manager a request as well. An early return after the first step leaves the toolkit's request to
 * stand alone.
 */
#include "windowactivation.h"

#include <QGuiApplication>
#include <QWidget>

#if defined(QUILLMERE_X11) && QT_CONFIG(xcb)
#define QUILLMERE_ACTIVATES_THROUGH_X11
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace WindowActivation {

void activate(QWidget* window)
{
    if (!window)
        return;
    window->activateWindow();
#ifdef QUILLMERE_ACTIVATES_THROUGH_X11
    // Null when the application runs on another platform, such as Wayland, even in a build with
    // X11 support.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || !window->isVisible())
        return;
    static const char name[] = "_NET_ACTIVE_WINDOW";
    // The 1 asks for the atom only if it exists already, so the answer may be none; `sizeof name -
    // 1` leaves out the closing zero byte. The reply is waited for and is the caller's to free.
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr);
    if (!atom)
        return;
    const xcb_atom_t activeWindow = atom->atom;
    std::free(atom);
    if (activeWindow == XCB_ATOM_NONE)
        return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return;
    // The message window managers take from applications: source 1, time
    // "now" (0), no window of ours active to hand over from.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window->winId());
    message.type = activeWindow;
    message.data.data32[0] = 1;
    message.data.data32[1] = XCB_CURRENT_TIME;
    message.data.data32[2] = XCB_NONE;
    // The message concerns `window` but goes to the root window, with the two masks under which a
    // window manager listens there.
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    // Requests wait in a buffer; flushing sends this one now.
    xcb_flush(connection);
#endif
}

} // namespace WindowActivation
