// Moves and clicks the pointer of a wlroots compositor (sway) through a
// virtual pointer: what a user's mouse would do, for display tests on a
// headless compositor, whose seat has no pointer of its own.
//
//   wayland_pointer STEP...
//     at X Y        the pointer to (X, Y) of a 1920 x 1080 layout
//     by DX DY      the pointer moved by (DX, DY) pixels
//     click         the left button pressed and released
//     wait MS       a pause of MS milliseconds between steps
//
// Without steps on the command line it reads them from standard input, one
// a line, until its end: the pointer then stays one device for as long as a
// test runs (a new device each time would come and go from the seat, and a
// client can miss the first events of a new one).
//
// Exit 0 when every step was sent, 1 when there is no compositor or it has
// no virtual pointer, 2 on a bad step.
#include <wayland-client.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>
#include <thread>

#include "virtual-pointer-client.h"

namespace {

constexpr std::uint32_t kLayoutWidth = 1920, kLayoutHeight = 1080;
constexpr std::uint32_t kLeftButton = 0x110;  // BTN_LEFT

zwlr_virtual_pointer_manager_v1* manager = nullptr;
wl_seat* seat = nullptr;

void Global(void*, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
    if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !seat)
        seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
}

void GlobalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kRegistryListener = {Global, GlobalRemove};

std::uint32_t NowMs() {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Sends the steps; false at the first that is not understood.
bool Run(wl_display* display, zwlr_virtual_pointer_v1* pointer, const std::vector<std::string>& args) {
    const int argc = static_cast<int>(args.size());
    for (int i = 0; i < argc; ++i) {
        const std::string_view step = args[i];
        const bool two = i + 2 < argc;
        if (step == "at" && two) {
            const long x = std::stol(args[i + 1]), y = std::stol(args[i + 2]);
            i += 2;
            zwlr_virtual_pointer_v1_motion_absolute(pointer, NowMs(), static_cast<std::uint32_t>(x),
                                                    static_cast<std::uint32_t>(y), kLayoutWidth, kLayoutHeight);
            zwlr_virtual_pointer_v1_frame(pointer);
        } else if (step == "by" && two) {
            const double dx = std::stod(args[i + 1]), dy = std::stod(args[i + 2]);
            i += 2;
            zwlr_virtual_pointer_v1_motion(pointer, NowMs(), wl_fixed_from_double(dx), wl_fixed_from_double(dy));
            zwlr_virtual_pointer_v1_frame(pointer);
        } else if (step == "click") {
            zwlr_virtual_pointer_v1_button(pointer, NowMs(), kLeftButton, WL_POINTER_BUTTON_STATE_PRESSED);
            zwlr_virtual_pointer_v1_frame(pointer);
            wl_display_roundtrip(display);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            zwlr_virtual_pointer_v1_button(pointer, NowMs(), kLeftButton, WL_POINTER_BUTTON_STATE_RELEASED);
            zwlr_virtual_pointer_v1_frame(pointer);
        } else if (step == "wait" && i + 1 < argc) {
            wl_display_roundtrip(display);
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stol(args[++i])));
        } else {
            std::fprintf(stderr, "wayland_pointer: bad step: %s\n", args[i].c_str());
            return false;
        }
        if (wl_display_roundtrip(display) < 0) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "wayland_pointer: no Wayland display\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, nullptr);
    wl_display_roundtrip(display);
    if (!manager) {
        std::fprintf(stderr, "wayland_pointer: the compositor offers no virtual pointer\n");
        return 1;
    }
    zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
    wl_display_roundtrip(display);

    if (argc > 1) {
        if (!Run(display, pointer, std::vector<std::string>(argv + 1, argv + argc))) return 2;
    } else {
        for (std::string line; std::getline(std::cin, line);) {
            std::istringstream words(line);
            std::vector<std::string> steps;
            for (std::string w; words >> w;) steps.push_back(w);
            if (!Run(display, pointer, steps)) return 2;
        }
    }
    wl_display_disconnect(display);
    return 0;
}
