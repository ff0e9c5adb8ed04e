/*
 * Sets an environment variable around the showing of the first window so that Qt draws no title
 * bar, where the window has none or the compositor offers to draw it. The constructor decides and
 * the destructor unsets the variable, so the object must live until that window is shown.
 */
#include "curve/native/wayland_decorations.h"

#include <QGuiApplication>
#include <qpa/qplatformnativeinterface.h>
#include <wayland-client.h>

#include <cstring>

#include "curve/native/window_system.h"

namespace pendara::native {

namespace {

constexpr char kNoDecorations[] = "QT_WAYLAND_DISABLE_WINDOWDECORATION";
constexpr char kBufferIntegration[] = "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION";

void Global(void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
    if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0) *static_cast<bool*>(data) = true;
}
void GlobalRemoved(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener = {Global, GlobalRemoved};

// Set by the first FirstWindow even when it changes nothing; later ones return at once.
bool shown = false;

}  // namespace

bool CompositorDrawsTitleBars() {
    if (!OnWayland()) return false;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* display = native ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display")) : nullptr;
    if (!display) return false;
    // The globals listed on a queue of its own: Qt's events stay Qt's.
    wl_event_queue* queue = wl_display_create_queue(display);
    // A registry made from the wrapper starts out on the private queue; moved there only after its
    // creation, it could already have had events put on Qt's.
    auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue);
    wl_registry* registry = wl_display_get_registry(wrapped);
    wl_proxy_wrapper_destroy(wrapped);
    bool offered = false;
    wl_registry_add_listener(registry, &kRegistryListener, &offered);
    // One round trip is enough, as the globals are announced before the sync is answered.
    const bool answered = wl_display_roundtrip_queue(display, queue) >= 0;
    wl_registry_destroy(registry);
    wl_event_queue_destroy(queue);
    return answered && offered;
}

FirstWindow::FirstWindow(bool titleBar) {
    if (shown) return;
    shown = true;
    if (!OnWayland() || qEnvironmentVariableIsSet(kNoDecorations) || qEnvironmentVariableIsSet(kBufferIntegration))
        return;
    if (titleBar && !CompositorDrawsTitleBars()) return;
    set_ = qputenv(kNoDecorations, "1");
}

FirstWindow::~FirstWindow() {
    if (set_) qunsetenv(kNoDecorations);
}

}  // namespace pendara::native
