#include "curve/print/scheduler_call.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "curve/toolkit/app.h"

namespace pendara::print {
namespace {

// Keeps input from the windows while a call waits; painting, timers and
// close boxes go on.
class InputHold final : public QObject {
public:
    InputHold() { QCoreApplication::instance()->installEventFilter(this); }
    ~InputHold() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* target, QEvent* event) override {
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

private:
    static bool OwnsWindow(const QWidget& window) {
        for (const QObject* child : window.children())
            if (child->isWidgetType() && static_cast<const QWidget*>(child)->isWindow()) return true;
        return false;
    }
};

}  // namespace

SchedulerCall::SchedulerCall() : wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

SchedulerCall::~SchedulerCall() {
    if (wakeFd_ >= 0) close(wakeFd_);
}

bool SchedulerCall::Abandoned() const {
    std::lock_guard lock(mutex_);
    return abandoned_;
}

void SchedulerCall::SetScheduler(std::string name) {
    std::lock_guard lock(mutex_);
    scheduler_ = std::move(name);
}

void SchedulerCall::SetConnection(int fd) {
    std::lock_guard lock(mutex_);
    connection_ = fd;
    if (abandoned_ && fd >= 0) shutdown(fd, SHUT_RDWR);
}

void SchedulerCall::SetJob(int job) {
    std::lock_guard lock(mutex_);
    job_ = job;
}

int SchedulerCall::Job() const {
    std::lock_guard lock(mutex_);
    return job_;
}

std::string SchedulerCall::Scheduler() const {
    std::lock_guard lock(mutex_);
    return scheduler_;
}

void SchedulerCall::wake() {
    const std::uint64_t one = 1;
    if (wakeFd_ >= 0) (void)!write(wakeFd_, &one, sizeof one);
}

SchedulerCall::End SchedulerCall::Wait() {
    auto answered = [this] {
        std::lock_guard lock(mutex_);
        return answered_;
    };
    const QDeadlineTimer deadline(std::chrono::duration_cast<std::chrono::milliseconds>(kSchedulerDeadline));
    {
        // Wakes the wait at the deadline, and now and then where there is
        // no descriptor to wake it with the answer.
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [] {});
        std::unique_ptr<QSocketNotifier> notifier;
        if (wakeFd_ >= 0) {
            notifier = std::make_unique<QSocketNotifier>(wakeFd_, QSocketNotifier::Read);
            QObject::connect(notifier.get(), &QSocketNotifier::activated, [] {});
        }
        InputHold hold;
        // Events one batch at a time, not a nested loop: a loop would return
        // at once once the last window has closed and the run is ending.
        while (!answered() && !toolkit::App::Ended() && !deadline.hasExpired()) {
            if (!timer.isActive()) timer.start(notifier ? deadline.remainingTime() : std::min<qint64>(deadline.remainingTime(), 20));
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
    }
    std::lock_guard lock(mutex_);
    if (!answered_) {
        abandoned_ = true;
        // The worker's blocked read or write ends at once, and so does it.
        if (connection_ >= 0) shutdown(connection_, SHUT_RDWR);
    }
    if (toolkit::App::Ended()) return End::ProgramEnded;
    return answered_ ? End::Answered : End::NoAnswer;
}

}  // namespace pendara::print
