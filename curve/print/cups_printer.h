// The default printer through libcups: what it is, how fine it prints by
// default, and sending it a finished PDF at one of the print-quality codes.
// No toolkit here: the page is drawn elsewhere (at ResolutionForQuality dots
// per inch) and handed over as a file.
//
// Quality codes are the Windows ones the windows deal in: -1 draft, -2 low,
// -3 medium, -4 high, or a positive resolution in dots per inch. IPP knows
// only three levels, so draft and low both go out as IPP draft:
//
//   code   print-quality sent   drawn at
//   -1     3 (draft)             300 dpi
//   -2     3 (draft)             300 dpi
//   -3     4 (normal)            600 dpi
//   -4     5 (high)             1200 dpi
//   dpi    printer-resolution   dpi, kept within 72..2400
//   other  nothing (the queue's   600 dpi
//          own default)
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace pendara::print {

struct DefaultPrinter {
    std::string name;
    int quality;  // a code as above
};

// The default queue (the user's own choice first, as lp would take it:
// LPDEST, PRINTER, lpoptions, then the scheduler's) and its default quality:
// its print-quality default as a code, else its default resolution in dots
// per inch, else -3. nullopt with a readable reason when CUPS cannot be
// reached, no default is set, or the default names no queue.
std::optional<DefaultPrinter> FindDefaultPrinter(std::string* error);

// Sends the PDF file to the default queue as one job named `title` with the
// option for `quality`. Returns false with the reason when there is no
// default queue or CUPS refuses the job (a missing file included); *jobId
// gets the job number on success and is left alone otherwise. mayGoOn,
// when given, is asked before the job is made and again before its document
// goes: false sends nothing more (a job made already is cancelled) and
// fails.
bool SubmitPdf(const std::string& pdfPath, const std::string& title, int quality,
               std::string* error, int* jobId = nullptr, const std::function<bool()>& mayGoOn = {});

// Cancels a job that SubmitPdf sent. False when CUPS refuses.
bool CancelJob(int jobId);

// Where libcups looks for the scheduler from this thread: a socket path, or
// host and port.
std::string SchedulerName();

// Dots per inch at which a page for `quality` should be drawn.
int ResolutionForQuality(int quality);

}  // namespace pendara::print
