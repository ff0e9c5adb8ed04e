/*
 * Puts changes to a window on the screen straight through its X11 window, and lets the toolkit
 * catch up later. begin() opens a frame, the calls for changed images, pictures, background and
 * caption only record what is to be done, and end() sends it all and closes the frame. What went
 * past the toolkit gathers in stale_ over any number of frames until sync() hands it back as a
 * repaint, and begin() refuses new frames until that paint event comes.
 */
#include "curve/direct_painter.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstring>

namespace pendara::tk {

DirectPainter::DirectPainter(QWidget& window, std::function<void(QPainter&)> drawLines)
    : window_(window), drawLines_(std::move(drawLines)) {
    window_.installEventFilter(this);
}

bool DirectPainter::begin() {
    target_.reset();
    // Until the toolkit has painted what sync() handed back, the screen is
    // not what the window's images say.
    if (repaintPending_ || window_.devicePixelRatioF() != 1.0) return false;
    target_ = X11Window::Of(&window_);
    if (!target_) return false;
    // The native window is watched apart from the widget because the expose event arrives there;
    // it is compared on each frame in case the widget has got another one.
    if (watchedWindow_ != window_.windowHandle()) {
        watchedWindow_ = window_.windowHandle();
        watchedWindow_->installEventFilter(this);
    }
    // Only the records of one frame are dropped here. stale_ and each picture's shown place
    // outlive it, as sync() still needs them.
    imageDirty_ = QRegion();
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
    imageDirty_ += r;
    // Only the address is kept, so the image must live until end() has read it.
    image_ = &image;
    return true;
}

DirectPainter::Picture& DirectPainter::picture(QWidget* w) {
    for (Picture& p : pictures_)
        if (p.widget == w) return p;
    // Entries whose widget is gone are dropped before one is added. The reference returned holds
    // only until the next call, which may move the vector's elements.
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
    // Only the first move of a frame sets the origin, since the screen still has the picture
    // there: moves from x 0 to 10 and then to 20 become one copy from 0 to 20.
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
            // A picture 40 wide moved 10 to the right leaves a strip 10 wide at its old left edge,
            // which end() clears.
            uncovered += QRegion(from) - p.shown;
        } else if (image && !p.dirty.isEmpty()) {
            for (const QRect& r : p.dirty) target_->put(*image, r, p.shown.topLeft() + r.topLeft());
        }
        if (p.movedFrom || !p.dirty.isEmpty()) stale_ += screen;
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

    const QRegion image = imageDirty_.intersected(screen);
    if (!image.isEmpty() && image_) {
        const QRegion straight = image - controls;
        const QRegion overControls = image & controls;
        if (!overControls.isEmpty()) window_.update(overControls);
        // The lines are drawn on a copy, so the caller's image stays without them. Copying the
        // changed rows again also wipes the lines drawn there before.
        if (composed_.size() != image_->size()) composed_ = image_->copy();
        for (const QRect& r : straight)
            for (int y = r.top(); y <= r.bottom(); ++y)
                std::memcpy(composed_.scanLine(y) + std::size_t(r.x()) * 4, image_->constScanLine(y) + std::size_t(r.x()) * 4,
                            std::size_t(r.width()) * 4);
        QPainter p(&composed_);
        p.setClipRegion(straight);
        drawLines_(p);
        p.end();
        for (const QRect& r : straight) target_->put(composed_, r, r.topLeft());
        stale_ += straight;
    }

    QRegion uncovered;
    sendPictures(uncovered);
    if (background_) {
        target_->setBackground(*background_);
        uncovered = QRegion(screen);
        stale_ += screen;
    }
    for (const QRect& r : uncovered - controls) target_->clear(r);

    if (caption_) {
        target_->setTitle(*caption_);
        lastCaption_ = *caption_;
        captionStale_ = true;
    }
    target_->flush();
    target_.reset();
    screenCurrent_ = true;
}

void DirectPainter::sync() {
    screenCurrent_ = false;
    for (Picture& p : pictures_)
        if (p.widget && p.widget->geometry() != p.shown) p.widget->setGeometry(p.shown);
    if (captionStale_) {
        captionStale_ = false;
        window_.setWindowTitle(QString::fromStdString(lastCaption_));
    }
    // With nothing stale no repaint is asked for, so repaintPending_ must stay unset or begin()
    // could go on refusing.
    if (stale_.isEmpty()) return;
    window_.update(stale_);
    stale_ = QRegion();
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
    // The event is never swallowed: the toolkit still handles it, after sync() in the case of an
    // exposure.
    return false;
}

}  // namespace pendara::tk
