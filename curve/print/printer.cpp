/*
 * Gathers drawing into a PDF and hands it to the spooler when EndDoc is called. The first drawing
 * reaches BeginPage through the device and its engine; that resolves the setup and opens the chain
 * of file, PageFile, PDF writer and painter. A failure on the way is kept in pageError, and
 * drawing goes on without effect until EndDoc throws it. EndDoc finishes the file, sends it and
 * forgets the page, while the quality and the last job's number stay for the next one.
 */
#include "curve/print/printer.h"

#include <QPainter>
#include <QPdfWriter>
#include <new>
#include <utility>

#include "curve/print/cups_spooler.h"
#include "curve/print/input_hold.h"
#include "curve/print/page.h"
#include "curve/print/page_device.h"
#include "curve/print/page_file.h"
#include "curve/print/printer_testing.h"
#include "curve/toolkit/app.h"
#include "curve/toolkit/lifelong.h"

namespace pendara::print {
namespace {

std::string DocumentTitle() {
    const std::string title = toolkit::App::Title();
    return title.empty() ? std::string("Pendara'") : title;
}

constexpr const char* kNoPrinter = "既定のプリンタが見つからないため、印刷できません。";
constexpr const char* kCannotSend = "プリンタに送れませんでした。";
constexpr const char* kCannotWrite = "印刷データを書き込めないため、印刷できません。";
constexpr const char* kNoMemory = "メモリが足りないため、印刷できません。";

std::string WithReason(const char* message, const std::string& reason) {
    return reason.empty() ? std::string(message) : message + ("\n(" + reason + ")");
}

}  // namespace

struct Printer::Impl final : Page {
    Impl(Printer& p, std::unique_ptr<Spooler> s) : owner(p), spooler(std::move(s)), device(*this) {}

    const PageSetup& Setup() override;
    void BeginPage() override;
    QPainter* Drawing() override { return !outOfMemory && target.isActive() ? &target : nullptr; }
    void OutOfMemory() override;

    // Ends the surface's painter and the page, finishing the file.
    void endPage();
    void forgetPage();

    Printer& owner;
    std::unique_ptr<Spooler> spooler;
    PageDevice device;
    PageSetup pageSetup;

    bool qualityKnown = false;
    int quality = 0;
    int lastJobId = 0;

    bool pageBegun = false;
    bool outOfMemory = false;
    std::string pageError;
    std::unique_ptr<QFileDevice> file;
    std::unique_ptr<PageFile> output;
    std::unique_ptr<QPdfWriter> writer;
    // Declared last so that it is destroyed first: the painter needs the writer, the writer its
    // output, and the output the file.
    QPainter target;
};

const PageSetup& Printer::Impl::Setup() {
    PageSetup& s = pageSetup;
    if (s.resolved) return s;
    s = PageSetup{};
    // Set before the spooler is asked, so a failed search is remembered too and not repeated until
    // the setup is reset.
    s.resolved = true;
    std::string reason;
    QPageLayout layout;
    const std::optional<DefaultPrinter> printer = spooler->FindPrinter(&reason, &layout);
    if (printer) {
        // A quality the program has set, or one taken from a printer earlier, wins over this
        // printer's default.
        if (!qualityKnown) {
            quality = printer->quality;
            qualityKnown = true;
        }
        s.quality = quality;
        s.dpi = ResolutionForQuality(quality);
        // A resolution of zero would leave no dots and make the device's metric divide by zero.
        if (s.dpi <= 0) s.dpi = kFallbackDpi;
        s.layout = layout;
    } else {
        s.error = WithReason(kNoPrinter, reason);
    }
    // The area inside the margins. A4 with no margins is 595 by 842 points, so 11900 by 16840
    // twips.
    const QRectF paint = s.layout.paintRect(QPageLayout::Point);
    s.twips = paint.size() * 20.0;  // 20 twips to the point
    s.dots = s.layout.paintRectPixels(s.dpi).size();
    return s;
}

void Printer::Impl::BeginPage() {
    if (pageBegun) return;
    // Set even when beginning fails, so a failed start is not tried again at each drawing and
    // EndDoc still has its error to throw.
    pageBegun = true;
    const PageSetup& s = Setup();
    if (!s.error.empty()) {
        pageError = s.error;
        return;
    }
    try {
        file = spooler->NewDocument(&pageError);
        if (!file) return;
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
    } catch (const std::bad_alloc&) {
        OutOfMemory();
    }
}

void Printer::Impl::OutOfMemory() {
    outOfMemory = true;
    pageError = kNoMemory;
}

void Printer::Impl::endPage() {
    // Detaching ends a painter the surface may still hold (a batch left open).
    owner.AttachDevice(nullptr);
    owner.AttachDevice(&device);
    try {
        // The order matters: ending the painter writes the rest of the PDF, which must pass
        // through the output before Finish flushes the file and reports a failed write. The checks
        // for an empty pageError let the earlier failure stand.
        if (target.isActive() && !target.end() && pageError.empty()) pageError = kCannotWrite;
        writer.reset();
        std::string reason;
        if (output && !output->Finish(&reason) && pageError.empty())
            pageError = WithReason(kCannotWrite, spooler->DocumentFolder() + ": " + reason);
    } catch (const std::bad_alloc&) {
        OutOfMemory();
    }
    output.reset();
}

void Printer::Impl::forgetPage() {
    pageBegun = false;
    outOfMemory = false;
    pageError.clear();
    output.reset();
    file.reset();
    pageSetup = PageSetup{};
    owner.SetCurrentX(0);
    owner.SetCurrentY(0);
}

Printer::Printer(std::unique_ptr<Spooler> spooler) : impl_(std::make_unique<Impl>(*this, std::move(spooler))) {
    SetForeColor(drawing::RGB(0, 0, 0));
    SetBackColor(drawing::RGB(255, 255, 255));
    AttachDevice(&impl_->device);
}

// Detaches first, because impl_ and the device in it are gone before the base class is destroyed.
// A page not ended is dropped, not sent.
Printer::~Printer() {
    AttachDevice(nullptr);
    if (impl_->target.isActive()) impl_->target.end();
}

void Printer::EndDoc() {
    Impl& d = *impl_;
    if (!d.pageBegun) return;
    d.endPage();
    std::string error = d.pageError;
    if (error.empty() && !toolkit::App::Ended()) {
        std::string reason;
        try {
            // The quality the page was set up with, not the current one: SetPrintQuality may have
            // changed that since the page began.
            if (const int job = d.spooler->Send(*d.file, DocumentTitle(), d.pageSetup.quality, &reason))
                d.lastJobId = job;
            else
                error = WithReason(kCannotSend, reason);
        } catch (const std::bad_alloc&) {
            error = kNoMemory;
        }
    }
    // Comes before the throws below, so that the next page starts anew even after a failure. It
    // clears pageError, which is why the error was copied.
    d.forgetPage();
    // The program ended while it waited for the scheduler: nothing more to say.
    if (toolkit::App::Ended()) throw toolkit::ProgramEnded{};
    // One press, one job: what was clicked or typed meanwhile goes nowhere.
    DropInputSoFar();
    if (!error.empty()) throw PrinterError(error);
}

// With no printer found and no quality set, this gives 0 and asks again at the next call.
int Printer::PrintQuality() {
    Impl& d = *impl_;
    if (!d.qualityKnown) {
        std::string reason;
        if (const std::optional<DefaultPrinter> printer = d.spooler->FindPrinter(&reason, nullptr)) {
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

// 0 until a job has been sent; a failed print leaves the number of the job before it.
int Printer::LastJobId() const { return impl_->lastJobId; }

namespace {

std::unique_ptr<Printer>& ThePrinterSlot() { return toolkit::Lifelong<std::unique_ptr<Printer>>(); }

}  // namespace

Printer& ThePrinter() {
    std::unique_ptr<Printer>& printer = ThePrinterSlot();
    if (!printer) printer = std::make_unique<Printer>(CupsSpooler());
    return *printer;
}

// References got earlier from ThePrinter are void after this, and a page begun on the old printer
// is lost.
void testing::RestartThePrinter(std::unique_ptr<Spooler> spooler) {
    ThePrinterSlot() = std::make_unique<Printer>(spooler ? std::move(spooler) : CupsSpooler());
}

}  // namespace pendara::print
