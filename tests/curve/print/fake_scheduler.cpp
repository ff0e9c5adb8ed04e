#include "fake_scheduler.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cups/cups.h>

#include <QDir>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace pendara::print::testing {
namespace {

void NonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

int ConnectUnix(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    NonBlocking(fd);
    return fd;
}

// Writes what the socket takes now; false when it is gone.
bool WriteSome(int fd, std::string& pending) {
    while (!pending.empty()) {
        const ssize_t n = send(fd, pending.data(), pending.size(), MSG_NOSIGNAL);
        if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        pending.erase(0, static_cast<size_t>(n));
    }
    return true;
}

std::string Lower(std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

}  // namespace

bool IsJobOperation(int operation) {
    constexpr int kPrintJob = 0x0002, kPrintUri = 0x0003, kSendUri = 0x0007;
    return operation == kPrintJob || operation == kPrintUri || operation == kCreateJob ||
           operation == kSendDocument || operation == kSendUri;
}

const std::string& RealSchedulerSocket() {
    static const std::string server = [] {
        const std::string s = cupsServer();
        return !s.empty() && s.front() == '/' && access(s.c_str(), F_OK) == 0 ? s : std::string();
    }();
    return server;
}

const std::string& FakeSchedulerPath() {
    static std::string dir;
    static const std::string path = [] {
        RealSchedulerSocket();
        dir = QDir::temp().filePath("pendara-fake-cups-XXXXXX").toStdString();
        if (!mkdtemp(dir.data())) return std::string();
        const std::string socket = dir + "/cups.sock";
        setenv("CUPS_SERVER", socket.c_str(), 1);
        // The folder goes at exit; the fakes kept stay open until then.
        std::atexit([] {
            unlink((dir + "/cups.sock").c_str());
            rmdir(dir.c_str());
        });
        return socket;
    }();
    return path;
}

void KeepForever(std::unique_ptr<FakeScheduler> fake) {
    static auto* kept = new std::vector<std::unique_ptr<FakeScheduler>>;
    if (fake) kept->push_back(std::move(fake));
}

struct FakeScheduler::Connection {
    int client = -1;
    int upstream = -1;
    std::string in;          // everything the client sent
    size_t parsed = 0;       // how much of it the parser has taken
    size_t forwarded = 0;    // how much of it went on upstream
    std::string toClient;    // answers not yet written to the client
    bool holding = false;    // a job's answer is held back
    bool resetting = false;  // the answer on its way is cut by a reset
    bool headersSent = false;
    enum class State { Headers, Body, ChunkSize, ChunkData, ChunkEnd, Trailer } state = State::Headers;
    size_t remaining = 0;
    std::string opBytes;
    size_t request = 0;      // index of the request being read
};

FakeScheduler::FakeScheduler(std::string path, Mode mode, std::string realServer)
    : path_(std::move(path)), mode_(mode), realServer_(std::move(realServer)) {
    unlink(path_.c_str());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path_.c_str(), sizeof addr.sun_path - 1);
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && listen(fd, 16) == 0) {
        NonBlocking(fd);
        listenFd_ = fd;
    } else if (fd >= 0) {
        close(fd);
    }
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead_ = pipeFds[0];
        wakeWrite_ = pipeFds[1];
    }
    thread_ = std::thread([this] { run(); });
}

FakeScheduler::~FakeScheduler() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake();
    thread_.join();
    if (listenFd_ >= 0) close(listenFd_);
    unlink(path_.c_str());
    close(wakeRead_);
    close(wakeWrite_);
}

void FakeScheduler::wake() {
    const char byte = 1;
    (void)!write(wakeWrite_, &byte, 1);
}

void FakeScheduler::Release() {
    {
        std::lock_guard lock(mutex_);
        released_ = true;
    }
    wake();
}

std::vector<FakeScheduler::Request> FakeScheduler::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

int FakeScheduler::JobRequests() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(requests_.begin(), requests_.end(),
                                          [](const Request& r) { return IsJobOperation(r.operation); }));
}

int FakeScheduler::RequestsOf(int operation) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(requests_.begin(), requests_.end(),
                                          [operation](const Request& r) { return r.operation == operation; }));
}

int FakeScheduler::Connections() const {
    std::lock_guard lock(mutex_);
    return connections_;
}

bool FakeScheduler::WaitUntilAllClosed(std::chrono::seconds limit) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return open_ == 0; });
}

bool FakeScheduler::WaitForRequest(std::chrono::seconds limit) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [this] {
        return std::any_of(requests_.begin(), requests_.end(),
                           [](const Request& r) { return r.operation >= 0 || r.method == "GET"; });
    });
}

void FakeScheduler::connectUpstream(Connection& c) {
    if (c.upstream >= 0 || realServer_.empty()) return;
    c.upstream = ConnectUnix(realServer_);
    if (c.upstream < 0) closeConnection(c);
}

void FakeScheduler::closeConnection(Connection& c) {
    if (c.client < 0) return;
    close(c.client);
    c.client = -1;
    if (c.upstream >= 0) close(c.upstream);
    c.upstream = -1;
    std::lock_guard lock(mutex_);
    --open_;
    changed_.notify_all();
}

// Splits what the client sent into requests: their request lines, and the
// operation from the first bytes of each body (plain or chunked).
void FakeScheduler::parse(Connection& c) {
    using State = Connection::State;
    auto take = [&](size_t n) {
        const size_t want = std::min(n, 4 - std::min<size_t>(4, c.opBytes.size()));
        c.opBytes.append(c.in, c.parsed, want);
        c.parsed += n;
        if (c.opBytes.size() == 4 && want > 0) {
            const int op = (static_cast<unsigned char>(c.opBytes[2]) << 8) | static_cast<unsigned char>(c.opBytes[3]);
            std::lock_guard lock(mutex_);
            requests_[c.request].operation = op;
            if (mode_ == Mode::HoldJobAnswers && IsJobOperation(op) && !released_) c.holding = true;
            if (mode_ == Mode::HoldDocumentAnswers && op == kSendDocument && !released_) c.holding = true;
            if ((mode_ == Mode::ResetJobAnswers && op == kCreateJob) ||
                (mode_ == Mode::ResetPrinterAnswers && op == kGetPrinterAttributes))
                c.resetting = true;
            changed_.notify_all();
        }
    };
    for (;;) {
        const size_t available = c.in.size() - c.parsed;
        switch (c.state) {
        case State::Headers: {
            const size_t end = c.in.find("\r\n\r\n", c.parsed);
            if (end == std::string::npos) return;
            const std::string head = c.in.substr(c.parsed, end - c.parsed);
            c.parsed = end + 4;
            Request r;
            const size_t space = head.find(' ');
            r.method = head.substr(0, space);
            if (space != std::string::npos) r.resource = head.substr(space + 1, head.find(' ', space + 1) - space - 1);
            size_t length = 0;
            bool chunked = false;
            for (size_t at = head.find("\r\n"); at != std::string::npos;) {
                const size_t next = head.find("\r\n", at + 2);
                const std::string line = Lower(head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2));
                if (line.rfind("content-length:", 0) == 0) length = std::strtoul(line.c_str() + 15, nullptr, 10);
                if (line.rfind("transfer-encoding:", 0) == 0 && line.find("chunked") != std::string::npos) chunked = true;
                at = next;
            }
            {
                std::lock_guard lock(mutex_);
                c.request = requests_.size();
                requests_.push_back(r);
                changed_.notify_all();
            }
            c.opBytes.clear();
            if (mode_ == Mode::Garbage) {
                const std::string junk = "this is not an IPP message at all, only some text\n";
                c.toClient += "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " +
                              std::to_string(junk.size()) + "\r\n\r\n" + junk;
            }
            if (mode_ == Mode::HeadersOnly && !c.headersSent) {
                c.toClient += "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: 1024\r\n\r\n";
                c.headersSent = true;
            }
            if (chunked) {
                c.state = State::ChunkSize;
            } else if (length > 0) {
                c.remaining = length;
                c.state = State::Body;
            }
            break;
        }
        case State::Body:
        case State::ChunkData: {
            const size_t n = std::min(c.remaining, available);
            take(n);
            c.remaining -= n;
            if (c.remaining > 0) return;
            c.state = c.state == State::Body ? State::Headers : State::ChunkEnd;
            break;
        }
        case State::ChunkSize: {
            const size_t end = c.in.find("\r\n", c.parsed);
            if (end == std::string::npos) return;
            const size_t size = std::strtoul(c.in.c_str() + c.parsed, nullptr, 16);
            c.parsed = end + 2;
            c.remaining = size;
            c.state = size == 0 ? State::Trailer : State::ChunkData;
            break;
        }
        case State::ChunkEnd:
            if (available < 2) return;
            c.parsed += 2;
            c.state = State::ChunkSize;
            break;
        case State::Trailer: {
            const size_t end = c.in.find("\r\n", c.parsed);
            if (end == std::string::npos) return;
            const bool last = end == c.parsed;
            c.parsed = end + 2;
            if (last) c.state = State::Headers;
            break;
        }
        }
    }
}

void FakeScheduler::readClient(Connection& c) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = recv(c.client, buffer, sizeof buffer, 0);
        if (n > 0) {
            c.in.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) closeConnection(c);
        break;
    }
    if (c.client >= 0) parse(c);
}

// Moves bytes between the client and the real scheduler, as far as each
// side takes them now.
void FakeScheduler::pump(Connection& c) {
    if (c.client < 0 || c.upstream < 0) return;
    std::string out = c.in.substr(c.forwarded);
    const size_t before = out.size();
    if (!WriteSome(c.upstream, out)) return closeConnection(c);
    c.forwarded += before - out.size();
    char buffer[65536];
    for (;;) {
        const ssize_t n = recv(c.upstream, buffer, sizeof buffer, 0);
        if (n > 0) {
            c.toClient.append(buffer, static_cast<size_t>(n));
            if (c.resetting) {
                // Half of the answer, then a reset.
                std::string half = c.toClient.substr(0, c.toClient.size() / 2);
                WriteSome(c.client, half);
                const linger hard{1, 0};
                setsockopt(c.client, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
                return closeConnection(c);
            }
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            // The real scheduler closed: so does the client's side, once
            // what it said has gone out.
            WriteSome(c.client, c.toClient);
            return closeConnection(c);
        }
        break;
    }
}

void FakeScheduler::run() {
    std::vector<Connection> connections;
    connections.reserve(256);
    for (;;) {
        bool released;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
            released = released_;
        }
        for (Connection& c : connections) {
            if (c.client < 0) continue;
            if (released && mode_ == Mode::Silent) connectUpstream(c);
            if (released) c.holding = false;
            pump(c);
            if (c.client >= 0 && !c.holding && !WriteSome(c.client, c.toClient)) closeConnection(c);
        }
        std::vector<pollfd> fds;
        fds.push_back({wakeRead_, POLLIN, 0});
        if (listenFd_ >= 0) fds.push_back({listenFd_, POLLIN, 0});
        for (const Connection& c : connections) {
            if (c.client < 0) continue;
            fds.push_back({c.client, static_cast<short>(POLLIN | (!c.holding && !c.toClient.empty() ? POLLOUT : 0)), 0});
            if (c.upstream >= 0)
                fds.push_back({c.upstream, static_cast<short>(POLLIN | (c.forwarded < c.in.size() ? POLLOUT : 0)), 0});
        }
        if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) break;
        char drain[64];
        while (read(wakeRead_, drain, sizeof drain) > 0) {
        }
        if (listenFd_ >= 0) {
            for (int fd; (fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0;) {
                if (connections.size() == connections.capacity()) {
                    close(fd);
                    continue;
                }
                Connection& c = connections.emplace_back();
                c.client = fd;
                {
                    std::lock_guard lock(mutex_);
                    ++connections_;
                    ++open_;
                }
                if ((mode_ != Mode::Silent && mode_ != Mode::HeadersOnly && mode_ != Mode::Garbage) ||
                    (mode_ == Mode::Silent && released))
                    connectUpstream(c);
            }
        }
        for (Connection& c : connections)
            if (c.client >= 0) readClient(c);
    }
    for (Connection& c : connections) closeConnection(c);
}

}  // namespace pendara::print::testing
