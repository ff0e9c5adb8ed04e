#pragma once
// What a window shows under a Wayland compositor against what it should
// show: the output read back with grim, the compositor's own record of the
// window (its place, its title) from swaymsg. Run by on_own_sway.sh, which
// sets WAYLAND_DISPLAY and SWAYSOCK.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QStringList>
#include <QThread>

#include <functional>
#include <optional>
#include <string>

#include "screen_compare.h"

namespace pendara::testing {

// How long the compositor may take to show what the client sent.
constexpr int kCompositorDeadlineMs = 5000;

// The standard output of a tool of the session; empty when it fails.
inline QByteArray ToolOutput(const QString& program, const QStringList& arguments) {
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(10000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) return {};
    return tool.readAllStandardOutput();
}

// An area of the output as the compositor shows it now.
inline QImage OnOutput(const QRect& area) {
    const QString geometry = QString("%1,%2 %3x%4").arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height());
    const QStringList arguments{"-g", geometry, "-t", "ppm", "-"};
    return QImage::fromData(ToolOutput("grim", arguments)).convertToFormat(QImage::Format_RGB32);
}

inline bool Swaymsg(const QStringList& arguments) {
    QProcess tool;
    tool.start("swaymsg", arguments);
    return tool.waitForFinished(10000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// The compositor's record of a window of this process.
struct SwayWindow {
    std::string name;
    QRect rect;    // the window with its decorations, on the output
    QRect client;  // the surface alone, on the output
    bool fullscreen = false;
};

inline QRect RectOf(const QJsonObject& r) {
    return {r["x"].toInt(), r["y"].toInt(), r["width"].toInt(), r["height"].toInt()};
}

// The window of this process whose title begins with `prefix`.
inline std::optional<SwayWindow> FindSwayWindow(const std::string& prefix) {
    const QJsonDocument tree = QJsonDocument::fromJson(ToolOutput("swaymsg", {"-r", "-t", "get_tree"}));
    std::optional<SwayWindow> found;
    std::function<void(const QJsonObject&)> visit = [&](const QJsonObject& node) {
        const std::string name = node["name"].toString().toStdString();
        if (!found && node["pid"].toInteger() == QCoreApplication::applicationPid() && name.starts_with(prefix)) {
            SwayWindow w{name, RectOf(node["rect"].toObject()), RectOf(node["window_rect"].toObject()),
                         node["fullscreen_mode"].toInt() != 0};
            w.client.translate(w.rect.topLeft());
            found = w;
        }
        for (const char* children : {"nodes", "floating_nodes"})
            for (const QJsonValue child : node[children].toArray()) visit(child.toObject());
    };
    visit(tree.object());
    return found;
}

// Events (without timer ticks) until the condition holds or the
// compositor's deadline passes; whether it held.
inline bool EventuallyHolds(const std::function<bool()>& condition) {
    QElapsedTimer t;
    t.start();
    for (;;) {
        ProcessEvents();
        if (condition()) return true;
        if (t.elapsed() > kCompositorDeadlineMs) return false;
        QThread::msleep(10);
    }
}

// "" once the area of the output shows `expected` (waiting up to the
// compositor's deadline), else how it differed last. The area is asked
// anew each time: a window's place settles as the compositor maps it.
inline std::string ShownOnOutput(const std::function<QRect()>& area, const QImage& expected) {
    std::string last;
    EventuallyHolds([&] {
        const QRect where = area();
        last = where.isEmpty() ? "not on the output" : Differences(OnOutput(where), expected);
        return last.empty();
    });
    return last;
}

}  // namespace pendara::testing
