/*
 * Answers for the print system by reading two public settings afresh at each call: cupsPrinter
 * decides who names the default printer, outputDir who takes the documents. The two are
 * independent, so a made-up printer can still send through CUPS. A document's path is chosen in
 * NewDocument and recorded in Send, so outputDir has to stay the same between the two.
 */
#include "curve/print/test_spooler.h"

#include <QDir>
#include <QFile>

#include "curve/print/cups_spooler.h"
#include "curve/print/page.h"
#include "curve/print/printer_testing.h"

namespace pendara::print::testing {
namespace {

// The test printer's printable area lies this far inside an A4 sheet.
constexpr double kTestMarginInch = 0.25;
constexpr const char* kCannotWrite = "印刷データを書き込めないため、印刷できません。";

}  // namespace

TestSpooler::TestSpooler() : cups_(CupsSpooler()) {}
TestSpooler::~TestSpooler() = default;

std::optional<DefaultPrinter> TestSpooler::FindPrinter(std::string* reason, QPageLayout* layout) {
    if (cupsPrinter) return cups_->FindPrinter(reason, layout);
    if (layout) *layout = A4Layout(kTestMarginInch * 72);
    return printer;
}

std::unique_ptr<QFileDevice> TestSpooler::NewDocument(std::string* message) {
    if (outputDir.empty()) return cups_->NewDocument(message);
    // Only Send raises documents, so with 2 sent the next file is print-3.pdf, and one that was
    // never sent is overwritten by its successor.
    pending_ = QDir(QString::fromStdString(outputDir)).filePath(QStringLiteral("print-%1.pdf").arg(documents + 1)).toStdString();
    auto file = std::make_unique<QFile>(QString::fromStdString(pending_));
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *message = kCannotWrite;
        return nullptr;
    }
    return file;
}

std::string TestSpooler::DocumentFolder() const { return outputDir.empty() ? cups_->DocumentFolder() : outputDir; }

int TestSpooler::Send(QFileDevice& document, const std::string& title, int quality, std::string* reason) {
    if (outputDir.empty()) return cups_->Send(document, title, quality, reason);
    lastOutput = pending_;
    return ++documents;
}

TestSpooler& UseTestSpooler() {
    auto spooler = std::make_unique<TestSpooler>();
    // Taken before the move, which leaves the pointer null.
    TestSpooler& s = *spooler;
    RestartThePrinter(std::move(spooler));
    return s;
}

}  // namespace pendara::print::testing
