#pragma once
// A timer tick's drawing on Wayland, past Qt's backing store: the window's
// frame is put together in buffers of the program's own (the window's image
// or its background, the line controls, the pictures from their images,
// the other controls as they paint themselves) and committed to the
// window's surface at the compositor's pace: one commit for each frame the
// compositor asks for, carrying every change since the last, with the
// newest caption. Only what changed is redrawn where the buffer is behind,
// and only that is damaged.
//
// The first showing, a resize, an exposure and whatever the toolkit paints
// by itself go through Qt as before: before Qt paints, everything it has not
// seen is handed back to it and it repaints the whole window, so that its
// buffer shows the same frame. A window drawn whole (paintWhole) is not
// shown by Qt at all where its screen has one dot a pixel: a fullscreen
// window of the program's own Wayland connection (WaylandToplevel) stands
// in for it, so that the compositor's answers to its frames wake neither
// Qt's event threads nor, through them, the main thread a second time; at
// any other scale, or once the screen takes one, Qt shows and paints it.
// Made by TickPainter::For, which alone sees this header.

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "curve/native/tick_painter.h"

class QWidget;
class QWindow;

namespace pendara::native {

class WaylandSurface;
class WaylandToplevel;

class WaylandPainter final : public QObject, public TickPainter {
public:
    WaylandPainter(QWidget& window, PaintedWindow parts);
    ~WaylandPainter() override;

    // True when the tick's drawing can go to buffers of its own; at its end
    // its changes go to the compositor with the next frame it asks for (now,
    // when it is waiting for one).
    bool begin() override;
    bool active() const override { return active_; }
    void end() override;

    bool imageChanged(const QRect& r, const QImage& image) override;
    bool lineDrawn(const QLine& l, const QColor& c, const QImage& image) override;
    bool pictureChanged(QWidget* picture, const QRect& r, const QImage& image) override;
    bool pictureMoved(QWidget* picture, const QRect& to, const QImage& image) override;
    bool backgroundChanged(const QColor& c) override;
    bool captionChanged(const std::string& caption) override;
    // Qt repaints all of the window where its own buffer is behind.
    void sync() override;
    bool paintWhole() override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    struct Picture {
        QPointer<QWidget> widget;
        QRect shown;  // where the frame has it
        const QImage* image = nullptr;
    };
    // The dots a line control covers, as the toolkit's stroker draws it.
    struct PlacedDots {
        QLine at;
        std::vector<QPoint> dots;
    };
    Picture& picture(QWidget* w);
    void changed(const QRect& r);
    void commitFrame();
    void compose(std::vector<QRect> stale, bool all, const QSize& size, const std::vector<ShownLine>& lines,
                 std::uint32_t* pixels);
    const std::vector<QPoint>& dots(std::size_t index, const QLine& l);
    void bands(std::size_t index, const QLine& l, std::vector<QRect>& out);
    void handBack();
    void stopWhole();
    void drawWholeLater();
    void readScreen();
    void qtPainted();
    void dropSurface();
    void watch();
    bool exposed() const;
    void showOwn();
    void showByQt();

    QWidget& window_;
    PaintedWindow parts_;
    std::unique_ptr<WaylandSurface> surface_;
    QPointer<QWindow> watched_;
    bool active_ = false;
    // Qt has painted the window since it was last exposed: the frame can be
    // taken over from there.
    bool qtShown_ = false;
    // As Qt last painted it: the window's dots are the screen's, and the
    // length of the screen's frames.
    bool unscaled_ = false;
    qint64 frameNs_ = 16666667;
    // Committed from buffers of its own since Qt last painted: Qt's buffer is
    // behind the screen.
    bool drawnSinceQt_ = false;
    // Handed back to Qt, which has not painted yet.
    bool repaintPending_ = false;
    // Qt paints the window from here on (an update, an exposure, a resize
    // came), until a commit of one's own: a paint of the window then is
    // Qt's, not a grab of it into an image.
    bool qtPaints_ = false;
    // Changes not committed yet: rects of the window, or all of it; the
    // lines drawn into the image as bands along them, fine ones for the
    // buffer and coarse ones for the compositor.
    std::vector<QRect> changed_;
    std::vector<QRect> drawnBands_, drawnTold_;
    std::vector<QPoint> drawnDots_;
    bool changedAll_ = false;
    bool pending_ = false;
    std::vector<ShownLine> linesShown_;  // as the screen has them
    bool linesKnown_ = false;
    std::vector<Picture> pictures_;
    std::optional<std::string> caption_;
    std::string captionSent_;
    std::vector<PlacedDots> dots_, shownDots_;
    // The ticks' pace: when they come faster than frames, each commit asks
    // for the next frame's callback and the next commit waits for it.
    QElapsedTimer clock_;
    qint64 lastTick_ = -1;
    bool paced_ = false;
    int commitsSinceQt_ = 0;
    // Qt paints none of the window: it is drawn here from its first frame.
    bool whole_ = false;
    // Nor shows it: on Wayland a window of the program's own connection
    // stands in for it (own_, while it is shown), so that the compositor's
    // answers to its frames do not wake Qt's event threads.
    bool ownWanted_ = false;
    std::unique_ptr<WaylandToplevel> own_;
};

}  // namespace pendara::native
