// The libcups printing backend: the resolution table on its own, then, with
// a real scheduler and a PDF queue as the default (PENDARA_TEST_PRINTER and
// PENDARA_TEST_PDF_DIR, set up by scripts/with-services.sh), what the queue
// reports and what each job records; and a CUPS that cannot be reached.
#include "curve/print/cups_printer.h"

#include <cups/cups.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using pendara::print::FindDefaultPrinter;
using pendara::print::ResolutionForQuality;
using pendara::print::SubmitPdf;

struct ResolutionRow {
    const char* name;
    int quality;
    int dpi;
};

void PrintTo(const ResolutionRow& row, std::ostream* os) { *os << row.name; }

class ResolutionForQualityTest : public ::testing::TestWithParam<ResolutionRow> {};

TEST_P(ResolutionForQualityTest, GivesTheDrawingResolution) {
    EXPECT_EQ(ResolutionForQuality(GetParam().quality), GetParam().dpi);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ResolutionForQualityTest,
    ::testing::Values(ResolutionRow{"draft", -1, 300}, ResolutionRow{"low", -2, 300},
                      ResolutionRow{"medium", -3, 600}, ResolutionRow{"high", -4, 1200},
                      ResolutionRow{"dpi_150", 150, 150}, ResolutionRow{"dpi_72", 72, 72},
                      ResolutionRow{"dpi_below_72", 50, 72}, ResolutionRow{"dpi_1", 1, 72},
                      ResolutionRow{"dpi_2400", 2400, 2400},
                      ResolutionRow{"dpi_above_2400", 4800, 2400},
                      ResolutionRow{"zero", 0, 600}, ResolutionRow{"minus_5", -5, 600},
                      ResolutionRow{"most_negative", -32768, 600}),
    [](const auto& info) { return std::string(info.param.name); });

// A one-page PDF with one stroked line, its cross-reference table counted
// out so that strict readers take it too.
std::string TinyPdf() {
    const std::string content = "0 0 m 200 200 l S\n";
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char line[21];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// The job's attributes straight from the scheduler: lpstat does not show
// print-quality and libcups' job list does not carry it.
struct JobRecord {
    int state = 0;
    int printQuality = 0;  // 0: not recorded
    int resolutionDpi = 0;
};

JobRecord JobRecordOf(int jobId) {
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const std::string uri = "ipp://localhost/jobs/" + std::to_string(jobId);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    static const char* const wanted[] = {"job-state", "print-quality", "printer-resolution"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr,
                  wanted);
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/jobs/");
    JobRecord result;
    if (!response) {
        ADD_FAILURE() << "Get-Job-Attributes for job " << jobId << ": " << cupsLastErrorString();
        return result;
    }
    if (ipp_attribute_t* state = ippFindAttribute(response, "job-state", IPP_TAG_ENUM))
        result.state = ippGetInteger(state, 0);
    if (ipp_attribute_t* q = ippFindAttribute(response, "print-quality", IPP_TAG_ENUM))
        result.printQuality = ippGetInteger(q, 0);
    if (ipp_attribute_t* r = ippFindAttribute(response, "printer-resolution", IPP_TAG_RESOLUTION)) {
        ipp_res_t units;
        int yres;
        result.resolutionDpi = ippGetResolution(r, 0, &yres, &units);
    }
    ippDelete(response);
    return result;
}

// With the test queue as the default printer of a running scheduler.
class LiveCupsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* printer = std::getenv("PENDARA_TEST_PRINTER");
        if (!printer || !*printer) GTEST_SKIP() << "PENDARA_TEST_PRINTER is not set";
        queue = printer;
        const char* dir = std::getenv("PENDARA_TEST_PDF_DIR");
        ASSERT_TRUE(dir && *dir) << "PENDARA_TEST_PDF_DIR is not set";
        pdfDir = dir;
        // The PDF printer makes its folder on its first job; the wait below
        // needs it to be there already.
        fs::create_directories(pdfDir);
        pdfPath = fs::temp_directory_path() / ("pendara-cups-" + std::to_string(getpid()) + ".pdf");
        std::ofstream(pdfPath, std::ios::binary) << TinyPdf();
    }
    void TearDown() override {
        if (!pdfPath.empty()) fs::remove(pdfPath);
    }

    // A title no other job has, so that the queue's output file can be told
    // from every other one in the folder; short, as the PDF printer cuts
    // long file names.
    static std::string UniqueTitle() {
        static int count = 0;
        return "pendara-test-" + std::to_string(getpid()) + "-" + std::to_string(++count);
    }

    // Submits the tiny PDF, waits for the PDF printer's file and removes it
    // again (it lands in the user's own folder); returns what the job
    // recorded.
    JobRecord SubmitAndCollect(int quality) {
        const std::string title = UniqueTitle();
        std::string error;
        int jobId = 0;
        EXPECT_TRUE(SubmitPdf(pdfPath.string(), title, quality, &error, &jobId)) << error;
        EXPECT_GT(jobId, 0);
        if (jobId <= 0) return {};
        JobRecord job;
        const fs::path out = WaitForOutput(jobId, title, &job);
        EXPECT_FALSE(out.empty()) << "no PDF for \"" << title << "\" in " << pdfDir;
        if (!out.empty()) {
            std::ifstream in(out, std::ios::binary);
            std::string head(5, '\0');
            in.read(head.data(), 5);
            EXPECT_EQ(head, "%PDF-") << out;
            in.close();
            fs::remove(out);
        }
        return job;
    }

    // The file the PDF printer wrote for the job, found by its title: it
    // starts with the title, then anything but a digit.
    fs::path OutputFor(const std::string& title) const {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(pdfDir, ec)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(title, 0) == 0 && name.size() > title.size() &&
                !std::isdigit(static_cast<unsigned char>(name[title.size()])) &&
                entry.path().extension() == ".pdf")
                return entry.path();
        }
        return {};
    }

    // Waits (at most 20 s) until the job has ended and its file is there,
    // woken by the folder's change events. The file is ready only once the
    // job has ended: the PDF printer sets its owner and mode last.
    fs::path WaitForOutput(int jobId, const std::string& title, JobRecord* job) const {
        constexpr auto kLimit = std::chrono::seconds(20);
        // The scheduler's note that the job has ended makes no event in the
        // folder, so its state is asked again this often as well.
        constexpr int kRecheckMs = 50;
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (watch < 0) return {};
        inotify_add_watch(watch, pdfDir.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_ATTRIB);
        const auto deadline = std::chrono::steady_clock::now() + kLimit;
        fs::path found;
        for (;;) {
            *job = JobRecordOf(jobId);
            found = job->state == IPP_JSTATE_COMPLETED ? OutputFor(title) : fs::path();
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (!found.empty() || job->state >= IPP_JSTATE_CANCELED || left.count() <= 0) break;
            pollfd pfd{watch, POLLIN, 0};
            if (poll(&pfd, 1, static_cast<int>(std::min<long long>(left.count(), kRecheckMs))) > 0) {
                char events[4096];
                while (read(watch, events, sizeof events) > 0) {
                }
            }
        }
        close(watch);
        EXPECT_EQ(job->state, IPP_JSTATE_COMPLETED) << "job " << jobId;
        return found;
    }

    std::string queue;
    fs::path pdfDir;
    fs::path pdfPath;
};

TEST_F(LiveCupsTest, FindsTheDefaultQueueAtItsNormalQuality) {
    std::string error;
    const auto printer = FindDefaultPrinter(&error);
    ASSERT_TRUE(printer) << error;
    EXPECT_EQ(printer->name, queue);
    EXPECT_EQ(printer->quality, -3);  // the PDF queue's print-quality-default is normal
}

struct SubmitRow {
    const char* name;
    int quality;
    int printQuality;   // IPP value the job records, 0 for none
    int resolutionDpi;  // resolution the job records, 0 for none
};

void PrintTo(const SubmitRow& row, std::ostream* os) { *os << row.name; }

class SubmitQualityTest : public LiveCupsTest, public ::testing::WithParamInterface<SubmitRow> {};

TEST_P(SubmitQualityTest, JobCarriesTheQualityOption) {
    const SubmitRow& row = GetParam();
    const JobRecord job = SubmitAndCollect(row.quality);
    EXPECT_EQ(job.printQuality, row.printQuality);
    EXPECT_EQ(job.resolutionDpi, row.resolutionDpi);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, SubmitQualityTest,
    ::testing::Values(SubmitRow{"draft", -1, IPP_QUALITY_DRAFT, 0},
                      // IPP has no level between draft and normal.
                      SubmitRow{"low", -2, IPP_QUALITY_DRAFT, 0},
                      SubmitRow{"medium", -3, IPP_QUALITY_NORMAL, 0},
                      SubmitRow{"high", -4, IPP_QUALITY_HIGH, 0},
                      SubmitRow{"dpi_600", 600, 0, 600},
                      // No option: the queue's default applies.
                      SubmitRow{"zero", 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LiveCupsTest, MissingFileFailsWithAReason) {
    std::string error;
    int jobId = -7;
    EXPECT_FALSE(SubmitPdf((fs::temp_directory_path() / "pendara-no-such.pdf").string(),
                           UniqueTitle(), -3, &error, &jobId));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(jobId, -7);
}

// The undoing of a job the scheduler took too late: by its number alone.
TEST_F(LiveCupsTest, CancelJobCancelsAJobByItsNumber) {
    const int jobId = cupsCreateJob(CUPS_HTTP_DEFAULT, queue.c_str(), UniqueTitle().c_str(), 0, nullptr);
    ASSERT_GT(jobId, 0) << cupsLastErrorString();
    EXPECT_TRUE(pendara::print::CancelJob(jobId)) << cupsLastErrorString();
    EXPECT_EQ(JobRecordOf(jobId).state, IPP_JSTATE_CANCELED);
}

// A user's default (LPDEST wins over lpoptions and the scheduler's) that
// names no queue: no printer, and the reason names the queue looked for.
TEST_F(LiveCupsTest, DefaultNamingNoQueueIsNoPrinter) {
    const std::string saved = std::getenv("LPDEST") ? std::getenv("LPDEST") : "";
    setenv("LPDEST", "PendaraNoSuchQueue", 1);
    std::string findError, submitError;
    const auto printer = FindDefaultPrinter(&findError);
    const bool submitted = SubmitPdf(pdfPath.string(), UniqueTitle(), -3, &submitError);
    if (saved.empty()) unsetenv("LPDEST"); else setenv("LPDEST", saved.c_str(), 1);

    EXPECT_FALSE(printer);
    EXPECT_NE(findError.find("PendaraNoSuchQueue"), std::string::npos) << findError;
    EXPECT_FALSE(submitted);
    EXPECT_NE(submitError.find("PendaraNoSuchQueue"), std::string::npos) << submitError;
}

// libcups keeps the server it found and its connection per thread:
// cupsSetServer swaps both, and nullptr goes back to the usual lookup.
class UnreachableCupsTest : public ::testing::Test {
protected:
    void SetUp() override { cupsSetServer(kServer); }
    void TearDown() override { cupsSetServer(nullptr); }

    static constexpr const char* kServer = "/nonexistent/cups.sock";
};

TEST_F(UnreachableCupsTest, NoPrinterAndNoJobEachNamingTheServer) {
    std::string error;
    EXPECT_FALSE(FindDefaultPrinter(&error));
    EXPECT_NE(error.find(kServer), std::string::npos) << error;

    error.clear();
    int jobId = -7;
    EXPECT_FALSE(SubmitPdf("unused.pdf", "pendara", -4, &error, &jobId));
    EXPECT_NE(error.find(kServer), std::string::npos) << error;
    EXPECT_EQ(jobId, -7);
}

TEST_F(UnreachableCupsTest, NullErrorPointersAreAllowed) {
    EXPECT_FALSE(FindDefaultPrinter(nullptr));
    EXPECT_FALSE(SubmitPdf("unused.pdf", "pendara", -4, nullptr));
}

}  // namespace

namespace {

// libcups turns a name it cannot use into another ("::631" for ":"): the
// messages name the scheduler as the user wrote it.
TEST(SchedulerNameTest, IsTheServerAsTheUserNamedIt) {
    const char* before = std::getenv("CUPS_SERVER");
    const std::string saved = before ? before : "";
    for (const char* named : {":", "printhost:6310", "/run/cups/other.sock"}) {
        setenv("CUPS_SERVER", named, 1);
        EXPECT_EQ(pendara::print::SchedulerName(), named);
    }
    if (before) setenv("CUPS_SERVER", saved.c_str(), 1);
    else unsetenv("CUPS_SERVER");
}

}  // namespace
