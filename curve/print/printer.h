#pragma once
// The default printer as a drawing surface. One page at a time, measured in
// twips from the top-left corner of the printable area, y growing downward.
// The page begins with the first drawing operation; EndDoc ends it and sends
// it through CUPS at the print quality set here.
//
// Whatever asks CUPS (the first drawing of a page, EndDoc, PrintQuality)
// waits for it at most kSchedulerDeadline, the windows' events handled
// meanwhile (scheduler_call.h); where the program ends during such a wait,
// EndDoc and PrintQuality throw toolkit::ProgramEnded.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "curve/print/cups_printer.h"
#include "curve/drawing/surface.h"

namespace pendara::print {

// Why a page could not be printed, worded for the user.
class PrinterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Printer : public drawing::Surface {
public:
    Printer();
    ~Printer();

    // Ends the page and sends it to the default printer. Throws PrinterError
    // when there is no printer or print system (or it does not answer in
    // time), when the page could not be drawn or written whole, or when the
    // job is refused; nothing is sent then, the page is gone either way and
    // the next drawing begins a new one. Without a page it does nothing.
    void EndDoc();

    // The print-quality codes -1 draft, -2 low, -3 medium, -4 high, or a
    // resolution in dots per inch. Starts at what the default printer reports
    // (0 while no printer has been found) and keeps what is set for the run.
    int PrintQuality();
    void SetPrintQuality(int quality);

    // The id of the last job the print system accepted (0: none yet).
    int LastJobId() const;

    // Tests: EndDoc writes each document as dir/print-N.pdf (N from 1) in
    // place of printing it; an empty dir prints again.
    void SetOutputForTesting(const std::string& dir);
    // Tests: the printer that counts as the default one (an A4 page with
    // quarter-inch margins), or none at all; without this call it is CUPS's.
    void SetDefaultPrinterForTesting(std::optional<DefaultPrinter> printer);
    // Tests: the path of the last document written to the test output.
    std::string LastOutputForTesting() const;
    // Tests: back to the state at program start (no page, quality unknown,
    // CUPS's printer, real printing).
    void ResetForTesting();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// The program's printer; it lives for the whole run.
Printer& ThePrinter();

}  // namespace pendara::print
