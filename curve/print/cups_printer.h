// The default printer through libcups: what it is, its page, how fine it
// prints by default, and sending it a finished PDF at one of the
// print-quality codes. No toolkit here: the page is drawn elsewhere (at
// ResolutionForQuality dots per inch) and handed over as a file. libcups
// is loaded at the first call (cups_library.h); where it cannot be, every
// call fails as with no print system.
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

#include <optional>
#include <string>

namespace pendara::print {

class SchedulerCall;

struct DefaultPrinter {
    std::string name;
    int quality;  // a code as above
};

// A queue's default medium in points, with its printable area as margins;
// width 0 where the queue names none.
struct PrinterPage {
    double width = 0, length = 0;
    double left = 0, top = 0, right = 0, bottom = 0;
};

// Each call below holds a connection of its own to the scheduler. Given a
// call (scheduler_call.h), it shows the call the connection, so that a
// caller who gives up can cut it, and stops before each step that commits
// once the call is abandoned.

// The default queue (the user's own choice first, as lp would take it:
// LPDEST, PRINTER, lpoptions, then the scheduler's) and its default quality:
// its print-quality default as a code, else its default resolution in dots
// per inch, else -3; with page, its default medium. nullopt with a readable
// reason when CUPS cannot be reached, no default is set, or the default
// names no queue.
std::optional<DefaultPrinter> FindDefaultPrinter(std::string* error, PrinterPage* page = nullptr,
                                                 SchedulerCall* call = nullptr);

// Sends the PDF document read from fd (from its start) to the default
// queue as one job named `title`, its document named `name`, with the
// option for `quality`. Returns false with the reason when there is no
// default queue, CUPS refuses the job, or the connection fails. *jobId gets
// the job's number once it is made. A job made and then not sent whole is
// cancelled, unless the call was abandoned (its connection cut): the caller
// cancels it then (CancelJob).
bool SubmitDocument(int fd, const std::string& name, const std::string& title, int quality, std::string* error,
                    int* jobId = nullptr, SchedulerCall* call = nullptr);

// The same with the document read from a file.
bool SubmitPdf(const std::string& pdfPath, const std::string& title, int quality, std::string* error,
               int* jobId = nullptr);

// Cancels a job that SubmitDocument made. False when CUPS refuses (one
// that is done already, say), or cannot be asked: *reached says which.
bool CancelJob(int jobId, bool* reached = nullptr);

// A job whose number never came back (the answer to its making was cut):
// cancels this user's unfinished jobs named title and made within
// [from, to] (seconds since the epoch). False when CUPS cannot be asked.
bool CancelJobsNamed(const std::string& title, long from, long to);

// What SchedulerCall::Job holds while a job is being made, its number not
// yet known.
inline constexpr int kJobBeingMade = -1;

// Where libcups looks for the scheduler from this thread, as the user named
// it (CUPS_SERVER) or else as libcups found it: a socket path, or host and
// port.
std::string SchedulerName();

// Dots per inch at which a page for `quality` should be drawn.
int ResolutionForQuality(int quality);

}  // namespace pendara::print
