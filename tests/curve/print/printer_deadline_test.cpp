// The printer against a print scheduler that does not answer (a fake one on
// a unix socket behind CUPS_SERVER): it gives up after its deadline with the
// message for no printer or for a job it could not send, handles events all
// the while, and a worker whose answer comes after the deadline sends no job,
// or cancels the one the scheduler took too late. The late answers come from
// the real scheduler (scripts/with-services.sh); those parts are skipped
// without one. And a document the disk cannot take whole is not sent.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "curve/print/printer.h"
#include "curve/print/printer_testing.h"
#include "curve/print/test_spooler.h"
#include "curve/toolkit/app.h"
#include "fake_scheduler.h"

namespace pendara::print::testing {
namespace {

using Clock = std::chrono::steady_clock;
// The failure condition of every wait here: well past the deadline.
constexpr auto kLongEnough = std::chrono::seconds(30);

constexpr const char* kNoPrinter = "既定のプリンタが見つからないため、印刷できません。";
constexpr const char* kCannotSend = "プリンタに送れませんでした。";
constexpr const char* kCannotWrite = "印刷データを書き込めないため、印刷できません。";

class StalledSchedulerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(FakeSchedulerPath().empty());
        toolkit::App::SetTitle("Pendara'");
    }
    void TearDown() override {
        RestartThePrinter();
        KeepForever(std::move(fake));
    }

    void Start(FakeScheduler::Mode mode) {
        fake = std::make_unique<FakeScheduler>(FakeSchedulerPath(), mode, RealSchedulerSocket());
        ASSERT_TRUE(fake->Listening());
    }

    // A page with a little on it, then EndDoc; the message it throws ("" for none).
    static std::string PrintAPage() {
        Printer& p = ThePrinter();
        p.Line(0, 0, 4800, 4800);
        p.SetCurrentX(80);
        p.SetCurrentY(5000);
        p.Print("X = Cos  5θ");
        try {
            p.EndDoc();
        } catch (const PrinterError& e) {
            return e.what();
        }
        return {};
    }

    // Counts the ticks of a timer while the code under test runs.
    struct Ticks {
        Ticks() {
            QObject::connect(&timer, &QTimer::timeout, [this] { ++count; });
            timer.start(50);
        }
        QTimer timer;
        int count = 0;
    };

    std::unique_ptr<FakeScheduler> fake;
};

struct StallRow {
    const char* name;
    FakeScheduler::Mode mode;
    bool quality;  // asks the quality; else prints a page
};

void PrintTo(const StallRow& row, std::ostream* os) { *os << row.name; }

class StallTest : public StalledSchedulerTest, public ::testing::WithParamInterface<StallRow> {};

TEST_P(StallTest, GivesUpAfterTheDeadlineWithNoPrinterHandlingEventsMeanwhile) {
    Start(GetParam().mode);
    Ticks ticks;
    const auto start = Clock::now();
    std::string message;
    int quality = -99;
    if (GetParam().quality)
        quality = ThePrinter().PrintQuality();
    else
        message = PrintAPage();
    const auto took = Clock::now() - start;

    EXPECT_LT(took, kLongEnough);
    EXPECT_GT(ticks.count, 0) << "no event was handled while it waited";
    if (GetParam().quality) {
        EXPECT_EQ(quality, 0) << "a printer that does not answer reports no level";
    } else {
        EXPECT_EQ(message.rfind(kNoPrinter, 0), 0u) << message;
        EXPECT_NE(message.find(FakeSchedulerPath()), std::string::npos) << message;
    }
    EXPECT_GE(fake->Connections(), 1) << "it did ask this scheduler";
    EXPECT_EQ(fake->JobRequests(), 0);
    EXPECT_EQ(ThePrinter().LastJobId(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Stalls, StallTest,
    ::testing::Values(StallRow{"silent_quality", FakeScheduler::Mode::Silent, true},
                      StallRow{"silent_page", FakeScheduler::Mode::Silent, false},
                      StallRow{"headers_only_quality", FakeScheduler::Mode::HeadersOnly, true},
                      StallRow{"headers_only_page", FakeScheduler::Mode::HeadersOnly, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The page set up without asking (the test printer), so that the first
// question to the scheduler is the job's own.
TEST_F(StalledSchedulerTest, AJobWhoseQueueIsFoundTooLateIsNeverSent) {
    UseTestSpooler();
    Start(FakeScheduler::Mode::Silent);
    const auto start = Clock::now();
    const std::string message = PrintAPage();
    EXPECT_LT(Clock::now() - start, kLongEnough);
    EXPECT_EQ(message.rfind(kCannotSend, 0), 0u) << message;
    EXPECT_NE(message.find("did not answer"), std::string::npos) << message;
    EXPECT_EQ(ThePrinter().LastJobId(), 0);

    if (RealSchedulerSocket().empty()) GTEST_SKIP() << "no scheduler to give the late answer";
    // The answers come now: the worker finds the queue, and must stop there.
    fake->Release();
    ASSERT_TRUE(fake->WaitUntilAllClosed(kLongEnough)) << "the worker did not end";
    const std::vector<FakeScheduler::Request> requests = fake->Requests();
    ASSERT_FALSE(requests.empty());
    for (const FakeScheduler::Request& r : requests)
        EXPECT_FALSE(IsJobOperation(r.operation)) << r.method << " " << r.resource << " operation " << r.operation;
}

// Sockets this process has open.
int OpenSockets() {
    int n = 0;
    for (const QFileInfo& fd : QDir("/proc/self/fd").entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget().contains("socket:") || QFile::symLinkTarget(fd.filePath()).isEmpty()) ++n;
    return n;
}

// This user's unfinished jobs named title, asked of the real scheduler
// straight (this thread's libcups found it before CUPS_SERVER was set).
int ActiveJobsNamed(const std::string& title) {
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 1, CUPS_WHICHJOBS_ACTIVE);
    int found = 0;
    for (int i = 0; i < count; ++i)
        if (title == jobs[i].title) ++found;
    cupsFreeJobs(count, jobs);
    return found;
}

// Schedulers that take the printer's questions and then misbehave: what
// the user is told, and that no job of the print is left at the scheduler
// nor a connection of it open.
struct MisbehaviourRow {
    const char* name;
    FakeScheduler::Mode mode;
    bool askPrinter;       // the printer asked of the scheduler too
    const char* message;   // how the message begins
    const char* reason;    // what it says happened
};

void PrintTo(const MisbehaviourRow& row, std::ostream* os) { *os << row.name; }

class MisbehaviourTest : public StalledSchedulerTest, public ::testing::WithParamInterface<MisbehaviourRow> {};

TEST_P(MisbehaviourTest, TheMessageSaysWhatHappenedAndNoJobNorConnectionIsLeft) {
    if (RealSchedulerSocket().empty()) GTEST_SKIP() << "no scheduler behind the fake";
    const MisbehaviourRow& row = GetParam();
    // A title of this run's own, to find the job by.
    const std::string title = std::string("pendara-") + row.name + "-" + std::to_string(getpid());
    toolkit::App::SetTitle(title);
    UseTestSpooler().cupsPrinter = row.askPrinter;
    Start(row.mode);
    ActiveJobsNamed(title);  // opens this thread's connection, kept by libcups
    const int socketsBefore = OpenSockets();
    // Three prints in a row: each gives up on its own.
    for (int i = 0; i < 3; ++i) {
        const std::string message = PrintAPage();
        EXPECT_EQ(message.rfind(row.message, 0), 0u) << message;
        EXPECT_NE(message.find(row.reason), std::string::npos) << message;
    }
    EXPECT_EQ(ThePrinter().LastJobId(), 0);
    fake->Release();
    // Cancelled as soon as the scheduler takes requests again.
    const auto until = Clock::now() + kLongEnough;
    while (ActiveJobsNamed(title) > 0 && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(ActiveJobsNamed(title), 0) << "a job given up on is left at the scheduler";
    while (OpenSockets() > socketsBefore && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_LE(OpenSockets(), socketsBefore) << "a connection of a print given up on is still open";
}

constexpr const char* kNoAnswer = "did not answer";
INSTANTIATE_TEST_SUITE_P(
    Schedulers, MisbehaviourTest,
    ::testing::Values(
        MisbehaviourRow{"stall_at_create_job", FakeScheduler::Mode::HoldJobAnswers, false, kCannotSend, kNoAnswer},
        MisbehaviourRow{"stall_after_send_document", FakeScheduler::Mode::HoldDocumentAnswers, false, kCannotSend,
                        kNoAnswer},
        MisbehaviourRow{"reset_in_create_job_answer", FakeScheduler::Mode::ResetJobAnswers, false, kCannotSend,
                        "connection to CUPS was lost"},
        MisbehaviourRow{"reset_in_printer_answer", FakeScheduler::Mode::ResetPrinterAnswers, true, kNoPrinter,
                        "connection to CUPS was lost"},
        MisbehaviourRow{"garbage", FakeScheduler::Mode::Garbage, true, kNoPrinter, "not IPP"}),
    [](const auto& info) { return std::string(info.param.name); });

// TMPDIR on a file system of its own with 4 KB left: the document begins
// and is cut short. Needs the right to mount.
class FullDiskTest : public StalledSchedulerTest {
protected:
    void SetUp() override {
        StalledSchedulerTest::SetUp();
        mount_ = QDir::temp().filePath("pendara-full-XXXXXX").toStdString();
        if (!mkdtemp(mount_.data())) GTEST_SKIP() << "no folder to mount on";
        if (mount("tmpfs", mount_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0700") != 0) {
            rmdir(mount_.c_str());
            mount_.clear();
            GTEST_SKIP() << "cannot mount a file system here: " << std::strerror(errno);
        }
        mounted_ = true;
        QFile filler(QString::fromStdString(mount_ + "/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        ASSERT_EQ(filler.write(QByteArray(60 * 1024, 'x')), 60 * 1024);
        filler.close();
        const char* tmp = std::getenv("TMPDIR");
        savedTmp_ = tmp ? tmp : "";
        hadTmp_ = tmp != nullptr;
        setenv("TMPDIR", mount_.c_str(), 1);
    }
    void TearDown() override {
        if (mounted_) {
            if (hadTmp_) setenv("TMPDIR", savedTmp_.c_str(), 1);
            else unsetenv("TMPDIR");
            umount2(mount_.c_str(), MNT_DETACH);
            rmdir(mount_.c_str());
        }
        StalledSchedulerTest::TearDown();
    }

    std::string mount_;
    bool mounted_ = false;
    std::string savedTmp_;
    bool hadTmp_ = false;
};

TEST_F(FullDiskTest, ADocumentCutShortIsNotSent) {
    UseTestSpooler();
    // Any job would go here first.
    Start(FakeScheduler::Mode::Silent);
    const std::string message = PrintAPage();
    EXPECT_EQ(message.rfind(kCannotWrite, 0), 0u) << message;
    EXPECT_NE(message.find(mount_ + ": " + std::strerror(ENOSPC)), std::string::npos) << "no folder and reason: " << message;
    EXPECT_EQ(fake->Connections(), 0) << "the scheduler was asked to print";
    EXPECT_EQ(ThePrinter().LastJobId(), 0);
    EXPECT_EQ(QDir(QString::fromStdString(mount_)).entryList(QDir::Files), QStringList{"filler"})
        << "the document is left behind";
}

}  // namespace
}  // namespace pendara::print::testing
