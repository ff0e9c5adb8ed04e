#pragma once
// A timer tick's drawing sent straight to the window on X11: the segment and
// the moved lines of a window's image, a moved picture put at its new place
// from a copy the server keeps, a new background cleared by the server, the caption
// set, and one flush. Everything else (the first showing, a resize, a button,
// an exposure) goes through the toolkit's repaint as before; before the
// toolkit paints or flushes the window on its own, what went straight to the
// screen is handed back to it. Made by TickPainter::For, which alone sees
// this header.

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRegion>
#include <QTimer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "curve/native/tick_painter.h"
#include "curve/native/x11_window.h"

class QWidget;

namespace pendara::native {

class DirectPainter final : public QObject, public TickPainter {
public:
    // window: the top-level widget; lines gives where its line controls lie
    // now, above its image; dotsOf, the dots a repaint sets for a slanted
    // one (in place of what the vector held).
    DirectPainter(QWidget& window, std::function<std::vector<ShownLine>()> lines,
                  std::function<void(const QLine&, std::vector<QPoint>&)> dotsOf, std::function<QColor()> background);
    ~DirectPainter() override;

    // True when the tick's drawing can go straight to the window; at its
    // end everything it changed goes to the server, one flush.
    bool begin() override;
    bool active() const override { return target_.has_value(); }
    void end() override;

    bool imageChanged(const QRect& r, const QImage& image) override;
    bool lineDrawn(const QLine& l, const QColor& c, const QImage& image) override;
    bool pictureChanged(QWidget* picture, const QRect& r, const QImage& image) override;
    bool pictureMoved(QWidget* picture, const QRect& to, const QImage& image) override;
    bool backgroundChanged(const QColor& c) override;
    bool captionChanged(const std::string& caption) override;
    void sync() override;
    bool paintWhole() override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Where the picture is shown: its place on the screen while a tick has
    // moved it, the toolkit's otherwise.
    QRect shownGeometry(const QWidget* picture) const;
    struct Picture {
        QPointer<QWidget> widget;
        QRect shown;         // where it is on the screen
        std::optional<QRect> movedFrom;  // this tick's start, when moved
        QRegion dirty;       // picture pixels changed this tick
        const QImage* image = nullptr;
    };
    Picture& picture(QWidget* w);
    // A moved picture's copy on the server (X11Window::createPixmap), brought
    // up to date by each tick that changes the picture; out of date once the
    // toolkit may have drawn into it past the ticks.
    struct Stored {
        QPointer<QWidget> widget;
        std::uint32_t pixmap = 0;
        QSize size;
        bool current = false;
    };
    Stored& stored(const Picture& p);
    void dropStored();
    void sendImage(const QRegion& controls);
    void drawLines(const std::vector<ShownLine>& lines, const QRegion& controls);
    void sendDrawn(const QRegion& controls);
    const std::vector<QPoint>& dotsAt(std::size_t i, const QLine& l);
    void sendPictures(const QRegion& controls);
    void sendTitle();
    void watchWindow();
    void queueWhole();
    void drawWhole();

    QWidget& window_;
    std::function<std::vector<ShownLine>()> lines_;
    std::function<void(const QLine&, std::vector<QPoint>&)> dotsOf_;
    std::function<QColor()> backgroundOf_;
    std::optional<X11Window> target_;  // while a tick runs
    // The window's target, and the platform window it was found for.
    std::optional<X11Window> shownTarget_;
    const void* shownOn_ = nullptr;
    QPointer<QObject> watchedWindow_;
    // This tick's changes.
    std::vector<ShownLine> linesBefore_;
    std::vector<QRect> imageDirty_;
    std::vector<ShownLine> drawn_;  // one-dot lines drawn into the image
    const QImage* image_ = nullptr;
    std::optional<QColor> background_;
    std::optional<std::string> caption_;
    std::vector<Picture> pictures_;
    std::vector<Stored> stored_;
    std::optional<X11Window> storedOn_;  // the target the pixmaps were made with
    // Drawn straight since the toolkit last painted: its own copy of the
    // window is out of date there.
    QRect stale_;
    bool captionStale_ = false;
    bool repaintPending_ = false;
    std::string lastCaption_;
    // The title sent last when, and the newest caption waiting for the
    // next frame.
    QElapsedTimer titleClock_;
    QTimer titleTimer_;
    bool titlePending_ = false;
    // Qt paints none of the window: its background and controls are drawn
    // here, after every exposure and whenever the toolkit would repaint.
    bool whole_ = false;
    bool wholeQueued_ = false;
    // The dots of each slanted line where it was last drawn.
    std::vector<std::pair<QLine, std::vector<QPoint>>> dots_;
    // The dots a slanted line's old place gets back: those in the colour
    // most of the image has under the lines, and the places of the others.
    QRgb paperColour_ = 0xFFFFFFFFu;
    std::vector<QRgb> colours_;  // the image's under the line's dots
    std::vector<QPoint> paper_;
    std::vector<std::size_t> others_;
    std::vector<QPoint> drawnDots_, shownDots_;
};

}  // namespace pendara::native
