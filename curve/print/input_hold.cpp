#include "curve/print/input_hold.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace pendara::print {
namespace {

bool OwnsWindow(const QWidget& window) {
    for (const QObject* child : window.children())
        if (child->isWidgetType() && static_cast<const QWidget*>(child)->isWindow()) return true;
    return false;
}

// Eats the repeats of a key held down, until a key is let go or another
// one pressed.
class RepeatHold final : public QObject {
public:
    RepeatHold() { QCoreApplication::instance()->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) return false;
        if (static_cast<QKeyEvent*>(event)->isAutoRepeat()) return true;
        if (type != QEvent::ShortcutOverride) deleteLater();
        return false;
    }
};

}  // namespace

InputHold::InputHold() { QCoreApplication::instance()->installEventFilter(this); }

InputHold::~InputHold() { QCoreApplication::instance()->removeEventFilter(this); }

bool InputHold::eventFilter(QObject* target, QEvent* event) {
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
        // then Qt's events again: all of it goes to the hold.
        QGuiApplication::sync();
    }
    static QPointer<RepeatHold> repeats;
    if (!repeats) repeats = new RepeatHold;
}

}  // namespace pendara::print
