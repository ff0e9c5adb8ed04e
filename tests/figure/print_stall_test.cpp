// The print confirmation window against a print scheduler that does not
// answer (a fake one behind CUPS_SERVER): while 印刷 or 画質設定 waits, the
// windows repaint and the window's close box works, clicks and keys start
// nothing; after the deadline the message for no printer comes (the dialog
// opens with no level pressed), and no job is asked for. A run that ends
// meanwhile ends at once, and its process exits cleanly with the call still
// blocked.
#include <QCoreApplication>
#include <QEvent>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "curve/print/printer.h"
#include "curve/print/printer_testing.h"
#include "curve/print/scheduler_call.h"
#include "curve/toolkit/app.h"
#include "curve/toolkit/msgbox.h"
#include "fake_scheduler.h"
#include "figure/board.h"
#include "figure/form1.h"
#include "figure/gasitu.h"
#include "figure/insatu.h"
#include "figure/program.h"
#include "figure_fixture.h"

namespace pendara::figure::testing {
namespace {

using print::testing::FakeScheduler;
using Clock = std::chrono::steady_clock;

// The failure condition of the waits: well past the printer's deadline.
constexpr auto kLongEnough = std::chrono::seconds(30);
constexpr const char* kNoPrinter = "既定のプリンタが見つからないため、印刷できません。";
// Set in the child process that ends its run during a stalled print.
constexpr const char* kChildVariable = "PENDARA_STALL_CHILD";

// Counts the paint events a widget gets.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++count;
        return false;
    }
};

// Runs press (a button's Press) with during() due a moment after it began;
// returns how long press took.
Clock::duration PressWith(const std::function<void()>& press, const std::function<void()>& during) {
    QTimer::singleShot(300, during);
    const auto start = Clock::now();
    press();
    return Clock::now() - start;
}

class PrintStallTest : public FigureTest {
protected:
    void SetUp() override {
        FigureTest::SetUp();
        // The child talks to its parent's fake, named in CUPS_SERVER already.
        if (!std::getenv(kChildVariable)) {
            ASSERT_FALSE(print::testing::FakeSchedulerPath().empty());
        }
        toolkit::App::SetModalDriver([this](toolkit::Form& f) {
            if (auto* box = dynamic_cast<toolkit::MessageBoxForm*>(&f)) {
                messages.push_back(box->Text());
                insatuOpenUnderMessage = TheInsatu().IsVisible();
            } else if (&f == &TheGasitu()) {
                ++dialogsShown;
                dialogLevels = 0;
                TheGasitu().Option1.ForEach([this](int, toolkit::OptionButton& b) { dialogLevels += b.Value(); });
            }
        });
    }
    void TearDown() override {
        toolkit::App::Dispatch([] { TheGasitu().Unload(); });
        FigureTest::TearDown();
        print::testing::RestartThePrinter();
        print::testing::KeepForever(std::move(fake));
    }

    void Start(FakeScheduler::Mode mode) {
        fake = std::make_unique<FakeScheduler>(print::testing::FakeSchedulerPath(), mode);
        ASSERT_TRUE(fake->Listening());
    }

    std::unique_ptr<FakeScheduler> fake;
    std::vector<std::string> messages;
    bool insatuOpenUnderMessage = false;
    int dialogsShown = 0;
    int dialogLevels = -1;  // levels pressed in the dialog as it opened
};

struct ModeRow {
    const char* name;
    FakeScheduler::Mode mode;
};

void PrintTo(const ModeRow& row, std::ostream* os) { *os << row.name; }

class StalledPrintTest : public PrintStallTest, public ::testing::WithParamInterface<ModeRow> {};

TEST_P(StalledPrintTest, WindowsRepaintClicksStartNothingThenNoPrinterIsReported) {
    Start(GetParam().mode);
    model::TheFigure().theta = 90;
    TheBoard().Show();
    Insatu& w = TheInsatu();
    w.Show();
    Settle();
    PaintCounter paints(w.Widget());
    bool waited = false;
    int paintsAtUpdate = -1, paintsAfter = -1;
    const auto took = PressWith([&] { w.Command1.Press(); }, [&] {
        waited = true;
        paintsAtUpdate = paints.count;
        w.Widget()->update();
        // What a user may click meanwhile: print again, the quality, Enter.
        QTest::mouseClick(w.Command1.Widget(), Qt::LeftButton);
        QTest::mouseClick(w.Command3.Widget(), Qt::LeftButton);
        QTest::keyClick(w.Widget(), Qt::Key_Return);
        QTimer::singleShot(200, [&] { paintsAfter = paints.count; });
    });

    EXPECT_LT(took, kLongEnough);
    EXPECT_TRUE(waited) << "no event was handled while it waited";
    EXPECT_GT(paintsAfter, paintsAtUpdate) << "the window did not repaint while it waited";
    ASSERT_EQ(messages.size(), 1u) << "a click while it waited printed again";
    EXPECT_EQ(messages[0].rfind(kNoPrinter, 0), 0u) << messages[0];
    EXPECT_TRUE(insatuOpenUnderMessage);
    EXPECT_EQ(dialogsShown, 0) << "a click while it waited opened the quality dialog";
    EXPECT_TRUE(w.IsVisible());
    EXPECT_GE(fake->Connections(), 1);
    EXPECT_EQ(fake->JobRequests(), 0);
    EXPECT_EQ(print::ThePrinter().LastJobId(), 0);
}

INSTANTIATE_TEST_SUITE_P(Stalls, StalledPrintTest,
                         ::testing::Values(ModeRow{"silent", FakeScheduler::Mode::Silent},
                                           ModeRow{"headers_only", FakeScheduler::Mode::HeadersOnly}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrintStallTest, TheCloseBoxClosesTheWindowWhilePrintWaitsAndTheMessageComesOverTheBoard) {
    Start(FakeScheduler::Mode::Silent);
    TheBoard().Show();
    Insatu& w = TheInsatu();
    w.Show();
    bool closedAtOnce = false;
    const auto took = PressWith([&] { w.Command1.Press(); }, [&] {
        w.Widget()->close();
        closedAtOnce = !w.IsVisible();
    });
    EXPECT_LT(took, kLongEnough);
    EXPECT_TRUE(closedAtOnce);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind(kNoPrinter, 0), 0u) << messages[0];
    EXPECT_FALSE(insatuOpenUnderMessage);
    EXPECT_TRUE(TheBoard().IsVisible());
    EXPECT_EQ(fake->JobRequests(), 0);
}

// The dialog is loaded over the window while it asks the printer's level:
// the window keeps it, as it would once the dialog shows.
TEST_F(PrintStallTest, QualityWaitsKeepingItsWindowThenOpensWithNoLevel) {
    Start(FakeScheduler::Mode::Silent);
    Insatu& w = TheInsatu();
    w.Show();
    Settle();
    PaintCounter paints(w.Widget());
    bool keptOpen = false;
    int paintsAtUpdate = -1, paintsAfter = -1;
    const auto took = PressWith([&] { w.Command3.Press(); }, [&] {
        w.Widget()->close();
        keptOpen = w.IsVisible();
        paintsAtUpdate = paints.count;
        w.Widget()->update();
        QTimer::singleShot(200, [&] { paintsAfter = paints.count; });
    });
    EXPECT_LT(took, kLongEnough);
    EXPECT_TRUE(keptOpen);
    EXPECT_GT(paintsAfter, paintsAtUpdate) << "the window did not repaint while it waited";
    EXPECT_EQ(dialogsShown, 1);
    EXPECT_EQ(dialogLevels, 0) << "a printer that does not answer has no level";
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(w.IsVisible());
    EXPECT_FALSE(TheGasitu().IsLoaded());
    EXPECT_EQ(fake->JobRequests(), 0);
}

// The main window closes (another program destroying it does that) while
// 印刷 waits: the run ends, with no message and no job.
void EndTheRunDuringAStalledPrint(FakeScheduler* fake, const std::vector<std::string>& messages) {
    TheForm1().Show();
    Insatu& w = TheInsatu();
    w.Show();
    const auto took = PressWith([&] { w.Command1.Press(); },
                                                [] { toolkit::App::Dispatch([] { TheForm1().Unload(); }); });
    EXPECT_TRUE(toolkit::App::Ended());
    EXPECT_LT(took, print::kSchedulerDeadline) << "it waited out the deadline after the run had ended";
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_FALSE(w.IsVisible());
    if (fake) {
        EXPECT_EQ(fake->JobRequests(), 0);
    }
}

TEST_F(PrintStallTest, TheRunEndingWhilePrintWaitsEndsThePrintAtOnce) {
    Start(FakeScheduler::Mode::Silent);
    EndTheRunDuringAStalledPrint(fake.get(), messages);
}

// Run in a child process (below): the process ends with the worker still
// blocked on its parent's fake.
TEST_F(PrintStallTest, ChildEndsItsRunDuringAStalledPrint) {
    if (!std::getenv(kChildVariable)) GTEST_SKIP() << "runs as the child of TheProcessExitsCleanlyWithACallStillBlocked";
    EndTheRunDuringAStalledPrint(nullptr, messages);
}

TEST_F(PrintStallTest, TheProcessExitsCleanlyWithACallStillBlocked) {
    if (std::getenv(kChildVariable)) GTEST_SKIP() << "the child runs only ChildEndsItsRunDuringAStalledPrint";
    Start(FakeScheduler::Mode::Silent);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildVariable, "1");
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=PrintStallTest.ChildEndsItsRunDuringAStalledPrint"});
    ASSERT_TRUE(child.waitForFinished(std::chrono::duration_cast<std::chrono::milliseconds>(kLongEnough).count()))
        << "the child did not end";
    const std::string out = QString::fromUtf8(child.readAll()).toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out;
    EXPECT_EQ(child.exitCode(), 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
    EXPECT_GE(fake->Connections(), 1) << "the child never asked the scheduler";
    EXPECT_EQ(fake->JobRequests(), 0);
}

}  // namespace
}  // namespace pendara::figure::testing
