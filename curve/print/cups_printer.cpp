#include "curve/print/cups_printer.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "curve/print/cups_library.h"
#include "curve/print/scheduler_call.h"

namespace pendara::print {
namespace {

constexpr int kDraft = -1;
constexpr int kLow = -2;
constexpr int kMedium = -3;
constexpr int kHigh = -4;

constexpr int kMinDpi = 72;
constexpr int kMaxDpi = 2400;

// How long a connection to the scheduler may take to open.
constexpr int kConnectMs = 30000;

constexpr const char* kNoDefault = "No default printer is set up";
constexpr const char* kGivenUp = "The job was given up";
constexpr const char* kLost = "The connection to CUPS was lost";
constexpr const char* kNotIpp = "CUPS answered with something that is not IPP";

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

std::string CannotReach() { return "Cannot reach CUPS at " + SchedulerName(); }

// A connection of the call's own, shown to the call while it is open.
class Connection {
public:
    Connection(const CupsLibrary& cups, SchedulerCall* call) : cups_(cups), call_(call) {
        http_ = cups.httpConnect2(cups.cupsServer(), cups.ippPort(), nullptr, AF_UNSPEC, cups.cupsEncryption(), 1,
                                  kConnectMs, nullptr);
        if (http_ && call_) call_->SetConnection(cups.httpGetFd(http_));
    }
    ~Connection() {
        if (!http_) return;
        if (call_) call_->SetConnection(-1);
        cups_.httpClose(http_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    http_t* get() const { return http_; }
    bool Abandoned() const { return call_ && call_->Abandoned(); }

    // The connection failed under the last request: cut, or answered with
    // what could not be read as IPP.
    bool Broken() const { return http_ && cups_.httpError(http_) != 0; }

    // Why the last request on this connection failed, in words that say
    // what happened: libcups words a cut connection by errno ("Success"
    // after a plain end of the stream), and an answer it could not read as
    // IPP like one it could not get at all.
    std::string Failure() const {
        if (Abandoned()) return kGivenUp;
        const ipp_status_t status = cups_.cupsLastError();
        const char* text = cups_.cupsLastErrorString();
        const std::string said = text ? text : "";
        const int broken = http_ ? cups_.httpError(http_) : 0;
        if (broken == EINVAL) return kNotIpp;
        if (broken != 0) return kLost;
        if (status < IPP_STATUS_ERROR_INTERNAL) return said.empty() ? "CUPS refused the request" : said;
        if (status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE) return CannotReach();
        return said.empty() || said == "Success" ? kLost : said;
    }

private:
    const CupsLibrary& cups_;
    SchedulerCall* call_;
    http_t* http_ = nullptr;
};

struct DestDeleter {
    const CupsLibrary* cups;
    void operator()(cups_dest_t* dest) const { cups->cupsFreeDests(1, dest); }
};
using DestPtr = std::unique_ptr<cups_dest_t, DestDeleter>;

struct InfoDeleter {
    const CupsLibrary* cups;
    void operator()(cups_dinfo_t* info) const { cups->cupsFreeDestInfo(info); }
};
using InfoPtr = std::unique_ptr<cups_dinfo_t, InfoDeleter>;

// The default destination, or the reason there is none. The lookup says
// only "not found", whether the scheduler cannot be reached, has no default
// queue, or lacks the queue the user named (LPDEST, PRINTER, lpoptions); a
// request of its own to the scheduler tells the first apart.
DestPtr DefaultDest(const CupsLibrary& cups, const Connection& http, std::string* error) {
    DestPtr dest(cups.cupsGetNamedDest(http.get(), nullptr, nullptr), DestDeleter{&cups});
    if (dest) return dest;
    if (cups.cupsLastError() >= IPP_STATUS_ERROR_INTERNAL || http.Broken()) {
        SetError(error, http.Failure());
        return dest;
    }
    cups.ippDelete(cups.cupsDoRequest(http.get(), cups.ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/"));
    if (cups.cupsLastError() >= IPP_STATUS_ERROR_INTERNAL) {
        SetError(error, http.Failure());
    } else if (const char* name = cups.cupsGetDefault2(http.get())) {
        SetError(error, std::string("The default printer \"") + name + "\" is not set up");
    } else {
        SetError(error, kNoDefault);
    }
    return dest;
}

int CodeForIppQuality(int ippQuality) {
    switch (ippQuality) {
    case IPP_QUALITY_DRAFT: return kDraft;
    case IPP_QUALITY_NORMAL: return kMedium;
    case IPP_QUALITY_HIGH: return kHigh;
    default: return 0;
    }
}

const char* IppQualityForCode(int code) {
    switch (code) {
    case kDraft:
    case kLow: return "3";
    case kMedium: return "4";
    case kHigh: return "5";
    default: return nullptr;
    }
}

int DpiOf(const CupsLibrary& cups, ipp_attribute_t* resolution) {
    ipp_res_t units = IPP_RES_PER_INCH;
    int yres = 0;
    const int xres = cups.ippGetResolution(resolution, 0, &yres, &units);
    if (units == IPP_RES_PER_CM) return static_cast<int>(std::lround(xres * 2.54));
    return xres;
}

int DefaultQuality(const CupsLibrary& cups, http_t* http, cups_dest_t* dest, cups_dinfo_t* info) {
    if (!info) return kMedium;
    if (ipp_attribute_t* q = cups.cupsFindDestDefault(http, dest, info, "print-quality")) {
        if (const int code = CodeForIppQuality(cups.ippGetInteger(q, 0))) return code;
    }
    if (ipp_attribute_t* r = cups.cupsFindDestDefault(http, dest, info, "printer-resolution")) {
        if (cups.ippGetValueTag(r) == IPP_TAG_RESOLUTION) {
            if (const int dpi = DpiOf(cups, r); dpi > 0) return dpi;
        }
    }
    return kMedium;
}

// Hundredths of a millimetre to points.
double Points(int hundredthsMm) { return hundredthsMm * 72.0 / 2540.0; }

PrinterPage DefaultPage(const CupsLibrary& cups, http_t* http, cups_dest_t* dest, cups_dinfo_t* info) {
    PrinterPage page;
    if (!info) return page;
    // The queue's default medium by its name: the media default that libcups
    // works out on its own may be another size.
    cups_size_t size{};
    ipp_attribute_t* media = cups.cupsFindDestDefault(http, dest, info, "media");
    const char* name = media ? cups.ippGetString(media, 0, nullptr) : nullptr;
    if (!(name && cups.cupsGetDestMediaByName(http, dest, info, name, 0, &size)) &&
        !cups.cupsGetDestMediaDefault(http, dest, info, 0, &size))
        return page;
    if (size.width <= 0 || size.length <= 0) return page;
    page.width = Points(size.width);
    page.length = Points(size.length);
    page.left = Points(size.left);
    page.top = Points(size.top);
    page.right = Points(size.right);
    page.bottom = Points(size.bottom);
    return page;
}

const CupsLibrary* LoadedCups(std::string* error) {
    std::string reason;
    const CupsLibrary* cups = Cups(&reason);
    if (!cups) SetError(error, "The print system cannot be loaded: " + reason);
    return cups;
}

}  // namespace

std::optional<DefaultPrinter> FindDefaultPrinter(std::string* error, PrinterPage* page, SchedulerCall* call) {
    const CupsLibrary* cups = LoadedCups(error);
    if (!cups) return std::nullopt;
    if (call) call->SetScheduler(SchedulerName());
    const Connection http(*cups, call);
    if (!http.get()) {
        SetError(error, CannotReach());
        return std::nullopt;
    }
    DestPtr dest = DefaultDest(*cups, http, error);
    if (!dest) return std::nullopt;
    InfoPtr info(cups->cupsCopyDestInfo(http.get(), dest.get()), InfoDeleter{cups});
    const int quality = DefaultQuality(*cups, http.get(), dest.get(), info.get());
    if (page) *page = DefaultPage(*cups, http.get(), dest.get(), info.get());
    return DefaultPrinter{dest->name, quality};
}

std::string SchedulerName() {
    // The user's own words where there are some: libcups turns a name it
    // cannot use into something else (":" into "::631").
    if (const char* named = std::getenv("CUPS_SERVER"); named && *named) return named;
    const CupsLibrary* cups = Cups();
    if (!cups) return "CUPS";
    const std::string server = cups->cupsServer();
    if (!server.empty() && server.front() == '/') return server;
    return server + ":" + std::to_string(cups->ippPort());
}

bool SubmitDocument(int fd, const std::string& name, const std::string& title, int quality, std::string* error,
                    int* jobId, SchedulerCall* call) {
    const CupsLibrary* cups = LoadedCups(error);
    if (!cups) return false;
    if (call) call->SetScheduler(SchedulerName());
    const Connection http(*cups, call);
    if (!http.get()) {
        SetError(error, CannotReach());
        return false;
    }
    DestPtr dest = DefaultDest(*cups, http, error);
    if (!dest) return false;
    if (http.Abandoned()) {
        SetError(error, kGivenUp);
        return false;
    }

    cups_option_t* options = nullptr;
    int count = 0;
    if (const char* ippQuality = IppQualityForCode(quality)) {
        count = cups->cupsAddOption("print-quality", ippQuality, count, &options);
    } else if (quality > 0) {
        const std::string dpi = std::to_string(quality) + "dpi";
        count = cups->cupsAddOption("printer-resolution", dpi.c_str(), count, &options);
    }
    // The job, then its one document, as cupsPrintFile2 sends them; in two
    // steps, so that a caller who gave up meanwhile gets no document sent.
    if (call) call->SetJob(kJobBeingMade);
    const int job = cups->cupsCreateJob(http.get(), dest->name, title.c_str(), count, options);
    cups->cupsFreeOptions(count, options);
    if (job <= 0) {
        SetError(error, http.Failure());
        // Refused, or cut short: libcups cannot always tell the two apart,
        // and a job may have been made. The call still says kJobBeingMade,
        // and the caller looks for it.
        return false;
    }
    if (call) call->SetJob(job);
    if (jobId) *jobId = job;
    bool sent = false;
    if (http.Abandoned()) {
        SetError(error, kGivenUp);
    } else {
        http_status_t status =
            cups->cupsStartDocument(http.get(), dest->name, job, name.c_str(), CUPS_FORMAT_AUTO, 1);
        char buffer[32768];
        off_t at = 0;
        ssize_t bytes = 0;
        while (status == HTTP_STATUS_CONTINUE && (bytes = pread(fd, buffer, sizeof buffer, at)) > 0) {
            at += bytes;
            status = cups->cupsWriteRequestData(http.get(), buffer, static_cast<size_t>(bytes));
        }
        if (bytes < 0) {
            SetError(error, std::string("Cannot read the document: ") + std::strerror(errno));
        } else if (status != HTTP_STATUS_CONTINUE || cups->cupsFinishDocument(http.get(), dest->name) != IPP_STATUS_OK) {
            SetError(error, http.Failure());
        } else {
            sent = true;
        }
    }
    if (sent) return true;
    // What the scheduler said stays the reason, not the cancelling's. A
    // connection cut by the caller cancels nothing: the caller does that.
    if (!http.Abandoned()) {
        const std::string reason = error ? *error : std::string();
        if (cups->cupsCancelJob2(http.get(), dest->name, job, 0) == IPP_STATUS_OK && call) call->SetJob(0);
        SetError(error, reason);
    }
    return false;
}

bool SubmitPdf(const std::string& pdfPath, const std::string& title, int quality, std::string* error, int* jobId) {
    const int fd = open(pdfPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const std::string reason = "Cannot read " + pdfPath + ": " + std::strerror(errno);
        // No printer is the first reason, as it would be with the file there.
        if (FindDefaultPrinter(error)) SetError(error, reason);
        return false;
    }
    const std::string::size_type slash = pdfPath.rfind('/');
    const std::string name = slash == std::string::npos ? pdfPath : pdfPath.substr(slash + 1);
    const bool sent = SubmitDocument(fd, name, title, quality, error, jobId);
    close(fd);
    return sent;
}

bool CancelJob(int jobId, bool* reached) {
    if (reached) *reached = false;
    const CupsLibrary* cups = Cups();
    if (!cups) return false;
    const Connection http(*cups, nullptr);
    if (!http.get()) return false;
    const ipp_status_t status = cups->cupsCancelJob2(http.get(), nullptr, jobId, 0);
    if (reached) *reached = status < IPP_STATUS_ERROR_INTERNAL && !http.Broken();
    return status == IPP_STATUS_OK;
}

bool CancelJobsNamed(const std::string& title, long from, long to) {
    const CupsLibrary* cups = Cups();
    if (!cups) return false;
    const Connection http(*cups, nullptr);
    if (!http.get()) return false;
    cups_job_t* jobs = nullptr;
    const int count = cups->cupsGetJobs2(http.get(), &jobs, nullptr, 1, CUPS_WHICHJOBS_ACTIVE);
    if (count < 0) return false;
    for (int i = 0; i < count; ++i)
        if (title == jobs[i].title && jobs[i].creation_time >= from && jobs[i].creation_time <= to)
            cups->cupsCancelJob2(http.get(), jobs[i].dest, jobs[i].id, 0);
    cups->cupsFreeJobs(count, jobs);
    return count >= 0 && cups->cupsLastError() < IPP_STATUS_ERROR_INTERNAL;
}

int ResolutionForQuality(int quality) {
    switch (quality) {
    case kDraft:
    case kLow: return 300;
    case kMedium: return 600;
    case kHigh: return 1200;
    default: return quality > 0 ? std::clamp(quality, kMinDpi, kMaxDpi) : 600;
    }
}

}  // namespace pendara::print
