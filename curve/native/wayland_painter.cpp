#include "curve/native/wayland_painter.h"

#include <QBackingStore>
#include <QEvent>
#include <QPainter>
#include <QPlatformSurfaceEvent>
#include <QRegion>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>
#include <unistd.h>
#include <wchar.h>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "curve/native/wayland_connection.h"
#include "curve/native/wayland_surface.h"
#include "curve/native/wayland_toplevel.h"

namespace pendara::native {

namespace {

// Past this many rectangles the changes of one commit count as the whole
// window, and a buffer that missed more is drawn anew: copying a little more
// costs less than keeping track. A commit's changes are a few ticks'
// segments and the bands of the lines where they were and are.
constexpr std::size_t kMostRects = 256;
constexpr std::size_t kMostBehind = 1024;
// Dots a band along a line: fine for what a buffer copies from the image,
// coarse for what the compositor is told (each rect costs it a pass).
constexpr int kFineBand = 8, kCoarseBand = 32;

// Every dot from a to b, both included.
QRect Span(const QPoint& a, const QPoint& b) {
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

bool Straight(const QLine& l) { return l.dx() == 0 || l.dy() == 0; }

// Whether buffers of this many bytes in all outgrow the last-level cache:
// then a buffer the compositor held meanwhile is no longer cached when it
// is drawn again. Where they fit, it is, and ordinary stores into it beat
// streaming ones.
bool OutgrowsCache(std::size_t bytes) {
    static const std::size_t cache = [] {
        const long l3 = sysconf(_SC_LEVEL3_CACHE_SIZE), l2 = sysconf(_SC_LEVEL2_CACHE_SIZE);
        return static_cast<std::size_t>(l3 > 0 ? l3 : l2 > 0 ? l2 : 8L << 20);
    }();
    return bytes > cache;
}

// n pixels of one colour from p on. The C library's 32-bit fill, several
// times a plain loop's pace (a wchar_t is 32 bits on Linux); with `stream`,
// a long run on x86-64 by streaming stores, which write whole cache lines
// past the caches without reading them first: a screen of buffers that do
// not stay cached fills in about four fifths of the time. StoresDone()
// before the buffer goes to the compositor.
void Fill(std::uint32_t* p, std::size_t n, std::uint32_t pixel, bool stream = false) {
#if defined(__x86_64__)
    constexpr std::size_t kLongRun = 256;
    if (stream && n >= kLongRun) {
        for (; reinterpret_cast<std::uintptr_t>(p) & 63; --n) *p++ = pixel;
        const __m128i four = _mm_set1_epi32(static_cast<int>(pixel));
        for (; n >= 16; n -= 16, p += 16) {
            _mm_stream_si128(reinterpret_cast<__m128i*>(p), four);
            _mm_stream_si128(reinterpret_cast<__m128i*>(p + 4), four);
            _mm_stream_si128(reinterpret_cast<__m128i*>(p + 8), four);
            _mm_stream_si128(reinterpret_cast<__m128i*>(p + 12), four);
        }
        for (; n > 0; --n) *p++ = pixel;
        return;
    }
#endif
    static_assert(sizeof(wchar_t) == sizeof(std::uint32_t), "a wchar_t is a pixel");
    wmemset(reinterpret_cast<wchar_t*>(p), static_cast<wchar_t>(pixel), n);
}

// n pixels copied, a long run on x86-64 by streaming stores: a picture's
// place in the buffer is no longer cached when it is drawn again (the
// compositor held the buffer meanwhile, and the fill around it does not
// keep it), and an ordinary copy reads each line before writing it. The
// saver at 1920 x 1080 costs 2 to 5 % less so, against an ordinary copy.
// StoresDone() before the buffer goes to the compositor.
void CopyStreamed(std::uint32_t* to, const std::uint32_t* from, std::size_t n) {
#if defined(__x86_64__)
    constexpr std::size_t kLongRun = 64;
    if (n >= kLongRun) {
        for (; reinterpret_cast<std::uintptr_t>(to) & 15; --n) *to++ = *from++;
        for (; n >= 8; n -= 8, to += 8, from += 8) {
            _mm_stream_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
            _mm_stream_si128(reinterpret_cast<__m128i*>(to + 4),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 4)));
        }
        for (; n > 0; --n) *to++ = *from++;
        return;
    }
#endif
    std::memcpy(to, from, n * 4);
}

// The streaming stores seen by every reader of the buffer.
void StoresDone() {
#if defined(__x86_64__)
    _mm_sfence();
#endif
}

// Up to 8 pixels, without the call a library copy costs.
void CopyFew(std::uint32_t* to, const std::uint32_t* from, int n) {
    switch (n) {
    case 8: to[7] = from[7]; [[fallthrough]];
    case 7: to[6] = from[6]; [[fallthrough]];
    case 6: to[5] = from[5]; [[fallthrough]];
    case 5: to[4] = from[4]; [[fallthrough]];
    case 4: to[3] = from[3]; [[fallthrough]];
    case 3: to[2] = from[2]; [[fallthrough]];
    case 2: to[1] = from[1]; [[fallthrough]];
    case 1: to[0] = from[0]; [[fallthrough]];
    default: break;
    }
}

// The region filled in the order of memory, the end of one row's part
// joined to the start of the next row's where they meet: the background
// around a picture is a few hundred runs, two of them most of the screen.
void FillRegion(std::uint32_t* pixels, int stride, const QRegion& region, std::uint32_t pixel, bool stream) {
    std::ptrdiff_t start = 0, end = 0;  // the run being gathered: [start, end)
    auto add = [&](std::ptrdiff_t from, std::ptrdiff_t to) {
        if (from != end) {
            if (end > start) Fill(pixels + start, static_cast<std::size_t>(end - start), pixel, stream);
            start = from;
        }
        end = to;
    };
    // A region's rectangles come in bands of equal rows, left to right.
    const QRegion::const_iterator last = region.end();
    for (QRegion::const_iterator band = region.begin(); band != last;) {
        QRegion::const_iterator next = band;
        while (next != last && next->top() == band->top()) ++next;
        for (int y = band->top(); y <= band->bottom(); ++y)
            for (QRegion::const_iterator r = band; r != next; ++r) {
                const std::ptrdiff_t from = static_cast<std::ptrdiff_t>(y) * stride + r->left();
                add(from, from + r->width());
            }
        band = next;
    }
    if (end > start) Fill(pixels + start, static_cast<std::size_t>(end - start), pixel, stream);
}

// The dots of a line grouped by stretches of `band` dots along its longer
// axis, each group's box.
void Bands(const QLine& l, const std::vector<QPoint>& dots, int band, std::vector<QRect>& out) {
    const bool alongX = std::abs(l.dx()) >= std::abs(l.dy());
    const QRect box = Span(l.p1(), l.p2());
    const int first = alongX ? box.left() : box.top(), last = alongX ? box.right() : box.bottom();
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>((last - first) / band + 1));
    for (const QPoint& p : dots) {
        const int major = alongX ? p.x() : p.y();
        const int g = std::clamp((major - first) / band, 0, static_cast<int>(out.size() - start) - 1);
        out[start + static_cast<std::size_t>(g)] |= QRect(p, p);
    }
    out.erase(std::remove_if(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(),
                             [](const QRect& r) { return r.isNull(); }),
              out.end());
}

// The rects to copy, each once: a line's new place in one commit's changes
// is its old place in the next one's.
void Once(std::vector<QRect>& rects) {
    std::sort(rects.begin(), rects.end(), [](const QRect& a, const QRect& b) {
        return std::make_tuple(a.top(), a.left(), a.bottom(), a.right()) <
               std::make_tuple(b.top(), b.left(), b.bottom(), b.right());
    });
    rects.erase(std::unique(rects.begin(), rects.end()), rects.end());
}

}  // namespace

WaylandPainter::WaylandPainter(QWidget& window, PaintedWindow parts) : window_(window), parts_(std::move(parts)) {
    window_.installEventFilter(this);
}

WaylandPainter::~WaylandPainter() = default;

void WaylandPainter::watch() {
    QWindow* w = window_.windowHandle();
    if (w == watched_) return;
    if (watched_) watched_->removeEventFilter(this);
    watched_ = w;
    if (w) w->installEventFilter(this);
}

bool WaylandPainter::begin() {
    // A tick inside a tick (a modal loop in a handler) leaves the outer
    // one's changes to it; until Qt has painted what was handed back, the
    // toolkit's own copy is the one to go on from.
    if (active_ || repaintPending_) return false;
    watch();
    QWindow* w = window_.windowHandle();
    if (!w || !exposed() || !(qtShown_ || whole_) || !unscaled_) return false;
    if (!linesKnown_) {
        linesShown_ = parts_.lines();
        linesKnown_ = true;
    }
    // Ticks that come faster than the compositor's frames wait for them.
    const qint64 now = clock_.isValid() ? clock_.nsecsElapsed() : 0;
    if (!clock_.isValid()) clock_.start();
    paced_ = lastTick_ >= 0 && now - lastTick_ < frameNs_;
    lastTick_ = now;
    active_ = true;
    return true;
}

void WaylandPainter::changed(const QRect& r) {
    if (changedAll_ || r.isEmpty()) return;
    if (changed_.size() >= kMostRects) {
        changedAll_ = true;
        changed_.clear();
        return;
    }
    changed_.push_back(r);
}

bool WaylandPainter::imageChanged(const QRect& r, const QImage&) {
    if (!active_) return false;
    changed(r);
    pending_ = true;
    return true;
}

bool WaylandPainter::lineDrawn(const QLine& l, const QColor&, const QImage&) {
    if (!active_) return false;
    pending_ = true;
    if (changedAll_) return true;
    if (drawnBands_.size() >= kMostRects) {
        changed(Span(l.p1(), l.p2()));
        return true;
    }
    // The image holds the line already: the buffer copies its bands.
    parts_.dotsOf(l, drawnDots_);
    Bands(l, drawnDots_, kFineBand, drawnBands_);
    Bands(l, drawnDots_, kCoarseBand, drawnTold_);
    return true;
}

WaylandPainter::Picture& WaylandPainter::picture(QWidget* w) {
    for (Picture& p : pictures_)
        if (p.widget == w) return p;
    std::erase_if(pictures_, [](const Picture& p) { return !p.widget; });
    pictures_.push_back(Picture{w, w->geometry(), nullptr});
    return pictures_.back();
}

bool WaylandPainter::pictureChanged(QWidget* w, const QRect& r, const QImage& image) {
    if (!active_) return false;
    Picture& p = picture(w);
    p.image = &image;
    changed(r.translated(p.shown.topLeft()).intersected(p.shown));
    pending_ = true;
    return true;
}

bool WaylandPainter::pictureMoved(QWidget* w, const QRect& to, const QImage& image) {
    if (!active_) return false;
    Picture& p = picture(w);
    p.image = &image;
    if (p.shown != to) {
        changed(p.shown);
        changed(to);
        p.shown = to;
    }
    pending_ = true;
    return true;
}

bool WaylandPainter::backgroundChanged(const QColor&) {
    if (!active_) return false;
    // The colour itself is the window's own: composing asks for it.
    changedAll_ = true;
    changed_.clear();
    pending_ = true;
    return true;
}

bool WaylandPainter::captionChanged(const std::string& caption) {
    if (!active_) return false;
    caption_ = caption;
    pending_ = true;
    return true;
}

void WaylandPainter::end() {
    if (!active_) return;
    active_ = false;
    if (parts_.lines() != linesShown_) pending_ = true;
    // Waiting for a frame: the compositor's call for it commits.
    if (pending_ && !(surface_ && surface_->waitingForFrame())) commitFrame();
}

const std::vector<QPoint>& WaylandPainter::dots(std::size_t index, const QLine& l) {
    // Two places a line: where it is now and where the screen had it.
    if (dots_.size() <= index) dots_.resize(index + 1), shownDots_.resize(index + 1);
    if (dots_[index].at == l && !dots_[index].dots.empty()) return dots_[index].dots;
    if (shownDots_[index].at == l && !shownDots_[index].dots.empty()) {
        std::swap(dots_[index], shownDots_[index]);
        return dots_[index].dots;
    }
    std::swap(dots_[index], shownDots_[index]);
    PlacedDots& d = dots_[index];
    d.at = l;
    d.dots.clear();
    if (Straight(l)) {
        const QRect run = Span(l.p1(), l.p2());
        for (int y = run.top(); y <= run.bottom(); ++y)
            for (int x = run.left(); x <= run.right(); ++x) d.dots.emplace_back(x, y);
        return d.dots;
    }
    // A slanted line: the dots the toolkit's repaint sets for it.
    parts_.dotsOf(l, d.dots);
    return d.dots;
}

// The pixels a line covers, as a few rectangles along it rather than its
// whole bounding box.
void WaylandPainter::bands(std::size_t index, const QLine& l, std::vector<QRect>& out) {
    // A slanted line that runs off the window is drawn from other dots than
    // its own (the repaint clips it): all of its box.
    if (Straight(l) || !window_.rect().contains(Span(l.p1(), l.p2()))) {
        out.push_back(Span(l.p1(), l.p2()));
        return;
    }
    Bands(l, dots(index, l), kFineBand, out);
}

void WaylandPainter::commitFrame() {
    if (!pending_ || active_ || repaintPending_) return;
    QWindow* w = window_.windowHandle();
    if (!w || !exposed() || !(qtShown_ || whole_)) return;
    if (!surface_) {
        auto frameDone = [this] {
            // From the connection's dispatch: the commit waits for the event
            // loop.
            QMetaObject::invokeMethod(this, &WaylandPainter::commitFrame, Qt::QueuedConnection);
        };
        surface_ = own_ ? WaylandSurface::On(own_->display(), own_->surface(), frameDone)
                        : WaylandSurface::Of(w, frameDone);
        if (!surface_) {
            // No surface to draw on: Qt paints, as it would without this.
            stopWhole();
            handBack();
            return;
        }
    }
    if (surface_->waitingForFrame()) return;
    // Qt's own buffer goes while the frame is drawn here (the compositor let
    // it go at the first commit of one's own); Qt makes a new one when it
    // next paints, and then repaints all of the window.
    if (commitsSinceQt_ == 1 && !whole_ && window_.backingStore()) {
        QBackingStore* store = window_.backingStore();
        store->resize(QSize(1, 1));
        store->beginPaint(QRegion());
        store->endPaint();
    }
    const QSize size = window_.size();
    WaylandSurface::Buffer* b = surface_->take(size);
    // Every buffer still held: the next tick or frame tries again.
    if (!b) return;

    // What changed on the screen since the last commit: the ticks' changes
    // and the lines where the screen had them and where they are now. That
    // is the damage; the buffer also catches up with what it missed.
    std::vector<QRect> damage = std::move(changed_);
    changed_.clear();
    const bool changedAll = changedAll_;
    // The compositor is told of a few rects (each redrawn area costs it a
    // pass): the ticks' changes together, each moved line's old and new
    // places together; the buffer catches up on the finer ones.
    std::vector<QRect> told = std::move(drawnTold_);
    drawnTold_.clear();
    if (!damage.empty()) {
        QRect box;
        for (const QRect& r : damage) box |= r;
        told.push_back(box);
    }
    damage.insert(damage.end(), drawnBands_.begin(), drawnBands_.end());
    drawnBands_.clear();
    const std::vector<ShownLine> now = parts_.lines();
    for (std::size_t i = 0; i < std::max(now.size(), linesShown_.size()); ++i) {
        if (i < now.size() && i < linesShown_.size() && now[i] == linesShown_[i]) continue;
        const std::size_t first = damage.size();
        if (i < linesShown_.size()) bands(i, linesShown_[i].ends, damage);
        if (i < now.size()) bands(i, now[i].ends, damage);
        QRect box;
        for (std::size_t k = first; k < damage.size(); ++k) box |= damage[k];
        told.push_back(box);
    }
    const QRect bounds = QRect(QPoint(0, 0), size);
    for (std::vector<QRect>* list : {&damage, &told}) {
        for (QRect& r : *list) r = r.intersected(bounds);
        std::erase_if(*list, [](const QRect& r) { return r.isEmpty(); });
    }

    const bool composeAll = changedAll || b->allBehind || b->behind.size() + damage.size() > kMostBehind;
    std::vector<QRect> stale;
    if (!composeAll) {
        stale = std::move(b->behind);
        stale.insert(stale.end(), damage.begin(), damage.end());
        Once(stale);
    }
    compose(std::move(stale), composeAll, size, now, b->pixels);
    b->behind.clear();
    b->allBehind = false;
    for (const auto& other : surface_->buffers()) {
        if (other.get() == b || other->allBehind) continue;
        if (changedAll || other->behind.size() + damage.size() > kMostBehind) {
            other->allBehind = true;
            other->behind.clear();
        } else {
            other->behind.insert(other->behind.end(), damage.begin(), damage.end());
        }
    }
    // The title once a frame, with the newest caption.
    if (caption_ && *caption_ != captionSent_) {
        captionSent_ = *caption_;
        window_.setWindowTitle(QString::fromStdString(captionSent_));
    }
    surface_->commit(*b, told, changedAll, paced_);
    ++commitsSinceQt_;
    qtPaints_ = false;
    linesShown_ = now;
    changedAll_ = false;
    pending_ = false;
    drawnSinceQt_ = true;
}

void WaylandPainter::compose(std::vector<QRect> stale, bool all, const QSize& size, const std::vector<ShownLine>& lines,
                             std::uint32_t* pixels) {
    const QRect bounds(QPoint(0, 0), size);
    if (all) stale.assign(1, bounds);
    const QImage* image = parts_.image();
    const std::uint32_t fill = parts_.background().rgb() | 0xFF000000u;
    const int stride = size.width();

    // The window's children in stacking order: pictures copied from their
    // images where the frame has them, other controls painted as they paint
    // themselves, all of one wherever the frame changed under it.
    struct Child {
        QWidget* widget;
        QRect rect;
        const Picture* picture;
        bool redrawn;
    };
    std::vector<Child> children;
    QRegion opaque;
    for (QObject* o : window_.children()) {
        auto* child = qobject_cast<QWidget*>(o);
        if (!child || child->isWindow() || !child->isVisible()) continue;
        const Picture* pic = nullptr;
        for (const Picture& p : pictures_)
            if (p.widget == child && p.image) pic = &p;
        Child c{child, pic ? pic->shown : child->geometry(), pic, false};
        if (pic) opaque += c.rect;
        children.push_back(c);
    }
    for (Child& c : children) {
        if (c.picture) continue;
        for (const QRect& r : stale)
            if (r.intersects(c.rect)) c.redrawn = true;
        if (c.redrawn) stale.push_back(c.rect);
    }
    for (QRect& r : stale) r = r.intersected(bounds);

    // The base: the window's image, or its background, under the pictures'
    // places left out (they cover it).
    if (!image) {
        QRegion region;
        for (const QRect& r : stale) region += r;
        std::size_t bytes = 0;
        if (surface_)
            for (const auto& b : surface_->buffers()) bytes += std::size_t(b->size.width()) * b->size.height() * 4;
        FillRegion(pixels, stride, region - opaque, fill, OutgrowsCache(bytes));
    } else {
        const uchar* const bits = image->constBits();
        const qsizetype bytesPerLine = image->bytesPerLine();
        const int imageWidth = image->width(), imageHeight = image->height();
        auto copy = [&](const QRect& r) {
            for (int y = r.top(); y <= r.bottom(); ++y) {
                std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
                const int w = y < imageHeight ? std::min(r.right(), imageWidth - 1) - r.left() + 1 : 0;
                if (w > 0) {
                    const auto* from = reinterpret_cast<const std::uint32_t*>(bits + y * bytesPerLine) + r.left();
                    // The lines' thin rects: a call of memcpy a row costs
                    // more than the few dots it copies.
                    if (w > 8)
                        std::memcpy(row + r.left(), from, static_cast<std::size_t>(w) * 4);
                    else
                        CopyFew(row + r.left(), from, w);
                }
                // Past the image's edge (it grows with the window): white.
                if (w < r.width()) Fill(row + r.left() + std::max(w, 0), static_cast<std::size_t>(r.width() - std::max(w, 0)), 0xFFFFFFFFu);
            }
        };
        for (const QRect& r : stale) {
            if (r.isEmpty()) continue;
            if (opaque.isEmpty() || !opaque.intersects(r)) {
                copy(r);
                continue;
            }
            for (const QRect& part : QRegion(r) - opaque) copy(part);
        }
    }

    // The lines, over the image and under the controls: every dot of each,
    // in order. Where the buffer is up to date they are there already;
    // under a control that is not drawn again they stay out.
    std::vector<QRect> hidden;
    for (const QRect& r : opaque) hidden.push_back(r);
    for (const Child& c : children)
        if (!c.picture && !c.redrawn) hidden.push_back(c.rect);
    std::vector<QRect> across;  // the hidden rects a line's box meets
    std::optional<QImage> target;
    std::optional<QPainter> painter;
    auto paintOn = [&]() -> QPainter& {
        if (!painter) {
            target.emplace(reinterpret_cast<uchar*>(pixels), size.width(), size.height(), stride * 4,
                           QImage::Format_RGB32);
            painter.emplace(&*target);
        }
        return *painter;
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::uint32_t pixel = lines[i].color.rgb() | 0xFF000000u;
        const QRect span = Span(lines[i].ends.p1(), lines[i].ends.p2());
        across.clear();
        for (const QRect& r : hidden)
            if (r.intersects(span)) across.push_back(r);
        const bool inside = bounds.contains(span);
        if (!inside && !Straight(lines[i].ends)) {
            // Off the window: drawn as the repaint draws it, clipped there.
            QPainter& p = paintOn();
            QRegion clip(bounds);
            for (const QRect& r : across) clip -= r;
            p.setClipRegion(clip);
            p.setPen(QPen(lines[i].color, 0));
            p.drawLine(QPointF(lines[i].ends.p1()), QPointF(lines[i].ends.p2()));
            p.setClipping(false);
            continue;
        }
        for (const QPoint& d : dots(i, lines[i].ends)) {
            if (!inside && !bounds.contains(d)) continue;
            if (!across.empty() && std::any_of(across.begin(), across.end(), [&](const QRect& r) { return r.contains(d); }))
                continue;
            pixels[static_cast<std::ptrdiff_t>(d.y()) * stride + d.x()] = pixel;
        }
    }

    // The children.
    for (const Child& c : children) {
        if (c.picture) {
            const QImage& from = *c.picture->image;
            for (const QRect& r : stale) {
                const QRect part = r.intersected(c.rect).intersected(QRect(c.rect.topLeft(), from.size()));
                if (part.isEmpty()) continue;
                for (int y = part.top(); y <= part.bottom(); ++y)
                    CopyStreamed(pixels + static_cast<std::ptrdiff_t>(y) * stride + part.left(),
                                 reinterpret_cast<const std::uint32_t*>(from.constScanLine(y - c.rect.top())) +
                                     (part.left() - c.rect.left()),
                                 static_cast<std::size_t>(part.width()));
            }
        } else if (c.redrawn) {
            c.widget->render(&paintOn(), c.rect.topLeft(), QRegion(), QWidget::DrawChildren);
        }
    }
    StoresDone();
}

bool WaylandPainter::paintWhole() {
    whole_ = true;
    // Qt then neither paints the window nor fills a buffer of its size.
    window_.setUpdatesEnabled(false);
    // Nor shows it: a window of the program's own connection stands in for
    // it, where one can be made.
    if (WaylandConnection::Get()) {
        ownWanted_ = true;
        window_.setAttribute(Qt::WA_DontShowOnScreen);
    }
    return true;
}

bool WaylandPainter::exposed() const {
    if (ownWanted_) return own_ && own_->configured();
    return window_.windowHandle() && window_.windowHandle()->isExposed();
}

// Shown: the window of one's own at a screen of one dot a pixel, Qt's
// window at any other.
void WaylandPainter::showOwn() {
    if (!ownWanted_ || own_) return;
    readScreen();
    if (unscaled_)
        own_ = WaylandToplevel::For(window_.windowHandle(), [this] {
            // The compositor's configure: drawn whole at its next frame.
            handBack();
        });
    if (!own_) showByQt();
}

// From here on Qt shows the window and paints it, as any other.
void WaylandPainter::showByQt() {
    if (!ownWanted_) return;
    ownWanted_ = false;
    surface_.reset();
    own_.reset();
    stopWhole();
    window_.setAttribute(Qt::WA_DontShowOnScreen, false);
    if (window_.isVisible()) {
        window_.hide();
        window_.show();
    }
}

void WaylandPainter::stopWhole() {
    if (!whole_) return;
    whole_ = false;
    window_.setUpdatesEnabled(true);
}

// A window drawn whole: all of it again in the next frame of one's own,
// after the handler at work (it may change more first).
void WaylandPainter::drawWholeLater() {
    readScreen();
    if (!unscaled_) {
        // At a scale Qt paints it, as every other window.
        if (ownWanted_) return showByQt();
        stopWhole();
        window_.update();
        return;
    }
    changedAll_ = true;
    changed_.clear();
    pending_ = true;
    QMetaObject::invokeMethod(this, &WaylandPainter::commitFrame, Qt::QueuedConnection);
}

void WaylandPainter::handBack() {
    for (Picture& p : pictures_)
        if (p.widget && p.widget->geometry() != p.shown) p.widget->setGeometry(p.shown);
    // The pictures are the toolkit's again: it may move them before the
    // next tick, which starts from where it puts them.
    if (!active_) pictures_.clear();
    if (caption_ && *caption_ != captionSent_) {
        captionSent_ = *caption_;
        window_.setWindowTitle(QString::fromStdString(captionSent_));
    }
    if (whole_) {
        drawWholeLater();
        return;
    }
    if (drawnSinceQt_ || pending_) {
        window_.update();
        repaintPending_ = true;
    }
    pending_ = false;
    changed_.clear();
    drawnBands_.clear();
    drawnTold_.clear();
    changedAll_ = false;
    if (surface_) {
        // Behind all over: they would be drawn anew, and meanwhile Qt needs
        // a buffer of its own.
        surface_->dropIdle();
        for (const auto& b : surface_->buffers()) {
            b->allBehind = true;
            b->behind.clear();
        }
    }
}

void WaylandPainter::sync() { handBack(); }

// Qt paints the window: everything as it is now, so the screen is Qt's and
// buffers of one's own are behind wherever Qt drew differently.
void WaylandPainter::qtPainted() {
    repaintPending_ = false;
    drawnSinceQt_ = false;
    commitsSinceQt_ = 0;
    qtShown_ = true;
    readScreen();
    linesShown_ = parts_.lines();
    linesKnown_ = true;
    if (surface_)
        for (const auto& b : surface_->buffers()) {
            b->allBehind = true;
            b->behind.clear();
        }
}

// A new screen or scale comes with a paint of Qt's (or, for a window drawn
// whole, with its exposure): the ticks read them from here.
void WaylandPainter::readScreen() {
    unscaled_ = window_.devicePixelRatioF() == 1.0;
    const QScreen* screen = window_.windowHandle() ? window_.windowHandle()->screen() : nullptr;
    const double hz = screen && screen->refreshRate() > 1 ? screen->refreshRate() : 60;
    frameNs_ = static_cast<qint64>(1e9 / hz);
}

void WaylandPainter::dropSurface() {
    surface_.reset();
    qtShown_ = false;
}

bool WaylandPainter::eventFilter(QObject* watched, QEvent* e) {
    if (watched == watched_) {
        switch (e->type()) {
        case QEvent::Expose:
            if (!watched_->isExposed()) {
                // Hidden, or the compositor stopped asking for frames: the
                // surface may go; Qt shows the window again by itself.
                dropSurface();
            } else {
                // Qt answers from its own copy of the window (a window drawn
                // whole is drawn here again).
                qtPaints_ = true;
                handBack();
            }
            break;
        case QEvent::Hide:
            dropSurface();
            break;
        case QEvent::PlatformSurface:
            if (static_cast<QPlatformSurfaceEvent*>(e)->surfaceEventType() ==
                QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
                dropSurface();
            break;
        default:
            break;
        }
    } else if (watched == &window_ && whole_) {
        switch (e->type()) {
        case QEvent::Show:
        case QEvent::WinIdChange:
            watch();
            if (e->type() == QEvent::Show) showOwn();
            break;
        case QEvent::Resize:
            handBack();
            break;
        case QEvent::WindowTitleChange:
            if (own_) own_->setTitle(window_.windowTitle());
            break;
        case QEvent::Hide:
            dropSurface();
            own_.reset();
            break;
        default:
            break;
        }
    } else if (watched == &window_) {
        switch (e->type()) {
        case QEvent::UpdateRequest:
        case QEvent::Resize:
            // Qt is about to paint a part of the window from its own copy.
            qtPaints_ = true;
            if (drawnSinceQt_ || pending_) handBack();
            break;
        case QEvent::Paint:
            // Qt's own paint, not a grab of the window into an image.
            if (qtPaints_) qtPainted();
            break;
        case QEvent::Hide:
            dropSurface();
            break;
        default:
            break;
        }
    }
    return false;
}

}  // namespace pendara::native
