#pragma once
// A print scheduler on a unix socket (for CUPS_SERVER) that does not answer
// as CUPS would: it takes connections and says nothing, or sends an
// answer's headers and stops there, or passes everything on to a real
// scheduler but holds back the answer to a request that makes a job. It
// notes every request it reads. Release() lets the answers come at last:
// the silent one hands its connections, held requests included, and every
// later one to the real scheduler; the holding one lets the held answers
// through.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pendara::print::testing {

class FakeScheduler {
public:
    enum class Mode {
        Silent,
        HeadersOnly,
        HoldJobAnswers,       // through to the real one; the answer to a job's making held back
        HoldDocumentAnswers,  // through to the real one; the answer to a job's document held back
        ResetJobAnswers,      // through to the real one; the answer to a job's making cut by a reset
        ResetPrinterAnswers,  // through to the real one; the answer to a printer's query cut by a reset
        Garbage,              // every request answered with bytes that are not IPP
    };

    // Listens on path (replacing a socket left there). realServer: the socket
    // of the scheduler that Release (and HoldJobAnswers from the start)
    // passes on to; empty where there is none.
    FakeScheduler(std::string path, Mode mode, std::string realServer = {});
    // Closes every connection: a client still waiting gets an error.
    ~FakeScheduler();
    FakeScheduler(const FakeScheduler&) = delete;
    FakeScheduler& operator=(const FakeScheduler&) = delete;

    const std::string& Path() const { return path_; }
    bool Listening() const { return listenFd_ >= 0; }

    void Release();

    struct Request {
        std::string method, resource;
        int operation = -1;  // the IPP operation, -1 before its first bytes came
    };
    std::vector<Request> Requests() const;
    // Requests that create a job or send one its document.
    int JobRequests() const;
    // Requests with this IPP operation.
    int RequestsOf(int operation) const;
    int Connections() const;
    // Waits until every connection so far has been closed by its client (a
    // worker thread of libcups closes its connection as it ends).
    bool WaitUntilAllClosed(std::chrono::seconds limit) const;
    // Waits until a request has come (with its operation, where it has a body).
    bool WaitForRequest(std::chrono::seconds limit) const;

private:
    struct Connection;
    void run();
    void readClient(Connection& c);
    void parse(Connection& c);
    void connectUpstream(Connection& c);
    void pump(Connection& c);
    void closeConnection(Connection& c);
    void wake();

    std::string path_;
    Mode mode_;
    std::string realServer_;
    int listenFd_ = -1;
    int wakeRead_ = -1, wakeWrite_ = -1;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool released_ = false;
    bool stopping_ = false;
    std::vector<Request> requests_;
    int connections_ = 0;
    int open_ = 0;
    std::thread thread_;
};

// The IPP operations that make a job or give it its document.
bool IsJobOperation(int operation);
inline constexpr int kCreateJob = 0x0005, kSendDocument = 0x0006, kCancelJob = 0x0008,
                     kGetPrinterAttributes = 0x000B;

// The real scheduler's socket, as libcups finds it before CUPS_SERVER names
// a fake one (ask before FakeSchedulerPath); empty where it is no socket.
const std::string& RealSchedulerSocket();

// One socket path for the whole process, named in CUPS_SERVER at the first
// call: libcups' threads read the variable, and changing it under a thread
// that reads it is a race. Each test's fake listens there anew. Empty when
// no folder could be made for it.
const std::string& FakeSchedulerPath();

// Keeps a fake that a test is done with for the rest of the process, its
// connections open: a worker still stalled on it stays stalled, instead of
// waking up to talk to the next test's fake.
void KeepForever(std::unique_ptr<FakeScheduler> fake);

}  // namespace pendara::print::testing
