#include "curve/print/scheduler_call.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "curve/print/input_hold.h"
#include "curve/toolkit/app.h"

namespace pendara::print {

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
