#pragma once
// A conversation with the print scheduler, held on a thread of its own while
// the GUI thread waits for its answer, at most kSchedulerDeadline. libcups
// has no timeout while it reads an answer: a scheduler that accepts and
// stalls would block its caller for minutes, or for good.
//
// While it waits the windows go on painting, and a window's close box works
// unless the window owns another one (a dialog being opened over it stays
// above it, as it would once shown). Clicks and keys go nowhere, as under a
// modal window: a second print or a dialog must not start inside this one.
//
// A worker whose answer comes too late finds the call abandoned. It must
// start nothing that commits (a job) then. The caller who gives up cuts the
// worker's connection, so that a scheduler that stalls keeps no descriptor
// of the program's open, and learns the job the worker had made, to cancel
// it. The worker is left to end on its own: nobody joins it, and it owns
// its share of the call, so nothing it touches is freed under it.

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace pendara::print {

inline constexpr std::chrono::seconds kSchedulerDeadline{10};

// The worker's side of a call.
class SchedulerCall {
public:
    SchedulerCall();
    ~SchedulerCall();
    SchedulerCall(const SchedulerCall&) = delete;
    SchedulerCall& operator=(const SchedulerCall&) = delete;

    // True once the caller has stopped waiting.
    bool Abandoned() const;
    // Whom the call asks, for the reason given when no answer comes.
    void SetScheduler(std::string name);
    // The socket of the worker's connection to the scheduler while it is
    // open (-1 once closed); the caller shuts it down when it gives up.
    void SetConnection(int fd);
    // The job the worker has made and not yet cancelled (0: none).
    void SetJob(int job);
    int Job() const;

    // Internal to CallScheduler. Deliver runs store under the lock and wakes
    // the caller, unless the call was abandoned (false, store not run).
    template <class Store>
    bool Deliver(Store&& store) {
        {
            std::lock_guard lock(mutex_);
            if (abandoned_) return false;
            store();
            answered_ = true;
        }
        wake();
        return true;
    }
    enum class End { Answered, NoAnswer, ProgramEnded };
    // The caller's wait; marks the call abandoned unless it was answered.
    End Wait();
    std::string Scheduler() const;

private:
    void wake();

    mutable std::mutex mutex_;
    bool answered_ = false;
    bool abandoned_ = false;
    std::string scheduler_;
    int connection_ = -1;
    int job_ = 0;
    int wakeFd_ = -1;
};

template <class T>
struct CallResult {
    SchedulerCall::End end;
    std::optional<T> value;  // set when answered
    std::string scheduler;   // as the worker named it; may be empty
    int job = 0;             // unanswered: the job the worker had made
};

// Runs work(call) -> T on a thread of its own and waits for its value. A
// value that comes after the caller stopped waiting goes to undo(value) on
// that thread instead. Throws std::system_error where no thread can be made.
template <class T, class Work, class Undo>
CallResult<T> CallScheduler(Work work, Undo undo) {
    struct Shared : SchedulerCall {
        std::optional<T> value;
    };
    auto shared = std::make_shared<Shared>();
    std::thread([shared, work = std::move(work), undo = std::move(undo)]() mutable {
        T value = work(static_cast<SchedulerCall&>(*shared));
        if (!shared->Deliver([&] { shared->value = std::move(value); })) undo(value);
    }).detach();
    CallResult<T> result{shared->Wait(), std::nullopt, shared->Scheduler(), shared->Job()};
    // Once answered the worker no longer touches the value.
    if (result.end == SchedulerCall::End::Answered) result.value = std::move(shared->value);
    return result;
}

}  // namespace pendara::print
