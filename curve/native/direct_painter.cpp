#include "curve/native/direct_painter.h"

#include <QEvent>
#include <QScreen>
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

}  // namespace

DirectPainter::DirectPainter(QWidget& window, std::function<std::vector<ShownLine>()> lines,
                             std::function<void(const QLine&, std::vector<QPoint>&)> dotsOf,
                             std::function<QColor()> background)
    : window_(window), lines_(std::move(lines)), dotsOf_(std::move(dotsOf)), backgroundOf_(std::move(background)) {
    window_.installEventFilter(this);
    titleTimer_.setSingleShot(true);
    titleTimer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&titleTimer_, &QTimer::timeout, this, &DirectPainter::sendTitle);
}

DirectPainter::~DirectPainter() { dropStored(); }

void DirectPainter::dropStored() {
    if (storedOn_ && storedOn_->connected())
        for (const Stored& st : stored_) storedOn_->free(st.pixmap);
    stored_.clear();
    storedOn_.reset();
}

bool DirectPainter::begin() {
    // A tick inside a tick (a modal loop in a handler) leaves the outer
    // one's changes to it.
    if (target_) return false;
    // Until the toolkit has painted what sync() handed back, the screen is
    // not what the window's images say.
    QWindow* const window = window_.windowHandle();
    if (repaintPending_ || !window || !window->handle() || !window->isExposed() || window->devicePixelRatio() != 1.0)
        return false;
    // The target is asked of the platform (a lookup of its own, and of the
    // window's format) once for each platform window the widget gets.
    if (!shownTarget_ || shownOn_ != window->handle() || shownTarget_->id() != window->winId()) {
        shownTarget_ = X11Window::Of(&window_);
        shownOn_ = shownTarget_ ? window->handle() : nullptr;
        // Pixmaps belong to a screen: a new window may be on another.
        dropStored();
        if (!shownTarget_) return false;
    }
    target_ = shownTarget_;
    watchWindow();
    imageDirty_.clear();
    drawn_.clear();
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

bool DirectPainter::lineDrawn(const QLine& l, const QColor& c, const QImage& image) {
    if (!target_) return false;
    drawn_.push_back(ShownLine{l, c});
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

DirectPainter::Stored& DirectPainter::stored(const Picture& p) {
    std::erase_if(stored_, [this](const Stored& st) {
        if (st.widget) return false;
        target_->free(st.pixmap);
        return true;
    });
    const QSize size = p.shown.size();
    auto it = std::find_if(stored_.begin(), stored_.end(), [&](const Stored& st) { return st.widget == p.widget; });
    if (it != stored_.end() && it->size != size) {
        target_->free(it->pixmap);
        stored_.erase(it);
        it = stored_.end();
    }
    if (it != stored_.end()) return *it;
    storedOn_ = target_;
    stored_.push_back(Stored{p.widget, target_->createPixmap(size), size, false});
    return stored_.back();
}

// The pictures' changes, and the background's: a picture that moved is put
// whole at its new place from its copy on the server (made current first),
// after the places it left, or with a new background the whole window
// around the other controls, are cleared.
void DirectPainter::sendPictures(const QRegion& controls) {
    const QRect screen = window_.rect();
    QRegion uncovered, fromStore;
    std::vector<std::pair<std::uint32_t, QRect>> puts;  // pixmap, where
    for (Picture& p : pictures_) {
        if (!p.widget) continue;
        const bool moved = p.movedFrom && *p.movedFrom != p.shown;
        if (p.movedFrom || !p.dirty.isEmpty()) stale_ = screen;
        if (!moved) {
            if (!p.image || p.dirty.isEmpty()) continue;
            for (const QRect& r : p.dirty) target_->put(*p.image, r, p.shown.topLeft() + r.topLeft());
            // Its copy on the server follows.
            for (const Stored& st : stored_)
                if (st.widget == p.widget && st.current)
                    for (const QRect& r : p.dirty) target_->putInto(st.pixmap, *p.image, r, r.topLeft());
            continue;
        }
        Stored& st = stored(p);
        const QRect whole(QPoint(0, 0), p.shown.size());
        if (p.image) {
            if (!st.current) {
                target_->putInto(st.pixmap, *p.image, whole, QPoint(0, 0));
                st.current = true;
            } else {
                for (const QRect& r : p.dirty) target_->putInto(st.pixmap, *p.image, r, r.topLeft());
            }
        }
        uncovered += QRegion(*p.movedFrom) - p.shown;
        if (!st.current) continue;
        fromStore += p.shown;
        puts.emplace_back(st.pixmap, p.shown);
    }
    if (background_) {
        target_->setBackground(*background_);
        uncovered = QRegion(screen);
        stale_ = screen;
    }
    // What the moved pictures cover now is theirs to draw.
    const QRegion toClear = (uncovered - (controls - fromStore)) & screen;
    if (toClear == QRegion(screen)) {
        target_->clearAll();
    } else {
        for (const QRect& r : toClear) target_->clear(r);
    }
    for (const auto& [pixmap, at] : puts) target_->copyFrom(pixmap, QRect(QPoint(0, 0), at.size()), at.topLeft());
}

// The image's changes and the lines that moved, as a repaint draws the
// image and the lines above it: what changed in the image is sent from it,
// the lines' old places are put back from it and the lines are drawn at
// their new places. Each line goes in requests of its own, so that each
// covers little of the window (a server that draws the pointer itself
// takes it down and puts it back around any drawing whose bounds meet it).
void DirectPainter::sendImage(const QRegion& controls) {
    const std::vector<ShownLine> now = lines_();
    auto movedLine = [&](std::size_t i) { return i >= linesBefore_.size() || !(linesBefore_[i] == now[i]); };
    bool moved = false;
    for (std::size_t i = 0; i < now.size(); ++i) moved = moved || movedLine(i);
    if (imageDirty_.empty() && drawn_.empty() && !moved) return;
    const QImage* image = image_;
    if (!image) {
        // Lines over a window without an image: the toolkit paints them.
        for (std::size_t i = 0; i < now.size(); ++i) {
            if (!movedLine(i)) continue;
            if (i < linesBefore_.size()) window_.update(Span(linesBefore_[i].ends.p1(), linesBefore_[i].ends.p2()));
            window_.update(Span(now[i].ends.p1(), now[i].ends.p2()));
        }
        return;
    }
    const QRect screen = window_.rect().intersected(image->rect());
    const QRect controlsBound = controls.boundingRect();
    // A rectangle of the image, around the controls.
    auto put = [&](QRect r) {
        r = r.intersected(screen);
        if (r.isEmpty()) return;
        stale_ |= r;
        if (!r.intersects(controlsBound)) {
            target_->put(*image, r, r.topLeft());
            return;
        }
        window_.update(QRegion(r) & controls);
        for (const QRect& part : QRegion(r) - controls) target_->put(*image, part, part.topLeft());
    };
    for (std::size_t i = 0; i < now.size() && i < linesBefore_.size(); ++i) {
        if (!movedLine(i)) continue;
        const QLine& was = linesBefore_[i].ends;
        if (was.dx() == 0 || was.dy() == 0) {
            put(Span(was.p1(), was.p2()));
            continue;
        }
        // Under a slanted line: the dots in the colour most of them have
        // there (the paper) as dots of that colour, which the server draws
        // far faster than it copies the rectangles they lie in; the others
        // (an outline, or text the line crosses) as the small rectangles of
        // the image around each run of them.
        const QRect span = Span(was.p1(), was.p2());
        // A line that ran off the window was drawn from other dots than
        // its own (the toolkit's repaint clips it): its whole box comes back.
        if (!screen.contains(span)) {
            put(span);
            continue;
        }
        stale_ |= span;
        const bool clear = !span.intersects(controlsBound);
        const uchar* bits = image->constBits();
        const qsizetype stride = image->bytesPerLine();
        const std::vector<QPoint>& dots = dotsAt(i, was);
        // The colours read first, in a loop of their own: the image's rows
        // are seldom in the cache between ticks, and reads that nothing
        // else waits on go out together.
        colours_.resize(dots.size());
        for (std::size_t k = 0; k < dots.size(); ++k)
            colours_[k] = reinterpret_cast<const QRgb*>(bits + dots[k].y() * stride)[dots[k].x()];
        paper_.clear();
        others_.clear();
        for (std::size_t k = 0; k < dots.size(); ++k) {
            const QPoint& d = dots[k];
            if (!clear && controlsBound.contains(d) && controls.contains(d)) {
                window_.update(QRect(d, QSize(1, 1)));
                continue;
            }
            if (colours_[k] == paperColour_)
                paper_.push_back(d);
            else
                others_.push_back(k);
        }
        target_->points(QColor::fromRgb(paperColour_), paper_);
        // A run ends at a gap of more than a few dots, and after some dots
        // at most, so that its rectangle stays small along a slanted line.
        constexpr std::size_t kGap = 4, kRun = 16;
        QRect run;
        std::size_t runStart = 0, runEnd = 0;
        for (const std::size_t k : others_) {
            if (!run.isEmpty() && (k > runEnd + kGap || k >= runStart + kRun)) {
                put(run);
                run = QRect();
            }
            if (run.isEmpty()) runStart = k;
            run |= QRect(dots[k], QSize(1, 1));
            runEnd = k;
        }
        if (!run.isEmpty()) put(run);
        // Where most dots were not of that colour, the paper is likely
        // another one: one of theirs.
        if (others_.size() > paper_.size()) {
            const QPoint& d = dots[others_[others_.size() / 2]];
            paperColour_ = reinterpret_cast<const QRgb*>(bits + d.y() * stride)[d.x()];
        }
    }
    for (const QRect& r : imageDirty_) put(r);
    sendDrawn(controls);
    for (std::size_t i = 0; i < now.size(); ++i)
        if (movedLine(i)) stale_ |= Span(now[i].ends.p1(), now[i].ends.p2()).intersected(window_.rect());
    drawLines(now, controls);
}

// The lines drawn into the image as the dots they set, in their colours:
// a long one costs the server its dots, not the rectangle around them.
void DirectPainter::sendDrawn(const QRegion& controls) {
    const QRect screen = window_.rect().intersected(image_->rect());
    const QRect controlsBound = controls.boundingRect();
    for (const ShownLine& l : drawn_) {
        const QRect span = Span(l.ends.p1(), l.ends.p2());
        dotsOf_(l.ends, drawnDots_);
        shownDots_.clear();
        const bool inside = screen.contains(span), clear = !span.intersects(controlsBound);
        for (const QPoint& d : drawnDots_) {
            if (!inside && !screen.contains(d)) continue;
            if (!clear && controls.contains(d)) {
                window_.update(QRect(d, QSize(1, 1)));
                continue;
            }
            shownDots_.push_back(d);
        }
        stale_ |= span.intersected(screen);
        target_->points(l.color, shownDots_);
    }
}

// The dots a repaint sets for the slanted line l, the i-th line control:
// found once per position.
const std::vector<QPoint>& DirectPainter::dotsAt(std::size_t i, const QLine& l) {
    if (dots_.size() <= i) dots_.resize(i + 1);
    auto& [at, dots] = dots_[i];
    if (at != l || dots.empty()) {
        at = l;
        dotsOf_(l, dots);
    }
    return dots;
}

// Every line, in order, over what was put back: level and upright lines
// as the runs of dots they are, slanted ones as the dots the toolkit's
// repaint sets for them. The controls lie above the lines.
void DirectPainter::drawLines(const std::vector<ShownLine>& lines, const QRegion& controls) {
    const QRect controlsBound = controls.boundingRect();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const QLine& l = lines[i].ends;
        const QRect span = Span(l.p1(), l.p2());
        if (l.dx() == 0 || l.dy() == 0) {
            if (!span.intersects(controlsBound)) {
                target_->fill(lines[i].color, span);
            } else {
                for (const QRect& part : QRegion(span) - controls) target_->fill(lines[i].color, part);
            }
            continue;
        }
        const std::vector<QPoint>& dots = dotsAt(i, l);
        if (!span.intersects(controlsBound)) {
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
    // The controls: they paint themselves, straight drawing leaves them be.
    QRegion controls;
    for (QObject* o : window_.children()) {
        auto* child = qobject_cast<QWidget*>(o);
        if (child && child->isVisible() && !child->isWindow()) controls += shownGeometry(child);
    }

    sendImage(controls);
    sendPictures(controls);

    if (caption_) {
        lastCaption_ = *caption_;
        captionStale_ = true;
        titlePending_ = true;
        sendTitle();
    }
    target_->flush();
    target_.reset();
}

// The newest caption as the window's title, once a frame of the screen at
// most: every title change wakes the toolkit's event thread and its event
// loop (it hears of every property of its windows), and no window manager
// shows more titles than frames. A caption that comes sooner goes with the
// first tick after the frame, or a frame after the last tick when no tick
// follows: the timer that waits for that wakes nobody while ticks come.
void DirectPainter::sendTitle() {
    if (!titlePending_) return;
    const QScreen* screen = window_.screen();
    const double hz = screen && screen->refreshRate() > 1 ? screen->refreshRate() : 60;
    const qint64 frameMs = std::max<qint64>(1, static_cast<qint64>(1000 / hz));
    const qint64 since = titleClock_.isValid() ? titleClock_.elapsed() : frameMs;
    if (target_ && since < frameMs) {
        titleTimer_.start(static_cast<int>(frameMs));
        return;
    }
    std::optional<X11Window> target = target_;
    if (!target) {
        // From the timer: the window as the last tick found it, if it is
        // still that one.
        const QWindow* window = window_.windowHandle();
        if (!shownTarget_ || !window || window->handle() != shownOn_ || shownTarget_->id() != window->winId()) return;
        target = shownTarget_;
    }
    target->setTitle(lastCaption_);
    if (!target_) target->flush();
    titlePending_ = false;
    titleClock_.start();
}

void DirectPainter::sync() {
    // The toolkit may draw into the pictures now.
    for (Stored& st : stored_) st.current = false;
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
        titlePending_ = false;
        titleTimer_.stop();
        window_.setWindowTitle(QString::fromStdString(lastCaption_));
    }
    // Qt paints none of the window: it is drawn here once the toolkit has
    // made its change.
    if (whole_) {
        stale_ = QRect();
        queueWhole();
        return;
    }
    if (stale_.isEmpty()) return;
    window_.update(stale_);
    stale_ = QRect();
    repaintPending_ = true;
}

void DirectPainter::watchWindow() {
    QWindow* const window = window_.windowHandle();
    if (watchedWindow_ == window) return;
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
    watchedWindow_ = window;
    if (window) window->installEventFilter(this);
}

bool DirectPainter::paintWhole() {
    whole_ = true;
    // Qt then neither paints the window nor fills a copy of it.
    window_.setUpdatesEnabled(false);
    return true;
}

void DirectPainter::queueWhole() {
    if (wholeQueued_) return;
    wholeQueued_ = true;
    repaintPending_ = true;
    // After the handler at work: it may move or change more first.
    QMetaObject::invokeMethod(this, &DirectPainter::drawWhole, Qt::QueuedConnection);
}

// The whole window as Qt would paint it: the server clears it to its
// background around the controls, each control is rendered on its own
// and sent. Where the window cannot be drawn on so (another visual, a
// scale), Qt paints it again from here on.
void DirectPainter::drawWhole() {
    wholeQueued_ = false;
    if (!whole_) return;
    const QWindow* window = window_.windowHandle();
    if (!window || !window->isExposed()) {
        // The next exposure draws it.
        repaintPending_ = false;
        return;
    }
    const std::optional<X11Window> target =
        window->devicePixelRatio() == 1.0 ? X11Window::Of(&window_) : std::nullopt;
    if (!target) {
        whole_ = false;
        repaintPending_ = false;
        window_.setUpdatesEnabled(true);
        window_.update();
        return;
    }
    QRegion background(window_.rect());
    std::vector<QWidget*> controls;
    for (QObject* o : window_.children()) {
        auto* child = qobject_cast<QWidget*>(o);
        if (!child || child->isWindow() || !child->isVisible()) continue;
        background -= child->geometry();
        controls.push_back(child);
    }
    target->setBackground(backgroundOf_());
    for (const QRect& r : background) target->clear(r);
    for (QWidget* child : controls) {
        QImage pixels(child->size(), QImage::Format_RGB32);
        child->render(&pixels, QPoint(), QRegion(), QWidget::DrawChildren);
        target->put(pixels, pixels.rect(), child->geometry().topLeft());
    }
    target->flush();
    repaintPending_ = false;
}

bool DirectPainter::eventFilter(QObject* watched, QEvent* e) {
    if (watched == watchedWindow_ && e->type() == QEvent::Expose) {
        // The toolkit answers an exposure from its own copy of the window;
        // a window drawn whole is drawn here again.
        sync();
    } else if (watched == &window_ && whole_ &&
               (e->type() == QEvent::Show || e->type() == QEvent::WinIdChange || e->type() == QEvent::Resize)) {
        watchWindow();
        queueWhole();
    } else if (watched == &window_ && e->type() == QEvent::Paint) {
        // Painted now, and put on the screen right after.
        repaintPending_ = false;
    }
    return false;
}

}  // namespace pendara::native
