/*
 * Lists the display's screens in one fixed order, primary first, and finds them by name, by
 * pointer or by area. The lookups pair the list of screens with the list of names by index, so
 * both must keep that order. A single shared record holds the change handler, and Qt's screen
 * signals and the toolkit's own notes both end in one queued call of it.
 */
#include "curve/toolkit/screens.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <cmath>

#include "curve/toolkit/app.h"
#include "curve/toolkit/lifelong.h"
#include "curve/toolkit/screens_qt.h"
#include "curve/native/wayland_output.h"
#include "curve/native/window_system.h"

namespace pendara::toolkit {
namespace {

struct Watch {
    std::function<void()> handler;
    // Becomes null when the application object goes, so a later application gets connections of
    // its own.
    QPointer<QGuiApplication> connectedTo;
    bool pending = false;
};

Watch& TheWatch() { return Lifelong<Watch>(); }

}  // namespace

std::vector<QScreen*> ScreensPrimaryFirst() {
    std::vector<QScreen*> screens;
    if (!qGuiApp) return screens;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary) screens.push_back(primary);
    for (QScreen* s : QGuiApplication::screens())
        if (s != primary) screens.push_back(s);
    return screens;
}

std::vector<ScreenArea> Screens() {
    std::vector<ScreenArea> screens;
    std::vector<std::string> own;
    for (const QScreen* s : ScreensPrimaryFirst()) {
        own.push_back(s->name().toStdString());
        // The count runs over the plain names and includes the current one: HDMI-1, DP-1, HDMI-1
        // gives counts 1, 1, 2 and so "HDMI-1", "DP-1", "HDMI-1 (2)".
        const auto same = std::count(own.begin(), own.end(), own.back());
        const QRect r = s->geometry();
        screens.push_back({same == 1 ? own.back() : own.back() + " (" + std::to_string(same) + ")", r.x(), r.y(),
                           r.width(), r.height()});
    }
    return screens;
}

std::vector<std::string> ScreenNames() {
    std::vector<std::string> names;
    for (const ScreenArea& s : Screens()) names.push_back(s.name);
    return names;
}

bool WindowsSpanScreens() { return !native::OnWayland(); }

QScreen* ScreenNamed(const std::string& name) {
    const std::vector<QScreen*> screens = ScreensPrimaryFirst();
    const std::vector<std::string> names = ScreenNames();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return screens[i];
    return nullptr;
}

std::string NameOf(const QScreen* screen) {
    const std::vector<QScreen*> screens = ScreensPrimaryFirst();
    const std::vector<std::string> names = ScreenNames();
    for (std::size_t i = 0; i < screens.size(); ++i)
        if (screens[i] == screen) return names[i];
    // An empty name stands for a null or unlisted screen.
    return {};
}

QScreen* ScreenUnder(const QRect& r) {
    QScreen* best = nullptr;
    int bestArea = 0;
    for (QScreen* s : ScreensPrimaryFirst()) {
        if (s->geometry().contains(r.center())) return s;
        const QRect common = s->geometry().intersected(r);
        const int area = common.width() * common.height();
        // The strict comparison lets the earlier screen win a tie, so the primary comes before an
        // equal.
        if (area > bestArea) best = s, bestArea = area;
    }
    return best ? best : QGuiApplication::primaryScreen();
}

void WhenScreensChange(std::function<void()> handler) {
    Watch& watch = TheWatch();
    watch.handler = std::move(handler);
    // The signals are connected once per application object; later calls only replace the handler.
    if (!qGuiApp || watch.connectedTo == qGuiApp) return;
    watch.connectedTo = qGuiApp;
    QObject::connect(qGuiApp, &QGuiApplication::screenAdded, qGuiApp, [] { NoteScreensChanged(); });
    QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, qGuiApp, [] { NoteScreensChanged(); });
    QObject::connect(qGuiApp, &QGuiApplication::primaryScreenChanged, qGuiApp, [] { NoteScreensChanged(); });
}

void NoteScreensChanged() {
    Watch& watch = TheWatch();
    if (!qGuiApp || !watch.handler || watch.pending) return;
    watch.pending = true;
    // Queued: Qt moves the windows of a screen that goes only after it has
    // said so, and the handler should see them where they end up.
    QMetaObject::invokeMethod(
        qGuiApp, [] {
            Watch& w = TheWatch();
            // Cleared before the handler runs, so a change made during it queues another call. The
            // handler is tested again because it may have been emptied meanwhile.
            w.pending = false;
            if (w.handler) App::Dispatch(w.handler);
        },
        Qt::QueuedConnection);
}

double DrawingRatio(const QScreen* screen, double k) {
    if (k <= 1) return k;
    const double shown = native::WaylandOutputScale(screen);
    // With k = 2, a scale of 1.5 gives 1, while a scale of 1 or 2 keeps 2.
    return shown > 0 && shown < k && shown != std::floor(shown) ? 1.0 : k;
}

}  // namespace pendara::toolkit
