/*
 * Sends X requests for drawing and titles over the toolkit's own xcb connection, past its backing
 * store. Created turns a widget into a target holding the window's id and Format, and Of admits
 * only exposed windows whose pixels match the images'. The drawing methods then queue requests,
 * which may wait in xcb's buffer until flush(). Atoms, GCs and window formats are kept in one
 * static state for all targets, beside static scratch buffers, and no lock guards them, so the
 * calls belong on one thread.
 */
#include "curve/native/x11_window.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "curve/native/x11_screen.h"

namespace pendara::native {
namespace {

xcb_connection_t* Xcb(void* c) { return static_cast<xcb_connection_t*>(c); }

// What a connection needs once: atoms, the request limit, a plain GC for
// each screen and depth drawn on, and what was learnt of each window.
struct ConnectionState {
    xcb_connection_t* connection = nullptr;
    xcb_atom_t netWmName = 0, utf8String = 0;
    // In bytes, whereas the X protocol counts request lengths in units of four.
    std::size_t maxRequestBytes = 0;
    struct Gc {
        xcb_window_t root;
        std::uint8_t depth;
        xcb_gcontext_t gc;
        // The foreground last set: the server validates a GC anew for its
        // next drawing after every change.
        std::optional<std::uint32_t> foreground;
    };
    std::vector<Gc> gcs;
    // The windows drawn into lately, by their id and the toolkit's platform
    // window (an id the server gives again belongs to a new one of those).
    struct Window {
        xcb_window_t id = 0;
        const void* handle = nullptr;
        X11Window::Format format;
    };
    // A ring: nextWindow is the slot overwritten next. Unused slots have a null handle, which
    // never matches, as Created refuses a window without a platform handle.
    std::array<Window, 8> windows{};
    std::size_t nextWindow = 0;
};

xcb_atom_t Intern(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return atom;
}

ConnectionState& StateOf(xcb_connection_t* c) {
    static ConnectionState state;
    // One connection is remembered at a time. Atoms, GC ids and window ids mean nothing on another
    // connection, so a change of connection drops them all together.
    if (state.connection == c) return state;
    state = ConnectionState{};
    state.connection = c;
    state.netWmName = Intern(c, "_NET_WM_NAME");
    state.utf8String = Intern(c, "UTF8_STRING");
    // The cap gives at most 65535 * 4 = 262140 bytes, even where the server accepts longer
    // requests.
    state.maxRequestBytes = std::min<std::size_t>(xcb_get_maximum_request_length(c), 65535) * 4;
    return state;
}

// A GC serves drawables of its own screen and depth only.
xcb_gcontext_t GcFor(ConnectionState& s, xcb_window_t root, std::uint8_t depth, xcb_window_t window) {
    for (const ConnectionState::Gc& g : s.gcs)
        if (g.root == root && g.depth == depth) return g.gc;
    const xcb_gcontext_t gc = xcb_generate_id(s.connection);
    const std::uint32_t noExposures = 0;
    // With graphics exposures on, each xcb_copy_area with this GC would bring back an event. The
    // window only tells the server the screen and depth; the GC serves other windows of the same
    // kind too.
    xcb_create_gc(s.connection, gc, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    s.gcs.push_back({root, depth, gc, std::nullopt});
    return gc;
}

void SetForeground(xcb_connection_t* c, xcb_gcontext_t gc, std::uint32_t colour) {
    for (ConnectionState::Gc& g : StateOf(c).gcs) {
        if (g.gc != gc) continue;
        // The record has to agree with the server's GC, so every foreground change must go through
        // here; one made elsewhere would let this return early and draw in the wrong colour. A new
        // GC has no record, so its first colour is always sent.
        if (g.foreground == colour) return;
        g.foreground = colour;
        break;
    }
    xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &colour);
}

// The screen, depth and visual of the window, asked of the server once (a
// round trip); none when the window is gone.
std::optional<X11Window::Format> FormatOf(ConnectionState& s, xcb_window_t window, const void* handle) {
    for (const ConnectionState::Window& w : s.windows)
        if (w.id == window && w.handle == handle) return w.format;
    xcb_connection_t* c = s.connection;
    // Both requests go out before either reply is awaited, which costs one round trip instead of
    // two.
    const auto geometryAsked = xcb_get_geometry(c, window);
    const auto attributesAsked = xcb_get_window_attributes(c, window);
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, geometryAsked, nullptr);
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(c, attributesAsked, nullptr);
    std::optional<X11Window::Format> out;
    const xcb_setup_t* setup = xcb_get_setup(c);
    // Failures run down the chain as nulls: no geometry gives no screen, and VisualOf gives no
    // visual for a null screen.
    const xcb_screen_t* screen = geometry ? x11::ScreenOfRoot(setup, geometry->root) : nullptr;
    const xcb_visualtype_t* visual = attributes ? x11::VisualOf(screen, attributes->visual) : nullptr;
    // An InputOnly window cannot be drawn into, so it gets no format.
    if (screen && visual && attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT) {
        X11Window::Format f;
        f.depth = geometry->depth;
        f.red = visual->red_mask;
        f.green = visual->green_mask;
        f.blue = visual->blue_mask;
        f.gc = GcFor(s, screen->root, f.depth, window);
        bool bpp32 = false;
        // Depth does not settle the size of a pixel in an image: 24-bit colour may be stored in 24
        // or 32 bits, and only the server's format list tells which.
        for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
            if (it.data->depth == f.depth) bpp32 = it.data->bits_per_pixel == 32;
        // The images' own pixels: 0xffRRGGBB in 32 bits, least significant
        // byte first.
        f.imagesMatch = bpp32 && f.depth == 24 && setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST &&
                        f.red == 0xFF0000u && f.green == 0xFF00u && f.blue == 0xFFu;
        // Only successes are remembered, so a window that failed is asked about again on the next
        // call. A ninth window takes the place of the one entered first.
        s.windows[s.nextWindow] = {window, handle, f};
        s.nextWindow = (s.nextWindow + 1) % s.windows.size();
        out = f;
    }
    std::free(geometry);
    std::free(attributes);
    return out;
}

}  // namespace

std::optional<X11Window> X11Window::Of(const QWidget* w) {
    const QWindow* window = w ? w->windowHandle() : nullptr;
    if (!window || !window->isExposed()) return std::nullopt;
    std::optional<X11Window> target = Created(w);
    // put() sends image bytes unconverted, so on any other pixel format the colours would come out
    // wrong.
    if (!target || !target->format_.imagesMatch) return std::nullopt;
    return target;
}

std::optional<X11Window> X11Window::Created(const QWidget* w) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    const QWindow* window = w ? w->windowHandle() : nullptr;
    // The platform handle is checked before winId(), which would otherwise create the native
    // window as a side effect.
    if (!x11 || !x11->connection() || !window || !window->handle()) return std::nullopt;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const std::optional<Format> format = FormatOf(StateOf(x11->connection()), id, window->handle());
    if (!format) return std::nullopt;
    return X11Window(x11->connection(), x11->display(), id, *format);
}

std::uint32_t X11Window::pixel(const QColor& c) const {
    // The colour's alpha is dropped; core X drawing does not blend.
    return x11::PixelOf(c.rgb() & 0xFFFFFFu, {format_.red, format_.green, format_.blue});
}

void X11Window::fill(const QColor& c, const QRect& r) const {
    // Also keeps out negative sizes, which the unsigned 16-bit casts below would turn into huge
    // ones: -1 would become 65535.
    if (r.isEmpty()) return;
    const std::uint32_t colour = pixel(c);
    SetForeground(Xcb(connection_), format_.gc, colour);
    const xcb_rectangle_t rect{std::int16_t(r.x()), std::int16_t(r.y()), std::uint16_t(r.width()),
                               std::uint16_t(r.height())};
    xcb_poly_fill_rectangle(Xcb(connection_), window_, format_.gc, 1, &rect);
}

void X11Window::points(const QColor& c, const std::vector<QPoint>& dots) const {
    if (dots.empty()) return;
    const std::uint32_t colour = pixel(c);
    SetForeground(Xcb(connection_), format_.gc, colour);
    // Static so that its memory is reused from call to call.
    static std::vector<xcb_point_t> buffer;
    buffer.clear();
    for (const QPoint& d : dots) buffer.push_back(xcb_point_t{std::int16_t(d.x()), std::int16_t(d.y())});
    // Well under any request limit: a line control is at most a screen long.
    xcb_poly_point(Xcb(connection_), XCB_COORD_MODE_ORIGIN, window_, format_.gc, std::uint32_t(buffer.size()),
                   buffer.data());
}

void X11Window::put(const QImage& image, const QRect& from, const QPoint& to) const { putOn(window_, image, from, to); }

void X11Window::putInto(std::uint32_t pixmap, const QImage& image, const QRect& from, const QPoint& to) const {
    putOn(pixmap, image, from, to);
}

// Takes the image as 32 bits a pixel without checking or converting it, and counts in image
// pixels, whatever the image's device pixel ratio. The drawable must have the depth in format_, as
// the pixmaps of createPixmap do.
void X11Window::putOn(std::uint32_t drawable, const QImage& image, const QRect& from, const QPoint& to) const {
    // Clipping may move the top-left corner, and the target moves with it below: with from.x() at
    // -3 and to.x() at 10, the first pixel sent is column 0, placed at 13.
    const QRect r = from.intersected(image.rect());
    if (r.isEmpty()) return;
    const ConnectionState& s = StateOf(Xcb(connection_));
    // The 64 bytes taken off below leave room for the request's header. A width of 1000 makes rows
    // of 4000 bytes, so 262076 / 4000 gives 65 rows a request.
    const std::size_t rowBytes = std::size_t(r.width()) * 4;
    // As many whole rows a request as the server takes.
    const int rowsPerRequest = std::max<int>(1, int((s.maxRequestBytes - 64) / rowBytes));
    static std::vector<std::uint8_t> rows;
    const uchar* const bits = image.constBits() + std::size_t(r.x()) * 4;
    const std::size_t stride = std::size_t(image.bytesPerLine());
    // QRect's bottom() is the last row itself, not the one after, hence <= here and + 1 below. 150
    // rows at 65 a request go out as 65, 65 and 20.
    for (int y = r.top(); y <= r.bottom(); y += rowsPerRequest) {
        const int n = std::min(rowsPerRequest, r.bottom() + 1 - y);
        // The rows are packed without the image's stride, and the vector's size is the data length
        // sent, so it must shrink for a shorter last band.
        rows.resize(rowBytes * std::size_t(n));
        const uchar* row = bits + stride * std::size_t(y);
        if (rowBytes == 4) {
            // A column (an upright line's old place): one pixel a row, read
            // in a loop of plain loads that go out together.
            auto* out = reinterpret_cast<std::uint32_t*>(rows.data());
            for (int i = 0; i < n; ++i, row += stride) out[i] = *reinterpret_cast<const std::uint32_t*>(row);
        } else {
            for (int i = 0; i < n; ++i, row += stride)
                std::memcpy(rows.data() + rowBytes * std::size_t(i), row, rowBytes);
        }
        // xcb has copied or written the data by the time this returns, so the next band may
        // overwrite the buffer.
        xcb_put_image(Xcb(connection_), XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, format_.gc, std::uint16_t(r.width()),
                      std::uint16_t(n), std::int16_t(to.x() + r.x() - from.x()),
                      std::int16_t(to.y() + y - from.y()), 0, format_.depth, std::uint32_t(rows.size()), rows.data());
    }
}

std::uint32_t X11Window::createPixmap(const QSize& size) const {
    // The id is made on the client's side, so nothing waits for the server. The pixmap's contents
    // are undefined until putInto() fills them, and X refuses a width or height of 0.
    const xcb_pixmap_t pixmap = xcb_generate_id(Xcb(connection_));
    xcb_create_pixmap(Xcb(connection_), format_.depth, pixmap, window_, std::uint16_t(size.width()),
                      std::uint16_t(size.height()));
    return pixmap;
}

void X11Window::free(std::uint32_t pixmap) const { xcb_free_pixmap(Xcb(connection_), pixmap); }

void X11Window::copyFrom(std::uint32_t pixmap, const QRect& from, const QPoint& to) const {
    if (from.isEmpty()) return;
    // The server copies only between drawables of the same root and depth, which holds for a
    // pixmap made by createPixmap on this window.
    xcb_copy_area(Xcb(connection_), pixmap, window_, format_.gc, std::int16_t(from.x()), std::int16_t(from.y()),
                  std::int16_t(to.x()), std::int16_t(to.y()), std::uint16_t(from.width()),
                  std::uint16_t(from.height()));
}

bool X11Window::connected() const {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // Compares pointers only and never uses the stored connection, which may be gone by now.
    return x11 && x11->connection() == connection_;
}

void X11Window::setBackground(const QColor& c) const {
    const std::uint32_t colour = pixel(c);
    // Changes no pixel by itself: the colour shows at the next clear() or when the server repaints
    // an exposed area.
    xcb_change_window_attributes(Xcb(connection_), window_, XCB_CW_BACK_PIXEL, &colour);
}

void X11Window::clear(const QRect& r) const {
    // In a clear request a width or height of 0 means "to the window's edge", so an empty
    // rectangle would wipe far more than nothing.
    if (r.isEmpty()) return;
    xcb_clear_area(Xcb(connection_), 0, window_, std::int16_t(r.x()), std::int16_t(r.y()), std::uint16_t(r.width()),
                   std::uint16_t(r.height()));
}

// Here the zero width and height are wanted: they reach to the window's right and bottom edges.
void X11Window::clearAll() const { xcb_clear_area(Xcb(connection_), 0, window_, 0, 0, 0, 0); }

X11Window::TextProperty X11Window::legacyName(const std::string& utf8) const {
    auto convert = [this](const std::string& text) {
        TextProperty out;
        QByteArray local = QString::fromStdString(text).toLocal8Bit();
        char* list[] = {local.data(), nullptr};
        XTextProperty tp{};
        // A positive result counts characters that had no conversion and were replaced, and the
        // property is still usable; only a negative one is a failure. On success Xlib allocates
        // the value, hence XFree.
        if (XmbTextListToTextProperty(static_cast<Display*>(display_), list, 1, XStdICCTextStyle, &tp) >= 0) {
            out.bytes.assign(reinterpret_cast<const char*>(tp.value), tp.nitems);
            out.type = static_cast<std::uint32_t>(tp.encoding);
            XFree(tp.value);
        } else {
            out.bytes = QString::fromStdString(text).toLatin1().toStdString();
            out.type = XCB_ATOM_STRING;
        }
        return out;
    };
    // A caption changes mostly in a tail of digits and blanks: the text up to
    // its last other character is converted once, and the tail appended as
    // it is where the conversion leaves plain ASCII as it is after it.
    std::size_t split = utf8.size();
    // "Timer 12.5" splits into the head "Timer" and the tail " 12.5". The bytes of a multi-byte
    // UTF-8 character are all 0x80 or above, so the split never falls inside one.
    while (split > 0 && ((utf8[split - 1] >= '0' && utf8[split - 1] <= '9') || utf8[split - 1] == '.' ||
                         utf8[split - 1] == ' ' || utf8[split - 1] == '-'))
        --split;
    struct Cached {
        std::string head;
        TextProperty converted;
        bool tailAsIs = false;
    };
    // One entry for all windows: titles with different heads, set in turn, are converted anew each
    // time.
    static Cached cached;
    const std::string head = utf8.substr(0, split);
    // Type 0 marks a cache not yet filled. The head alone would not tell, since a title of digits
    // only has an empty head, equal to the initial one.
    if (cached.head != head || cached.converted.type == 0) {
        cached.head = head;
        cached.converted = convert(head);
        // Tries the head with one character of each kind a tail may hold. If the encoding changes
        // type or puts extra bytes before them, plain appending would give a wrong property, and
        // the whole text is converted each time instead.
        const TextProperty probe = convert(head + "0 .-");
        cached.tailAsIs = probe.type == cached.converted.type && probe.bytes == cached.converted.bytes + "0 .-";
    }
    if (!cached.tailAsIs) return convert(utf8);
    TextProperty out = cached.converted;
    out.bytes += utf8.substr(split);
    return out;
}

void X11Window::setTitle(const std::string& utf8) const {
    const ConnectionState& s = StateOf(Xcb(connection_));
    // Two requests and nothing around them: the toolkit hears of the change
    // as of any other property's, and no other client waits on it.
    const TextProperty legacy = legacyName(utf8);
    // The 8 is the size of an item in bits, so the lengths count bytes, not characters. Neither
    // request is flushed here.
    xcb_change_property(Xcb(connection_), XCB_PROP_MODE_REPLACE, window_, s.netWmName, s.utf8String, 8,
                        std::uint32_t(utf8.size()), utf8.data());
    xcb_change_property(Xcb(connection_), XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, legacy.type, 8,
                        std::uint32_t(legacy.bytes.size()), legacy.bytes.data());
}

// Without this, requests may sit in xcb's buffer until it fills or some call waits for a reply.
void X11Window::flush() const { xcb_flush(Xcb(connection_)); }

}  // namespace pendara::native
