#include "curve/window_system.h"

#include <QGuiApplication>

namespace pendara::tk {

bool OnWayland() {
    // "wayland", or a variant such as "wayland-egl".
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

}  // namespace pendara::tk
