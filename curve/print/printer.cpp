#include "curve/print/printer.h"

#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>
#include <cstdlib>
#include <utility>

#include "curve/print/scheduler_call.h"
#include "curve/toolkit/app.h"
#include "curve/toolkit/lifelong.h"
#include "curve/print/page.h"
#include "curve/print/page_device.h"
#include "curve/print/page_file.h"

namespace pendara::print {
namespace {

// The test printer's printable area lies this far inside an A4 sheet.
constexpr double kTestMarginInch = 0.25;

std::string DocumentTitle() {
    const std::string title = toolkit::App::Title();
    return title.empty() ? std::string("Pendara'") : title;
}

constexpr const char* kNoPrinter = "既定のプリンタが見つからないため、印刷できません。";
constexpr const char* kCannotSend = "プリンタに送れませんでした。";
constexpr const char* kCannotWrite = "印刷データを書き込めないため、印刷できません。";

std::string WithReason(const char* message, const std::string& reason) {
    return reason.empty() ? std::string(message) : message + ("\n(" + reason + ")");
}

// Why a call to the scheduler came back without an answer.
std::string NoAnswerReason(const std::string& scheduler) {
    const std::string who = scheduler.empty() ? "CUPS" : "CUPS at " + scheduler;
    return who + " did not answer within " + std::to_string(kSchedulerDeadline.count()) + " seconds";
}

// The queue's default medium with its printable area as the margins. Asks
// the scheduler (through Qt's print support): off the GUI thread.
QPageLayout LayoutOfPrinter(const std::string& name) {
    const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(name));
    if (info.isNull()) return A4Layout(0);
    QPrinter printer(info, QPrinter::HighResolution);
    QPageLayout layout = printer.pageLayout();
    if (!layout.isValid()) return A4Layout(0);
    layout.setMode(QPageLayout::StandardMode);
    layout.setOrientation(QPageLayout::Portrait);
    layout.setUnits(QPageLayout::Point);
    layout.setMargins(layout.minimumMargins());
    return layout;
}

}  // namespace

struct Printer::Impl final : Page {
    explicit Impl(Printer& p) : owner(p), device(*this) {}

    const PageSetup& Setup() override { return setup(); }
    void BeginPage() override { beginPage(); }
    QPainter& Target() override { return target; }

    const PageSetup& setup();
    // The default printer, and with layout its page, asked off the GUI
    // thread; nullopt with the reason when there is none or no answer
    // came in time.
    std::optional<DefaultPrinter> findPrinter(std::string* error, QPageLayout* layout);
    void beginPage();
    // Ends the surface's painter and the page, finishing the file.
    void endPage();
    void forgetPage();

    Printer& owner;
    PageDevice device;
    PageSetup pageSetup;

    bool qualityKnown = false;
    int quality = 0;
    int lastJobId = 0;

    bool pageBegun = false;
    std::string pageError;
    std::unique_ptr<QFile> file;  // a QTemporaryFile unless the test output is on
    std::unique_ptr<PageFile> output;
    std::unique_ptr<QPdfWriter> writer;
    QPainter target;
    QString pagePath;

    bool testPrinterSet = false;
    std::optional<DefaultPrinter> testPrinter;
    QString testDir;
    int testDocuments = 0;
    std::string lastTestOutput;
};

std::optional<DefaultPrinter> Printer::Impl::findPrinter(std::string* error, QPageLayout* layout) {
    if (testPrinterSet) {
        if (layout) *layout = A4Layout(kTestMarginInch * 72);
        return testPrinter;
    }
    struct Found {
        std::optional<DefaultPrinter> printer;
        std::string reason;
        QPageLayout layout;
    };
    const bool wantLayout = layout != nullptr;
    CallResult<Found> call = CallScheduler<Found>(
        [wantLayout](SchedulerCall& c) {
            c.SetScheduler(SchedulerName());
            Found found;
            found.printer = FindDefaultPrinter(&found.reason);
            if (found.printer && wantLayout && !c.Abandoned()) found.layout = LayoutOfPrinter(found.printer->name);
            return found;
        },
        [](Found&) {});
    switch (call.end) {
    case SchedulerCall::End::Answered:
        if (layout) *layout = call.value->layout;
        *error = call.value->reason;
        return call.value->printer;
    case SchedulerCall::End::NoAnswer:
        *error = NoAnswerReason(call.scheduler);
        return std::nullopt;
    case SchedulerCall::End::ProgramEnded:
        break;
    }
    error->clear();
    return std::nullopt;
}

const PageSetup& Printer::Impl::setup() {
    PageSetup& s = pageSetup;
    if (s.resolved) return s;
    s = PageSetup{};
    s.resolved = true;
    std::string reason;
    QPageLayout layout;
    const std::optional<DefaultPrinter> printer = findPrinter(&reason, &layout);
    if (printer) {
        if (!qualityKnown) {
            quality = printer->quality;
            qualityKnown = true;
        }
        s.quality = quality;
        s.dpi = ResolutionForQuality(quality);
        if (s.dpi <= 0) s.dpi = kFallbackDpi;
        s.layout = layout;
    } else {
        s.error = WithReason(kNoPrinter, reason);
    }
    const QRectF paint = s.layout.paintRect(QPageLayout::Point);
    s.twips = paint.size() * 20.0;  // 20 twips to the point
    s.dots = s.layout.paintRectPixels(s.dpi).size();
    return s;
}

void Printer::Impl::beginPage() {
    if (pageBegun) return;
    pageBegun = true;
    const PageSetup& s = setup();
    if (!s.error.empty()) {
        pageError = s.error;
        return;
    }
    if (!testDir.isEmpty()) {
        pagePath = QDir(testDir).filePath(QStringLiteral("print-%1.pdf").arg(testDocuments + 1));
        file = std::make_unique<QFile>(pagePath);
        if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            pageError = kCannotWrite;
            file.reset();
            return;
        }
    } else {
        auto temp = std::make_unique<QTemporaryFile>(QDir(QDir::tempPath()).filePath(QStringLiteral("pendara-XXXXXX.pdf")));
        if (!temp->open()) {
            pageError = "印刷データを書き込む一時ファイルを作れないため、印刷できません。";
            return;
        }
        pagePath = temp->fileName();
        file = std::move(temp);
    }
    output = std::make_unique<PageFile>(*file);
    writer = std::make_unique<QPdfWriter>(output.get());
    writer->setResolution(s.dpi);
    writer->setPageLayout(s.layout);
    writer->setTitle(QString::fromStdString(DocumentTitle()));
    writer->setCreator(QString::fromStdString(DocumentTitle()));
    if (!target.begin(writer.get())) {
        pageError = kCannotWrite;
        writer.reset();
        return;
    }
    target.setRenderHint(QPainter::Antialiasing, false);
}

void Printer::Impl::endPage() {
    // Detaching ends a painter the surface may still hold (a batch left open).
    owner.AttachDevice(nullptr);
    owner.AttachDevice(&device);
    if (target.isActive() && !target.end() && pageError.empty()) pageError = kCannotWrite;
    writer.reset();
    std::string reason;
    if (output && !output->Finish(&reason) && pageError.empty()) pageError = WithReason(kCannotWrite, reason);
    output.reset();
}

void Printer::Impl::forgetPage() {
    pageBegun = false;
    pageError.clear();
    output.reset();
    file.reset();  // a temporary file goes with it
    pagePath.clear();
    pageSetup = PageSetup{};
    owner.SetCurrentX(0);
    owner.SetCurrentY(0);
}

Printer::Printer() : impl_(std::make_unique<Impl>(*this)) {
    SetForeColor(drawing::RGB(0, 0, 0));
    SetBackColor(drawing::RGB(255, 255, 255));
    AttachDevice(&impl_->device);
}

Printer::~Printer() {
    AttachDevice(nullptr);
    if (impl_->target.isActive()) impl_->target.end();
}

namespace {

// The job, sent off the GUI thread. A job that the scheduler took only after
// the wait had given up is cancelled again: the user was told it failed.
struct Submitted {
    bool sent = false;
    int job = 0;
    std::string reason;
};

Submitted Submit(const std::string& path, const std::string& title, int quality) {
    CallResult<Submitted> call = CallScheduler<Submitted>(
        [path, title, quality](SchedulerCall& c) {
            c.SetScheduler(SchedulerName());
            Submitted s;
            s.sent = SubmitPdf(path, title, quality, &s.reason, &s.job, [&c] { return !c.Abandoned(); });
            return s;
        },
        [](Submitted& late) {
            if (late.sent) CancelJob(late.job);
        });
    switch (call.end) {
    case SchedulerCall::End::Answered:
        return *call.value;
    case SchedulerCall::End::NoAnswer:
        return Submitted{false, 0, NoAnswerReason(call.scheduler)};
    case SchedulerCall::End::ProgramEnded:
        break;
    }
    return Submitted{};
}

}  // namespace

void Printer::EndDoc() {
    Impl& d = *impl_;
    if (!d.pageBegun) return;
    d.endPage();
    std::string error = d.pageError;
    const QString path = d.pagePath;
    const int jobQuality = d.pageSetup.quality;
    if (error.empty() && !toolkit::App::Ended()) {
        if (!d.testDir.isEmpty()) {
            ++d.testDocuments;
            d.lastTestOutput = path.toStdString();
        } else {
            const Submitted s = Submit(path.toStdString(), DocumentTitle(), jobQuality);
            if (s.sent) d.lastJobId = s.job;
            else error = WithReason(kCannotSend, s.reason);
        }
    }
    d.forgetPage();
    // The program ended while it waited for the scheduler: nothing more to say.
    if (toolkit::App::Ended()) throw toolkit::ProgramEnded{};
    if (!error.empty()) throw PrinterError(error);
}

int Printer::PrintQuality() {
    Impl& d = *impl_;
    if (!d.qualityKnown) {
        std::string reason;
        if (const std::optional<DefaultPrinter> printer = d.findPrinter(&reason, nullptr)) {
            d.quality = printer->quality;
            d.qualityKnown = true;
        }
        if (toolkit::App::Ended()) throw toolkit::ProgramEnded{};
    }
    return d.quality;
}

void Printer::SetPrintQuality(int quality) {
    Impl& d = *impl_;
    d.quality = quality;
    d.qualityKnown = true;
    // A page already begun keeps its resolution; the next one is drawn anew.
    if (!d.pageBegun) d.pageSetup = PageSetup{};
}

int Printer::LastJobId() const { return impl_->lastJobId; }

void Printer::SetOutputForTesting(const std::string& dir) { impl_->testDir = QString::fromStdString(dir); }

void Printer::SetDefaultPrinterForTesting(std::optional<DefaultPrinter> printer) {
    impl_->testPrinterSet = true;
    impl_->testPrinter = std::move(printer);
    if (!impl_->pageBegun) impl_->pageSetup = PageSetup{};
}

std::string Printer::LastOutputForTesting() const { return impl_->lastTestOutput; }

void Printer::ResetForTesting() {
    Impl& d = *impl_;
    d.endPage();
    d.forgetPage();
    d.qualityKnown = false;
    d.quality = 0;
    d.lastJobId = 0;
    d.testPrinterSet = false;
    d.testPrinter.reset();
    d.testDir.clear();
    d.testDocuments = 0;
    d.lastTestOutput.clear();
    SetForeColor(drawing::RGB(0, 0, 0));
    SetBackColor(drawing::RGB(255, 255, 255));
    SetFont(drawing::Font{});
    ScaleTwips();
}

Printer& ThePrinter() { return toolkit::Lifelong<Printer>(); }

}  // namespace pendara::print
