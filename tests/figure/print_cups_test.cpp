// Printing through CUPS for real. The queue test runs when
// PENDARA_TEST_PRINTER names a PDF printer queue that is the default for this
// process and PENDARA_TEST_PDF_DIR the folder where that queue leaves its
// files (scripts/with-services.sh sets both up); it is skipped otherwise.
// The test without CUPS runs everywhere: in a child process of its own,
// since libcups keeps the server it found for the life of a process.
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QPrinter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "curve/toolkit/app.h"
#include "curve/toolkit/msgbox.h"
#include "curve/print/printer.h"
#include "curve/print/printer_testing.h"
#include "figure/gasitu.h"
#include "figure/insatu.h"
#include "figure/program.h"
#include "figure_fixture.h"
#include "printed_page.h"

namespace pendara::figure::testing {
namespace {

constexpr int kJobWaitMs = 30000;
constexpr const char* kChildVariable = "PENDARA_NO_CUPS_CHILD";

class CupsPrintTest : public FigureTest {
protected:
    void TearDown() override {
        toolkit::App::Dispatch([] { TheGasitu().Unload(); });
        FigureTest::TearDown();
        print::testing::RestartThePrinter();
    }

    static std::string Run(const QString& program, const QStringList& args) {
        QProcess p;
        p.start(program, args);
        if (!p.waitForFinished(kJobWaitMs)) return {};
        return QString::fromUtf8(p.readAllStandardOutput()).toStdString();
    }

    static std::string JobAttributes(int job) {
        return Run("ipptool", {"-tv", QString("ipp://localhost/jobs/%1").arg(job), "get-job-attributes.test"});
    }

    // Waits, without sleeping, until the condition holds or the time is up:
    // the check runs from a timer of the event loop.
    template <class Condition>
    static bool WaitFor(Condition done) {
        if (done()) return true;
        QEventLoop loop;
        QTimer poll, limit;
        bool ok = false;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (done()) {
                ok = true;
                loop.quit();
            }
        });
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit.setSingleShot(true);
        poll.start(100);
        limit.start(kJobWaitMs);
        loop.exec();
        return ok;
    }

    // The finished PDF of the job in dir: the PDF printer names its files
    // after the job's title and labels them with the job's number. Other
    // tests may print on the same queue at the same time.
    static std::optional<QString> PdfOfJob(const QString& dir, int job) {
        const QString label = QString("job_%1").arg(job);
        const QFileInfoList files = QDir(dir).entryInfoList({"*.pdf"}, QDir::Files, QDir::Time);
        for (const QFileInfo& f : files) {
            if (!f.completeBaseName().endsWith(label) && !f.completeBaseName().startsWith(label + "-")) continue;
            QFile file(f.filePath());
            if (!file.open(QIODevice::ReadOnly)) continue;
            if (file.size() > 16) file.seek(file.size() - 16);
            if (file.readAll().contains("%%EOF")) return f.filePath();
        }
        return std::nullopt;
    }
};

TEST_F(CupsPrintTest, PrintsOnTheDefaultQueueAtTheQualityChosenInTheDialog) {
    const char* queue = std::getenv("PENDARA_TEST_PRINTER");
    const char* pdfDir = std::getenv("PENDARA_TEST_PDF_DIR");
    if (!queue || !*queue || !pdfDir || !*pdfDir)
        GTEST_SKIP() << "no test printer: PENDARA_TEST_PRINTER and PENDARA_TEST_PDF_DIR are not set";
    ASSERT_TRUE(HavePdfToPpm());
    QDir().mkpath(pdfDir);

    model::TheFigure().theta = 360;
    std::vector<std::string> messages;
    toolkit::App::SetModalDriver([&](toolkit::Form& f) {
        if (&f == &TheGasitu()) {
            TheGasitu().Option1(4).Press();
            TheGasitu().Command1.Press();
        } else if (auto* box = dynamic_cast<toolkit::MessageBoxForm*>(&f)) {
            messages.push_back(box->Text());
        }
    });
    Insatu& w = TheInsatu();
    w.Show();
    w.Command3.Press();
    ASSERT_EQ(print::ThePrinter().PrintQuality(), -4);

    w.Command1.Press();
    ASSERT_TRUE(messages.empty()) << messages.front();
    const int job = print::ThePrinter().LastJobId();
    ASSERT_GT(job, 0);

    std::string attributes;
    ASSERT_TRUE(WaitFor([&] {
        attributes = JobAttributes(job);
        return attributes.find("job-state (enum) = completed") != std::string::npos;
    })) << attributes;
    EXPECT_NE(attributes.find("print-quality (enum) = high"), std::string::npos) << attributes;

    std::optional<QString> pdf;
    ASSERT_TRUE(WaitFor([&] { return (pdf = PdfOfJob(pdfDir, job)).has_value(); }))
        << "no PDF from job " << job << " in " << pdfDir;

    // The page as the queue printed it, its printable area where the queue
    // says it begins.
    const int dpi = 96;
    const std::optional<QImage> page = RasterizePdf(*pdf, dpi);
    ASSERT_TRUE(page);
    QPrinter printer(QPrinterInfo::printerInfo(queue), QPrinter::HighResolution);
    QPageLayout layout = printer.pageLayout();
    layout.setMargins(layout.minimumMargins());
    const QMarginsF margins = layout.marginsPoints();
    ExpectPrintedPage(*page, PageGeometry{QPointF(margins.left(), margins.top()) * (dpi / 72.0), dpi / 1440.0});
    EXPECT_TRUE(w.IsVisible());
}

// Run in a child process with CUPS_SERVER pointing nowhere (below).
TEST_F(CupsPrintTest, ChildWithoutCups) {
    if (!std::getenv(kChildVariable)) GTEST_SKIP() << "runs as the child of WithoutCupsAMessageShowsAndTheWindowStaysOpen";
    model::TheFigure().theta = 360;
    std::vector<std::string> messages;
    toolkit::App::SetModalDriver([&](toolkit::Form& f) {
        if (auto* box = dynamic_cast<toolkit::MessageBoxForm*>(&f)) messages.push_back(box->Text());
    });
    Insatu& w = TheInsatu();
    w.Show();
    EXPECT_EQ(print::ThePrinter().PrintQuality(), 0) << "no printer reports a level";
    w.Command1.Press();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("既定のプリンタが見つからない"), std::string::npos) << messages[0];
    EXPECT_TRUE(w.IsVisible());
    EXPECT_EQ(print::ThePrinter().LastJobId(), 0);
    w.Command1.Press();
    EXPECT_EQ(messages.size(), 2u) << "every press tells again";
}

TEST_F(CupsPrintTest, WithoutCupsAMessageShowsAndTheWindowStaysOpen) {
    if (std::getenv(kChildVariable)) GTEST_SKIP() << "the child runs only ChildWithoutCups";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildVariable, "1");
    env.insert("CUPS_SERVER", QDir::temp().filePath("pendara-no-such-cups-socket"));
    env.remove("LPDEST");
    env.remove("PRINTER");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=CupsPrintTest.ChildWithoutCups", "--gtest_also_run_disabled_tests"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const std::string out = QString::fromUtf8(child.readAll()).toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out;
    EXPECT_EQ(child.exitCode(), 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

}  // namespace
}  // namespace pendara::figure::testing
