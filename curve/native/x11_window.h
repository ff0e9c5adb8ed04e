#pragma once
// Drawing straight onto a window of the X server, for the timer's ticks: the
// few requests a tick needs instead of a repaint through the toolkit's
// backing store. Pixels still come from the window's own images, so the
// screen shows exactly what a repaint would. Only the toolkit layer sees
// this header; where the display is not X11 no target exists.

#include <QColor>
#include <QImage>
#include <QRect>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace pendara::native {

class X11Window {
public:
    // What the window is on the server: the depth, the colour bits of its
    // visual, a GC of its screen and depth, and whether the toolkit's images
    // are in its pixel format as they are (24-bit colour in 32-bit pixels).
    struct Format {
        std::uint8_t depth = 0;
        std::uint32_t red = 0, green = 0, blue = 0;  // the visual's masks
        std::uint32_t gc = 0;
        bool imagesMatch = false;
    };

    // The X window of the top-level widget w, for drawing into with the
    // toolkit's images: when the display is X11, the window is shown on the
    // screen and its pixels are the images' own; none otherwise.
    static std::optional<X11Window> Of(const QWidget* w);
    // The same for a window that is only created, whatever its visual: for
    // the calls that take no image (background, clear, fill).
    static std::optional<X11Window> Created(const QWidget* w);

    // Sends the pixels of image under `from` (image pixels) to the window
    // with their top-left corner at `to`.
    void put(const QImage& image, const QRect& from, const QPoint& to) const;
    // An image kept on the server beside the window (its screen and depth),
    // for a picture that moves: the server puts it at each new place from
    // there, as fast as it fills, where a copy of the window's own pixels
    // to a place that overlaps them costs it several times that. Freed
    // with free(), or by the server when the connection ends.
    std::uint32_t createPixmap(const QSize& size) const;
    void free(std::uint32_t pixmap) const;
    // put() into a pixmap of createPixmap's, and the pixmap's pixels under
    // `from` copied to `to` on the window.
    void putInto(std::uint32_t pixmap, const QImage& image, const QRect& from, const QPoint& to) const;
    void copyFrom(std::uint32_t pixmap, const QRect& from, const QPoint& to) const;
    // True while this target's connection is the program's: a pixmap made
    // on it can still be freed.
    bool connected() const;
    // The pixel of a colour in the window's visual.
    std::uint32_t pixel(const QColor& c) const;
    // Dots and filled rectangles of one colour on the window.
    void fill(const QColor& c, const QRect& r) const;
    void points(const QColor& c, const std::vector<QPoint>& dots) const;
    void setBackground(const QColor& c) const;
    // Clears r to the window's background.
    void clear(const QRect& r) const;
    // Clears the whole window to its background: one fill of the server's,
    // cheaper than the same area in several rectangles.
    void clearAll() const;
    // The window's title as the toolkit sets it (WM_NAME in the locale's
    // text form, _NET_WM_NAME in UTF-8), without touching the toolkit.
    void setTitle(const std::string& utf8) const;
    std::uint32_t id() const { return window_; }
    // Sends what is queued.
    void flush() const;

    // The WM_NAME bytes and their type (STRING or COMPOUND_TEXT) that the
    // locale's conversion gives for the text, as the toolkit writes them.
    struct TextProperty {
        std::string bytes;
        std::uint32_t type = 0;
    };
    TextProperty legacyName(const std::string& utf8) const;

private:
    void putOn(std::uint32_t drawable, const QImage& image, const QRect& from, const QPoint& to) const;
    X11Window(void* connection, void* display, std::uint32_t window, const Format& format)
        : connection_(connection), display_(display), window_(window), format_(format) {}
    void* connection_;
    void* display_;
    std::uint32_t window_;
    Format format_;
};

}  // namespace pendara::native
