#include "curve/native/direct_painter.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdlib>

namespace pendara::native {

namespace {

// Every dot from a to b, both included (QRect::normalized() would leave
// out the ends of a rectangle given backwards).
QRect Span(const QPoint& a, const QPoint& b) {
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

// The pixels a one-dot line can touch, as a few thin rectangles along it
// rather than its whole bounding box: a slanted line of a hundred dots
// covers a quarter of the pixels that way, in four requests.
void AddBands(const QLine& l, std::vector<QRect>& out) {
    constexpr int kBand = 32;
    const int dx = l.dx(), dy = l.dy();
    const int length = std::max(std::abs(dx), std::abs(dy));
    // A level or upright line is a thin rectangle already.
    if (length <= 2 * kBand || dx == 0 || dy == 0) {
        out.push_back(Span(l.p1(), l.p2()).adjusted(-1, -1, 1, 1));
        return;
    }
    const bool alongX = std::abs(dx) >= std::abs(dy);
    for (int t0 = 0; t0 < length; t0 += kBand) {
        const int t1 = std::min(length, t0 + kBand);
        const QPoint a = l.p1() + QPoint(dx * t0 / length, dy * t0 / length);
        const QPoint b = l.p1() + QPoint(dx * t1 / length, dy * t1 / length);
        QRect r = Span(a, b);
        r = alongX ? r.adjusted(-1, -2, 1, 2) : r.adjusted(-2, -1, 2, 1);
        out.push_back(r);
    }
}

}  // namespace

DirectPainter::DirectPainter(QWidget& window, std::function<std::vector<ShownLine>()> lines,
                             std::function<std::vector<QPoint>(const QLine&)> dotsOf)
    : window_(window), lines_(std::move(lines)), dotsOf_(std::move(dotsOf)) {
    window_.installEventFilter(this);
}

DirectPainter::~DirectPainter() {
    // The pixmap goes with the window. The window is hidden by now (a
    // closed form is hidden before it is deleted), so no target of it is at
    // hand: the pixmap is freed on its connection, where that is still open.
    X11Window::FreePixmap(pixmapConnection_, pixmap_);
}

bool DirectPainter::begin() {
    // A tick inside a tick (a modal loop in a handler) leaves the outer
    // one's changes to it.
    if (target_) return false;
    // Until the toolkit has painted what sync() handed back, the screen is
    // not what the window's images say.
    if (repaintPending_ || window_.devicePixelRatioF() != 1.0) return false;
    target_ = X11Window::Of(&window_);
    if (!target_) return false;
    if (watchedWindow_ != window_.windowHandle()) {
        watchedWindow_ = window_.windowHandle();
        watchedWindow_->installEventFilter(this);
    }
    imageDirty_.clear();
    linesBefore_ = lines_();
    image_ = nullptr;
    background_.reset();
    caption_.reset();
    for (Picture& p : pictures_) {
        p.movedFrom.reset();
        p.dirty = QRegion();
    }
    return true;
}

bool DirectPainter::imageChanged(const QRect& r, const QImage& image) {
    if (!target_) return false;
    imageDirty_.push_back(r);
    image_ = &image;
    return true;
}

DirectPainter::Picture& DirectPainter::picture(QWidget* w) {
    for (Picture& p : pictures_)
        if (p.widget == w) return p;
    std::erase_if(pictures_, [](const Picture& p) { return !p.widget; });
    pictures_.push_back(Picture{w, w->geometry(), std::nullopt, QRegion(), nullptr});
    return pictures_.back();
}

bool DirectPainter::pictureChanged(QWidget* w, const QRect& r, const QImage& image) {
    if (!target_) return false;
    Picture& p = picture(w);
    p.dirty += r;
    p.image = &image;
    return true;
}

bool DirectPainter::pictureMoved(QWidget* w, const QRect& to, const QImage& image) {
    if (!target_) return false;
    Picture& p = picture(w);
    p.image = &image;
    if (!p.movedFrom) p.movedFrom = p.shown;
    p.shown = to;
    return true;
}

bool DirectPainter::backgroundChanged(const QColor& c) {
    if (!target_) return false;
    background_ = c;
    return true;
}

bool DirectPainter::captionChanged(const std::string& caption) {
    if (!target_) return false;
    caption_ = caption;
    return true;
}

QRect DirectPainter::shownGeometry(const QWidget* w) const {
    for (const Picture& p : pictures_)
        if (p.widget == w) return p.shown;
    return w->geometry();
}

void DirectPainter::sendPictures(QRegion& uncovered) {
    const QRect screen = window_.rect();
    for (Picture& p : pictures_) {
        if (!p.widget) continue;
        const QImage* image = p.image;
        if (p.movedFrom && *p.movedFrom != p.shown) {
            // The picture's pixels are on the screen already: the server
            // shifts them, and only what changed or was off the window
            // travels.
            const QRect from = *p.movedFrom;
            QRegion toSend = p.dirty;
            if (screenCurrent_ && screen.contains(from)) {
                target_->copy(from, p.shown.topLeft());
            } else {
                toSend = QRect(QPoint(0, 0), p.shown.size());
            }
            if (image)
                for (const QRect& r : toSend) target_->put(*image, r, p.shown.topLeft() + r.topLeft());
            uncovered += QRegion(from) - p.shown;
        } else if (image && !p.dirty.isEmpty()) {
            for (const QRect& r : p.dirty) target_->put(*image, r, p.shown.topLeft() + r.topLeft());
        }
        if (p.movedFrom || !p.dirty.isEmpty()) stale_ = screen;
    }
}

// The image's changes and the lines that moved: the image mirrored in a
// pixmap of the server's gets the tick's changes, the window gets back from
// it what lay under the lines and the segment, and the lines are drawn over
// it again, as a repaint draws the image and the lines above it.
void DirectPainter::sendImage(const QRegion& controls) {
    const std::vector<ShownLine> now = lines_();
    // What lay under the lines where they were comes back; where they are
    // now they are drawn over whatever is there.
    std::vector<QRect> rects = imageDirty_;
    bool moved = false;
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (i < linesBefore_.size() && linesBefore_[i] == now[i]) continue;
        moved = true;
        if (i < linesBefore_.size()) AddBands(linesBefore_[i].ends, rects);
        stale_ |= Span(now[i].ends.p1(), now[i].ends.p2()).intersected(window_.rect());
    }
    if (rects.empty() && !moved) return;
    const QImage* image = image_;
    if (!image) {
        // Lines over a window without an image: the toolkit paints them.
        for (const QRect& r : rects) window_.update(r);
        for (std::size_t i = 0; i < now.size(); ++i)
            if (i >= linesBefore_.size() || !(linesBefore_[i] == now[i]))
                window_.update(Span(now[i].ends.p1(), now[i].ends.p2()));
        return;
    }
    if (!pixmap_ || pixmapSize_ != image->size() || pixmapConnection_ != target_->connection()) {
        if (pixmap_ && pixmapConnection_ == target_->connection()) target_->freePixmap(pixmap_);
        pixmap_ = target_->createPixmap(image->size());
        pixmapConnection_ = target_->connection();
        pixmapSize_ = image->size();
        pixmapCurrent_ = false;
    }
    if (!pixmapCurrent_) {
        target_->put(*image, image->rect(), QPoint(0, 0), pixmap_);
        pixmapCurrent_ = true;
    } else {
        for (const QRect& r : imageDirty_) target_->put(*image, r.intersected(image->rect()), r.topLeft(), pixmap_);
    }
    const QRect screen = window_.rect().intersected(image->rect());
    const QRect controlsBound = controls.boundingRect();
    for (QRect r : rects) {
        r = r.intersected(screen);
        if (r.isEmpty()) continue;
        stale_ |= r;
        if (!r.intersects(controlsBound)) {
            target_->copy(r, r.topLeft(), pixmap_);
            continue;
        }
        window_.update(QRegion(r) & controls);
        for (const QRect& part : QRegion(r) - controls) target_->copy(part, part.topLeft(), pixmap_);
    }
    drawLines(now, controls);
}

// Every line, in order, over what was copied back: level and upright lines
// as the runs of dots they are, slanted ones as the dots the toolkit's
// repaint sets for them, found once per position. The controls lie above
// the lines.
void DirectPainter::drawLines(const std::vector<ShownLine>& lines, const QRegion& controls) {
    const QRect controlsBound = controls.boundingRect();
    dots_.resize(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const QLine& l = lines[i].ends;
        if (l.dx() == 0 || l.dy() == 0) {
            const QRect run = Span(l.p1(), l.p2());
            if (!run.intersects(controlsBound)) {
                target_->fill(lines[i].color, run);
            } else {
                for (const QRect& part : QRegion(run) - controls) target_->fill(lines[i].color, part);
            }
            continue;
        }
        auto& [at, dots] = dots_[i];
        if (at != l || dots.empty()) {
            at = l;
            dots = dotsOf_(l);
        }
        if (!Span(l.p1(), l.p2()).intersects(controlsBound)) {
            target_->points(lines[i].color, dots);
        } else {
            std::vector<QPoint> outside;
            for (const QPoint& d : dots)
                if (!controls.contains(d)) outside.push_back(d);
            target_->points(lines[i].color, outside);
        }
    }
}

void DirectPainter::end() {
    if (!target_) return;
    const QRect screen = window_.rect();
    // The controls: they paint themselves, straight drawing leaves them be.
    QRegion controls;
    for (QObject* o : window_.children()) {
        auto* child = qobject_cast<QWidget*>(o);
        if (child && child->isVisible() && !child->isWindow()) controls += shownGeometry(child);
    }

    sendImage(controls);

    QRegion uncovered;
    sendPictures(uncovered);
    if (background_) {
        target_->setBackground(*background_);
        uncovered = QRegion(screen);
        stale_ = screen;
    }
    for (const QRect& r : uncovered - controls) target_->clear(r);

    if (caption_) {
        if (maskOf_ != target_->id()) {
            maskOf_ = target_->id();
            eventMask_ = target_->eventMask();
        }
        target_->setTitle(*caption_, eventMask_);
        lastCaption_ = *caption_;
        captionStale_ = true;
    }
    target_->flush();
    target_.reset();
    screenCurrent_ = true;
}

void DirectPainter::sync() {
    screenCurrent_ = false;
    // Drawn into outside a tick, the image is ahead of its mirror.
    pixmapCurrent_ = false;
    const bool drawn = !stale_.isEmpty();
    for (Picture& p : pictures_) {
        if (!p.widget) continue;
        if (p.widget->geometry() != p.shown) p.widget->setGeometry(p.shown);
        // The toolkit's copy of the picture is out of date as well.
        if (drawn) p.widget->update();
    }
    // The pictures are the toolkit's again: it may move or resize them
    // before the next tick, which starts from where it puts them.
    if (!target_) pictures_.clear();
    if (captionStale_) {
        captionStale_ = false;
        window_.setWindowTitle(QString::fromStdString(lastCaption_));
    }
    if (stale_.isEmpty()) return;
    window_.update(stale_);
    stale_ = QRect();
    repaintPending_ = true;
}

bool DirectPainter::eventFilter(QObject* watched, QEvent* e) {
    if (watched == watchedWindow_ && e->type() == QEvent::Expose) {
        // The toolkit answers an exposure from its own copy of the window.
        sync();
    } else if (watched == &window_ && e->type() == QEvent::Paint) {
        // Painted now, and put on the screen right after.
        repaintPending_ = false;
        screenCurrent_ = true;
    }
    return false;
}

}  // namespace pendara::native
