/*
 * Finds reasons why drawing on an X11 display would fail, reported as text that stays empty when
 * none is found. One check borrows the toolkit's open connection and looks at the program's own
 * screen; the other opens a connection of its own, so it needs no application object, and looks at
 * a window given by its id.
 */
#include "curve/native/display_check.h"

#include <QGuiApplication>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>

#include "curve/native/x11_screen.h"

namespace pendara::native {

std::string DisplayProblem() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // Without a QGuiApplication, or on a platform other than X11, there is nothing to check. The
    // connection belongs to Qt and must not be closed here.
    if (!x11 || !x11->connection()) return {};
    xcb_connection_t* c = x11->connection();
    const int number = x11::ProgramScreen(c, x11->display());
    const char* name = x11->display() ? DisplayString(static_cast<Display*>(x11->display())) : std::getenv("DISPLAY");
    return x11::ScreenProblem(x11::ScreenNumber(xcb_get_setup(c), number), x11::DisplayWithScreen(name ? name : "", number));
}

ForeignWindowCheck CheckForeignWindow(std::uint32_t window, const char* display) {
    if (!display) display = std::getenv("DISPLAY");
    int defaultScreen = 0;
    xcb_connection_t* c = xcb_connect(display, &defaultScreen);
    ForeignWindowCheck out;
    // No display: the toolkit says so when it opens it.
    if (xcb_connection_has_error(c)) {
        // Even a connection that failed has to be released with xcb_disconnect.
        xcb_disconnect(c);
        return out;
    }
    // Both requests go out before either reply is awaited, which costs one round trip instead of
    // two.
    const auto attributesAsked = xcb_get_window_attributes(c, window);
    const auto geometryAsked = xcb_get_geometry(c, window);
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(c, attributesAsked, nullptr);
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, geometryAsked, nullptr);
    char id[16];
    // At most "0x", eight digits and the terminator: 11 of the 16 bytes.
    std::snprintf(id, sizeof id, "0x%x", window);
    if (!attributes && geometry) {
        // A drawable that is no window.
        out.problem = std::string(id) + " is a pixmap, not a window: nothing drawn in it would show";
    } else if (!attributes || !geometry) {
        out.problem = "no window " + std::string(id) + " to draw into";
    } else if (attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY) {
        out.problem = "window " + std::string(id) + " is an input-only window, which shows nothing drawn in it";
    } else {
        int number = defaultScreen;
        const xcb_screen_t* screen = x11::ScreenOfRoot(xcb_get_setup(c), geometry->root, &number);
        const std::string name = x11::DisplayWithScreen(display ? display : "", number);
        out.problem = x11::ScreenProblem(screen, name);
        if (out.problem.empty() && number != defaultScreen) out.display = name;
    }
    // The replies are malloc'd by xcb and owned here; free accepts the null ones.
    std::free(attributes);
    std::free(geometry);
    xcb_disconnect(c);
    return out;
}

}  // namespace pendara::native
