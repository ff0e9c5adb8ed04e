#include "curve/toolkit/foreign_destroy.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <set>
#include <xcb/xcb.h>

#include "curve/toolkit/app.h"
#include "curve/toolkit/form.h"
#include "curve/toolkit/form_widget.h"
#include "curve/toolkit/lifelong.h"

namespace pendara::toolkit {
namespace {

class ForeignDestroyFilter final : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & ~0x80) {
        case 0:
            // Qt goes on using the window it still believes in (unmapping,
            // destroying, painting it); the server's refusals are expected.
            return gone_.count(reinterpret_cast<const xcb_generic_error_t*>(event)->resource_id) > 0;
        case XCB_DESTROY_NOTIFY:
            destroyed(reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window);
            return false;
        default:
            return false;
        }
    }

private:
    void destroyed(xcb_window_t window) {
        for (Form* form : App::ShownForms()) {
            QWidget* w = form->Widget();
            if (!w || w->internalWinId() != window) continue;
            gone_.insert(window);
            // A window shown inside another program's window goes with it:
            // that program, or the display, has gone, and so has the only
            // place there was to draw.
            if (w->windowHandle() && w->windowHandle()->parent()) {
                std::fprintf(stderr, "%s: the window it drew into is gone\n", App::ProgramName());
                QMetaObject::invokeMethod(qApp, [] { App::Dispatch([] { App::End(1); }); }, Qt::QueuedConnection);
                return;
            }
            // After the event, not inside Qt's dispatch of it: the unload
            // handler may open windows or end the program. Reached through
            // the window: a message box closed meanwhile has let go of it,
            // and its form may be gone.
            QPointer<FormWidget> still(static_cast<FormWidget*>(w));
            QMetaObject::invokeMethod(
                qApp, [still] {
                    if (still && !still->closingByCode) App::Dispatch([&form = still->form()] { form.Unload(); });
                },
                Qt::QueuedConnection);
            return;
        }
    }

    std::set<xcb_window_t> gone_;
};

}  // namespace

void WatchForeignDestroy() {
    static QPointer<QCoreApplication> watched;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || watched == app) return;
    watched = app;
    // Never destroyed: its destructor asks Qt's thread data for the event
    // dispatcher, which is gone when exit handlers run.
    app->installNativeEventFilter(&Lifelong<ForeignDestroyFilter>());
}

}  // namespace pendara::toolkit
