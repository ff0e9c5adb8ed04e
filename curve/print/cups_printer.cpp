#include "curve/print/cups_printer.h"

#include <cups/cups.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>

namespace pendara::print {
namespace {

constexpr int kDraft = -1;
constexpr int kLow = -2;
constexpr int kMedium = -3;
constexpr int kHigh = -4;

constexpr int kMinDpi = 72;
constexpr int kMaxDpi = 2400;

constexpr const char* kNoDefault = "No default printer is set up";
constexpr const char* kGivenUp = "The job was given up";

struct DestDeleter {
    void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};
using DestPtr = std::unique_ptr<cups_dest_t, DestDeleter>;

struct InfoDeleter {
    void operator()(cups_dinfo_t* info) const { cupsFreeDestInfo(info); }
};
using InfoPtr = std::unique_ptr<cups_dinfo_t, InfoDeleter>;

struct FileCloser {
    void operator()(cups_file_t* file) const { cupsFileClose(file); }
};
using FilePtr = std::unique_ptr<cups_file_t, FileCloser>;

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// The default destination, or the reason there is none. The lookup says
// only "not found", whether the scheduler cannot be reached, has no default
// queue, or lacks the queue the user named (LPDEST, PRINTER, lpoptions); a
// request of its own to the scheduler tells the first apart.
DestPtr DefaultDest(std::string* error) {
    DestPtr dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr));
    if (dest) return dest;
    ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/"));
    if (cupsLastError() >= IPP_STATUS_ERROR_INTERNAL) {
        // libcups' own text for a refused connection is only "Bad file
        // descriptor", so the reason names the place instead.
        SetError(error, "Cannot reach CUPS at " + SchedulerName());
    } else if (const char* name = cupsGetDefault2(CUPS_HTTP_DEFAULT)) {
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

int DpiOf(ipp_attribute_t* resolution) {
    ipp_res_t units = IPP_RES_PER_INCH;
    int yres = 0;
    const int xres = ippGetResolution(resolution, 0, &yres, &units);
    if (units == IPP_RES_PER_CM) return static_cast<int>(std::lround(xres * 2.54));
    return xres;
}

int DefaultQuality(cups_dest_t* dest) {
    InfoPtr info(cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest));
    if (!info) return kMedium;
    if (ipp_attribute_t* q = cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info.get(), "print-quality")) {
        if (const int code = CodeForIppQuality(ippGetInteger(q, 0))) return code;
    }
    if (ipp_attribute_t* r = cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info.get(), "printer-resolution")) {
        if (ippGetValueTag(r) == IPP_TAG_RESOLUTION) {
            if (const int dpi = DpiOf(r); dpi > 0) return dpi;
        }
    }
    return kMedium;
}

}  // namespace

std::optional<DefaultPrinter> FindDefaultPrinter(std::string* error) {
    DestPtr dest = DefaultDest(error);
    if (!dest) return std::nullopt;
    return DefaultPrinter{dest->name, DefaultQuality(dest.get())};
}

std::string SchedulerName() {
    const std::string server = cupsServer();
    if (!server.empty() && server.front() == '/') return server;
    return server + ":" + std::to_string(ippPort());
}

bool SubmitPdf(const std::string& pdfPath, const std::string& title, int quality,
               std::string* error, int* jobId, const std::function<bool()>& mayGoOn) {
    const auto stopped = [&] { return mayGoOn && !mayGoOn(); };
    DestPtr dest = DefaultDest(error);
    if (!dest) return false;
    FilePtr file(cupsFileOpen(pdfPath.c_str(), "rb"));
    if (!file) {
        SetError(error, "Cannot read " + pdfPath + ": " + std::strerror(errno));
        return false;
    }
    if (stopped()) {
        SetError(error, kGivenUp);
        return false;
    }

    cups_option_t* options = nullptr;
    int count = 0;
    if (const char* ippQuality = IppQualityForCode(quality)) {
        count = cupsAddOption("print-quality", ippQuality, count, &options);
    } else if (quality > 0) {
        const std::string dpi = std::to_string(quality) + "dpi";
        count = cupsAddOption("printer-resolution", dpi.c_str(), count, &options);
    }
    // The job, then its one document, as cupsPrintFile2 sends them; in two
    // steps, so that a caller who gave up meanwhile gets no document sent.
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, dest->name, title.c_str(), count, options);
    cupsFreeOptions(count, options);
    if (job <= 0) {
        SetError(error, cupsLastErrorString());
        return false;
    }
    bool sent = false;
    if (stopped()) {
        SetError(error, kGivenUp);
    } else {
        const std::string::size_type slash = pdfPath.rfind('/');
        const std::string document = slash == std::string::npos ? pdfPath : pdfPath.substr(slash + 1);
        http_status_t status =
            cupsStartDocument(CUPS_HTTP_DEFAULT, dest->name, job, document.c_str(), CUPS_FORMAT_AUTO, 1);
        char buffer[32768];
        ssize_t bytes = 0;
        while (status == HTTP_STATUS_CONTINUE && (bytes = cupsFileRead(file.get(), buffer, sizeof buffer)) > 0)
            status = cupsWriteRequestData(CUPS_HTTP_DEFAULT, buffer, static_cast<size_t>(bytes));
        if (status != HTTP_STATUS_CONTINUE ||
                   cupsFinishDocument(CUPS_HTTP_DEFAULT, dest->name) != IPP_STATUS_OK) {
            SetError(error, cupsLastErrorString());
        } else {
            sent = true;
        }
    }
    if (!sent) {
        // What the scheduler said stays the reason, not the cancelling's.
        const std::string reason = error ? *error : std::string();
        cupsCancelJob2(CUPS_HTTP_DEFAULT, dest->name, job, 0);
        SetError(error, reason);
        return false;
    }
    if (jobId) *jobId = job;
    return true;
}

bool CancelJob(int jobId) { return cupsCancelJob2(CUPS_HTTP_DEFAULT, nullptr, jobId, 0) == IPP_STATUS_OK; }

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
