#pragma once
// A timer tick's drawing sent to the window past Qt's own painting, where the
// window system lets it: straight to an X11 window (DirectPainter), or into
// buffers of the program's own at a Wayland compositor's pace
// (WaylandPainter). The toolkit makes one for each top-level window and
// tells it of each change a tick makes; a change it does not take (false)
// the toolkit paints through Qt as usual. Only the toolkit layer sees this
// header.

#include <QColor>
#include <QImage>
#include <QLine>
#include <QRect>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace pendara::native {

// A line control as the window shows it: its ends in window pixels.
struct ShownLine {
    QLine ends;
    QColor color;
    bool operator==(const ShownLine& o) const { return ends == o.ends && color == o.color; }
};

// What a painter asks of the window it draws: where its line controls lie
// now, above its image; its image (none: the window shows its background
// colour); and the dots a repaint sets for a slanted line (in place of what
// the vector held).
struct PaintedWindow {
    std::function<std::vector<ShownLine>()> lines;
    std::function<const QImage*()> image;
    std::function<QColor()> background;
    std::function<void(const QLine&, std::vector<QPoint>&)> dotsOf;
};

class TickPainter {
public:
    // The painter for the window system the program runs on.
    static std::unique_ptr<TickPainter> For(QWidget& window, PaintedWindow parts);
    virtual ~TickPainter() = default;

    // A tick begins: true when its drawing can go past Qt.
    virtual bool begin() = 0;
    virtual bool active() const = 0;
    // The tick ends: its changes go to the window system (on Wayland with
    // the next frame the compositor asks for).
    virtual void end() = 0;

    // Calls made while active(); each says whether it took the change.
    virtual bool imageChanged(const QRect& r, const QImage& image) = 0;  // window pixels
    // A one-dot line drawn into the image in one colour, its dots those
    // PaintedWindow::dotsOf gives (window pixels, maybe partly off the
    // window): what changed is those dots, however far apart its ends.
    virtual bool lineDrawn(const QLine& l, const QColor& c, const QImage& image) = 0;
    virtual bool pictureChanged(QWidget* picture, const QRect& r, const QImage& image) = 0;  // picture pixels
    virtual bool pictureMoved(QWidget* picture, const QRect& to, const QImage& image) = 0;  // window pixels
    virtual bool backgroundChanged(const QColor& c) = 0;
    virtual bool captionChanged(const std::string& caption) = 0;

    // Before the toolkit paints or changes the window by itself: the
    // pictures go back where they are shown, the caption to the window, and
    // what went past Qt is repainted through it.
    virtual void sync() = 0;

    // The window shows only its background colour, which the window system
    // paints, and controls above it: where the painter can draw all of it
    // by itself (on X11 and on Wayland), Qt is told to paint none of it, and
    // so keeps no copy of a window as large as the screen. True when it took
    // that on.
    virtual bool paintWhole() { return false; }
};

}  // namespace pendara::native
