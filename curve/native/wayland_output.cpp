#include "curve/native/wayland_output.h"

#include <QGuiApplication>
#include <QScreen>
#include <qpa/qplatformnativeinterface.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pendara::native {

namespace {

struct Output {
    wl_output* proxy = nullptr;
    std::uint32_t version = 0;
    std::string name;
    int width = 0, height = 0;  // the current mode, in the output's own orientation
    std::int32_t transform = WL_OUTPUT_TRANSFORM_NORMAL;
};

void Geometry(void* data, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
              const char*, const char*, std::int32_t transform) {
    static_cast<Output*>(data)->transform = transform;
}
void Mode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height, std::int32_t) {
    if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
    auto* o = static_cast<Output*>(data);
    o->width = width;
    o->height = height;
}
void Done(void*, wl_output*) {}
void Scale(void*, wl_output*, std::int32_t) {}
void Name(void* data, wl_output*, const char* name) { static_cast<Output*>(data)->name = name; }
void Description(void*, wl_output*, const char*) {}
const wl_output_listener kOutputListener = {Geometry, Mode, Done, Scale, Name, Description};

struct Outputs {
    std::vector<std::unique_ptr<Output>> all;
};

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
    if (std::strcmp(interface, wl_output_interface.name) != 0) return;
    auto o = std::make_unique<Output>();
    o->version = std::min<std::uint32_t>(version, 4);
    o->proxy = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, o->version));
    wl_output_add_listener(o->proxy, &kOutputListener, o.get());
    static_cast<Outputs*>(data)->all.push_back(std::move(o));
}
void GlobalRemoved(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener = {Global, GlobalRemoved};

// The outputs bound on a queue of their own, so that Qt's outputs and their
// events are left alone. They stay bound for the run: the compositor tells
// the program's surfaces which of them they enter, and Qt, which looks such
// an output up among its own, must find it still there (and not its own).
struct Bound {
    wl_display* display = nullptr;
    wl_event_queue* queue = nullptr;
    wl_registry* registry = nullptr;
    Outputs outputs;
};

// The outputs' current modes, brought up to date with a round trip.
const std::vector<std::unique_ptr<Output>>& AskOutputs(wl_display* display) {
    static Bound* bound = nullptr;
    if (!bound || bound->display != display) {
        bound = new Bound;
        bound->display = display;
        bound->queue = wl_display_create_queue(display);
        auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), bound->queue);
        bound->registry = wl_display_get_registry(wrapped);
        wl_proxy_wrapper_destroy(wrapped);
        wl_registry_add_listener(bound->registry, &kRegistryListener, &bound->outputs);
    }
    // The globals, then each new output's events.
    wl_display_roundtrip_queue(display, bound->queue);
    wl_display_roundtrip_queue(display, bound->queue);
    return bound->outputs.all;
}

}  // namespace

double WaylandOutputScale(const QScreen* screen) {
    if (!screen || !qGuiApp || !QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return 0;
    struct Known {
        QSize logical;
        double scale = 0;
    };
    static std::map<const QScreen*, Known> known;
    const QSize logical = screen->geometry().size();
    if (auto it = known.find(screen); it != known.end() && it->second.logical == logical) return it->second.scale;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* display = native ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display")) : nullptr;
    if (!display || logical.isEmpty()) return 0;
    const std::vector<std::unique_ptr<Output>>& outputs = AskOutputs(display);
    const Output* match = nullptr;
    for (const auto& o : outputs)
        if (QString::fromStdString(o->name) == screen->name()) match = o.get();
    if (!match && outputs.size() == 1) match = outputs.front().get();
    double scale = 0;
    if (match && match->width > 0) {
        // Turned a quarter, the mode's width runs along the screen's height.
        const bool turned = match->transform % 2 == 1;
        scale = double(turned ? match->height : match->width) / logical.width();
    }
    known[screen] = Known{logical, scale};
    return scale;
}

}  // namespace pendara::native
