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
#include <QWidget>

#include <algorithm>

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

// The scale the compositor gives its first output.
inline double OutputScale() {
    const QJsonArray outputs = QJsonDocument::fromJson(ToolOutput("swaymsg", {"-r", "-t", "get_outputs"})).array();
    return outputs.isEmpty() ? 1 : outputs.first().toObject()["scale"].toDouble(1);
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

// The area of the output once the window shows there (not one colour all
// over, as the desktop is before it) and holds still: the same four times
// in a row, a quarter of a second, so that a client slowed by a busy
// machine has drawn its newest frame.
inline QImage SettledOutput(const std::function<QRect()>& area) {
    auto oneColour = [](const QImage& image) {
        QImage plain(image.size(), image.format());
        plain.fill(image.pixel(0, 0));
        return image == plain;
    };
    QImage last;
    int same = 0;
    EventuallyHolds([&] {
        QThread::msleep(60);
        const QImage now = OnOutput(area());
        const bool shown = !now.isNull() && !oneColour(now);
        same = shown && now == last ? same + 1 : 0;
        last = now;
        return same >= 3;
    });
    return last;
}

// "" once the window shows on the output what a full repaint of it shows
// there. Where the output's dots are the window's (its scale is the
// window's ratio), against `expected`, the full repaint's own dots; where
// the compositor scales the window, against the output once Qt has
// repainted all of the window, as the compositor shows both.
inline std::string ShownAsARepaint(const std::function<QRect()>& area, QWidget& w, const QImage& expected) {
    const QImage shown = SettledOutput(area);
    if (shown.size() == expected.size()) return ShownOnOutput(area, expected);
    w.repaint();
    return Differences(shown, SettledOutput(area));
}

// The lines of an area of the output that run across all of it, upright
// (or level): runs of neighbouring columns (rows) each of whose dots are
// mostly the lines' (`is`, of at least `share` of them). A line that the
// compositor shrinks to less than a dot wide loses whole columns or rows.
inline int LinesAcross(const QImage& image, bool upright, double share, const std::function<bool(QRgb)>& is) {
    const int across = upright ? image.width() : image.height();
    const int along = upright ? image.height() : image.width();
    int lines = 0;
    bool inLine = false;
    for (int i = 0; i < across; ++i) {
        int n = 0;
        for (int j = 0; j < along; ++j) n += is(upright ? image.pixel(i, j) : image.pixel(j, i));
        const bool line = n >= share * along;
        lines += line && !inLine;
        inLine = line;
    }
    return lines;
}

}  // namespace pendara::testing
