#include "curve/print/cups_spooler.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "curve/print/page.h"
#include "curve/print/scheduler_call.h"

namespace pendara::print {
namespace {

constexpr const char* kCannotMakeFile = "印刷データを書き込む一時ファイルを作れないため、印刷できません。";
// The name the scheduler is given for each document.
constexpr const char* kDocumentName = "pendara.pdf";

// A job given up on is cancelled as soon as the scheduler takes requests
// again, by one thread for all of them, so that a scheduler that stalls
// holds one connection of the program's at most.
constexpr int kCancelTries = 30;
constexpr auto kCancelRetry = std::chrono::seconds(2);

// A job to cancel: by its number, or where that never came, by its title
// and the time it was made in.
struct GivenUp {
    int job = 0;
    std::string title;
    long from = 0, to = 0;
};

// True once the scheduler has answered: a job it would not cancel (done
// already, or cancelled twice) is not asked again.
bool CancelGivenUp(const GivenUp& g) {
    if (g.job <= 0) return CancelJobsNamed(g.title, g.from, g.to);
    bool reached = false;
    return CancelJob(g.job, &reached) || reached;
}

class Canceller {
public:
    void Cancel(GivenUp job) {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        if (running_) return;
        try {
            std::thread([this] { run(); }).detach();
            running_ = true;
        } catch (const std::system_error&) {
            // No thread now (a memory limit): the job waits for the next one.
        }
    }

private:
    void run() {
        for (;;) {
            GivenUp job;
            {
                std::lock_guard lock(mutex_);
                if (jobs_.empty()) {
                    running_ = false;
                    return;
                }
                job = jobs_.front();
                jobs_.pop_front();
            }
            for (int i = 0; i < kCancelTries && !CancelGivenUp(job); ++i) std::this_thread::sleep_for(kCancelRetry);
        }
    }

    std::mutex mutex_;
    std::deque<GivenUp> jobs_;
    bool running_ = false;
};

long Now() { return static_cast<long>(std::time(nullptr)); }

// job: a number, kJobBeingMade, or 0 for none. title and asked (when the
// job was asked for) find one whose number never came.
void CancelLater(int job, const std::string& title = {}, long asked = 0) {
    static auto* canceller = new Canceller;  // workers may still use it at exit
    if (job > 0) canceller->Cancel(GivenUp{job, {}, 0, 0});
    // The scheduler's clock is this machine's, to the second.
    if (job == kJobBeingMade) canceller->Cancel(GivenUp{0, title, asked - 1, Now() + 1});
}

// Why a call to the scheduler came back without an answer.
std::string NoAnswerReason(const std::string& scheduler) {
    const std::string who = scheduler.empty() ? "CUPS" : "CUPS at " + scheduler;
    return who + " did not answer within " + std::to_string(kSchedulerDeadline.count()) + " seconds";
}

std::string NoThreadReason(const std::system_error& e) { return std::string("Cannot start a thread: ") + e.what(); }

QPageLayout LayoutOf(const PrinterPage& page) {
    if (page.width <= 0 || page.length <= 0) return A4Layout(0);
    QPageLayout layout(QPageSize(QSizeF(page.width, page.length), QPageSize::Point, QString(), QPageSize::FuzzyMatch),
                       QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    layout.setMode(QPageLayout::StandardMode);
    layout.setMargins(QMarginsF(page.left, page.top, page.right, page.bottom));
    return layout;
}

// An open file in dir without a name: made as one where the file system
// can, else named and its name removed at once.
int UnnamedFile(const QString& dir) {
    const QByteArray path = QFile::encodeName(dir);
    int fd = open(path.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
    QByteArray name = path + "/pendara-XXXXXX.pdf";
    fd = mkostemps(name.data(), 4, O_CLOEXEC);
    if (fd >= 0) unlink(name.constData());
    return fd;
}

class Cups final : public Spooler {
public:
    std::optional<DefaultPrinter> FindPrinter(std::string* reason, QPageLayout* layout) override {
        struct Found {
            std::optional<DefaultPrinter> printer;
            std::string reason;
            PrinterPage page;
        };
        const bool wantPage = layout != nullptr;
        try {
            CallResult<Found> call = CallScheduler<Found>(
                [wantPage](SchedulerCall& c) {
                    Found found;
                    found.printer = FindDefaultPrinter(&found.reason, wantPage ? &found.page : nullptr, &c);
                    return found;
                },
                [](Found&) {});
            switch (call.end) {
            case SchedulerCall::End::Answered:
                if (layout) *layout = LayoutOf(call.value->page);
                *reason = call.value->reason;
                return call.value->printer;
            case SchedulerCall::End::NoAnswer:
                *reason = NoAnswerReason(call.scheduler);
                return std::nullopt;
            case SchedulerCall::End::ProgramEnded:
                break;
            }
        } catch (const std::system_error& e) {
            *reason = NoThreadReason(e);
            return std::nullopt;
        }
        reason->clear();
        return std::nullopt;
    }

    std::unique_ptr<QFileDevice> NewDocument(std::string* message) override {
        const QString dir = QDir::tempPath();
        const int fd = UnnamedFile(dir);
        if (fd < 0) {
            *message = std::string(kCannotMakeFile) + "\n(" + QDir::toNativeSeparators(dir).toStdString() + ": " +
                       std::strerror(errno) + ")";
            return nullptr;
        }
        auto file = std::make_unique<QFile>();
        if (!file->open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
            close(fd);
            *message = kCannotMakeFile;
            return nullptr;
        }
        return file;
    }

    std::string DocumentFolder() const override { return QDir::toNativeSeparators(QDir::tempPath()).toStdString(); }

    int Send(QFileDevice& document, const std::string& title, int quality, std::string* reason) override {
        struct Submitted {
            bool sent = false;
            int job = 0;
            std::string reason;
        };
        // The worker reads the document through a descriptor of its own,
        // which it may hold after the page is gone.
        const int fd = fcntl(document.handle(), F_DUPFD_CLOEXEC, 0);
        if (fd < 0) {
            *reason = std::string("Cannot read the document: ") + std::strerror(errno);
            return 0;
        }
        const long asked = Now();
        try {
            CallResult<Submitted> call = CallScheduler<Submitted>(
                [fd, title, quality](SchedulerCall& c) {
                    Submitted s;
                    s.sent = SubmitDocument(fd, kDocumentName, title, quality, &s.reason, &s.job, &c);
                    close(fd);
                    return s;
                },
                // A job the scheduler took only after the wait had given up
                // is cancelled again: the user was told it failed.
                [](Submitted& late) { CancelLater(late.job); });
            switch (call.end) {
            case SchedulerCall::End::Answered:
                if (call.value->sent) return call.value->job;
                // A job made and not cancelled, or whose number was lost.
                CancelLater(call.job, title, asked);
                *reason = call.value->reason;
                return 0;
            case SchedulerCall::End::NoAnswer:
                CancelLater(call.job, title, asked);
                *reason = NoAnswerReason(call.scheduler);
                return 0;
            case SchedulerCall::End::ProgramEnded:
                CancelLater(call.job, title, asked);
                break;
            }
        } catch (const std::system_error& e) {
            close(fd);
            *reason = NoThreadReason(e);
            return 0;
        }
        reason->clear();
        return 0;
    }
};

}  // namespace

std::unique_ptr<Spooler> CupsSpooler() { return std::make_unique<Cups>(); }

}  // namespace pendara::print
