#include <QTimer>
#include <QWidget>

#include "curve/toolkit/app.h"
#include "curve/toolkit/controls.h"
#include "curve/toolkit/form.h"
#include "curve/toolkit/form_widget.h"

namespace pendara::toolkit {

struct Timer::Impl {
    QTimer timer;
};

Timer::Timer(Form& form, int intervalMs, bool enabled)
    : form_(form), interval_(intervalMs), designEnabled_(enabled), enabled_(enabled) {
    form.addTimer(this);
}

Timer::~Timer() = default;

void Timer::Reset() { enabled_ = designEnabled_; }

void Timer::Start(QWidget* owner) {
    (void)owner;
    impl_ = std::make_unique<Impl>();
    // A precise timer: short intervals are what the board's animation is about.
    impl_->timer.setTimerType(Qt::PreciseTimer);
    impl_->timer.setInterval(interval_);
    QObject::connect(&impl_->timer, &QTimer::timeout, [this] { Fire(); });
    if (enabled_) impl_->timer.start();
}

void Timer::Stop() { impl_.reset(); }

void Timer::SetEnabled(bool on) {
    enabled_ = on;
    if (!impl_) return;
    if (on && !impl_->timer.isActive()) impl_->timer.start();
    if (!on) impl_->timer.stop();
    // Paused: the toolkit gets its copy of the window and caption back.
    if (!on && form_.widget_) form_.widget_->painter().sync();
}

void Timer::Fire() {
    if (!enabled_ || !impl_) return;
    // A tick's drawing goes straight to the screen where it can, in one go
    // at its end; a tick that closed its window leaves nothing to send.
    FormWidget* window = form_.widget_;
    const bool straight = window && window->painter().begin();
    App::Dispatch(Tick);
    if (straight && form_.widget_ == window) window->painter().end();
}

}  // namespace pendara::toolkit
