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
#include "curve/print/spooler.h"
#include "curve/drawing/surface.h"

namespace pendara::print {

// Why a page could not be printed, worded for the user.
class PrinterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Printer : public drawing::Surface {
public:
    // spooler: where the pages go (CupsSpooler() in the program).
    explicit Printer(std::unique_ptr<Spooler> spooler);
    ~Printer();

    // Ends the page and sends it to the default printer. Throws PrinterError
    // when there is no printer or print system (or it does not answer in
    // time), when the page could not be drawn or written whole (for lack of
    // memory too), or when the job is refused; nothing is sent then, the
    // page is gone either way and the next drawing begins a new one.
    // Without a page it does nothing.
    void EndDoc();

    // The print-quality codes -1 draft, -2 low, -3 medium, -4 high, or a
    // resolution in dots per inch. Starts at what the default printer reports
    // (0 while no printer has been found) and keeps what is set for the run.
    int PrintQuality();
    void SetPrintQuality(int quality);

    // The id of the last job the print system accepted (0: none yet).
    int LastJobId() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// The program's printer, on CUPS's spooler; it lives for the whole run.
Printer& ThePrinter();

}  // namespace pendara::print
