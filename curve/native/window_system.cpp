#include "curve/native/window_system.h"

#include <QGuiApplication>

namespace pendara::native {

bool OnWayland() {
    // "wayland", or a variant such as "wayland-egl".
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

}  // namespace pendara::native
