#include "curve/print/input_hold.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QThread>
#include <QWidget>

namespace pendara::print {
namespace {

bool OwnsWindow(const QWidget& window) {
    for (const QObject* child : window.children())
        if (child->isWidgetType() && static_cast<const QWidget*>(child)->isWindow()) return true;
    return false;
}

// At the end of a print, how long input may go on coming that was made
// during it.
constexpr int kSettleMs = 20;
constexpr int kMostSettleMs = 300;

// How far apart in time an X server puts the release and the press of one
// auto-repeat (the same moment); Qt marks the pair as a repeat only when
// it sees both at once, and under load it may not.
constexpr unsigned long kRepeatGapMs = 2;

// Eats the repeats of a key held down, until a key is pressed anew.
class RepeatHold final : public QObject {
public:
    RepeatHold() { QCoreApplication::instance()->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (type == QEvent::KeyRelease) {
            released_ = key->key();
            releasedAt_ = key->timestamp();
            return key->isAutoRepeat();
        }
        const bool repeat = key->isAutoRepeat() || (key->key() == released_ && key->timestamp() >= releasedAt_ &&
                                                     key->timestamp() - releasedAt_ <= kRepeatGapMs);
        if (repeat) return true;
        if (type == QEvent::KeyPress) deleteLater();
        return false;
    }

private:
    int released_ = 0;
    unsigned long releasedAt_ = 0;
};

}  // namespace

InputHold::InputHold() { QCoreApplication::instance()->installEventFilter(this); }

InputHold::~InputHold() { QCoreApplication::instance()->removeEventFilter(this); }

bool InputHold::eventFilter(QObject* target, QEvent* event) {
    if (Holds(target, event)) {
        ++held_;
        return true;
    }
    return false;
}

bool InputHold::Holds(QObject* target, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    case QEvent::Close:
        // Qt destroys a window's owned windows with it: one being loaded
        // to open over it would be gone under its form.
        if (target->isWidgetType() && OwnsWindow(*static_cast<QWidget*>(target))) {
            event->ignore();
            return true;
        }
        return false;
    default:
        return false;
    }
}

void DropInputSoFar() {
    {
        InputHold hold;
        // Qt's events, then what the window system had for it until now,
        // then Qt's events again: all of it goes to the hold. What the
        // window system's reader had not yet handed on comes a moment
        // later: the hold stays while input still comes, for a while.
        QGuiApplication::sync();
        QElapsedTimer since;
        since.start();
        for (int seen = -1; seen != hold.Held() && since.elapsed() < kMostSettleMs;) {
            seen = hold.Held();
            QCoreApplication::processEvents(QEventLoop::AllEvents, kSettleMs);
            QThread::msleep(kSettleMs);
            QCoreApplication::processEvents(QEventLoop::AllEvents, kSettleMs);
        }
    }
    static QPointer<RepeatHold> repeats;
    if (!repeats) repeats = new RepeatHold;
}

}  // namespace pendara::print
