#include "curve/toolkit/app.h"
#include "curve/toolkit/thread_stacks.h"

#include <QApplication>
#include <QFont>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <mutex>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

#include "curve/drawing/fonts.h"
#include "curve/drawing/twips.h"
#include "curve/native/display_check.h"
#include "curve/toolkit/foreign_destroy.h"
#include "curve/toolkit/form.h"
#include "curve/toolkit/translation.h"

namespace pendara::toolkit {
namespace {

struct AppState {
    bool ended = false;
    bool handlerFailed = false;  // a handler stopped on an error
    std::vector<Form*> shown;
    App::ModalDriver driver;
    std::string title = "Pendara";
    App::Version version;
};

AppState& State() {
    static AppState state;
    return state;
}

// The program's name for messages (App::ProgramName).
const char* programName = "pendara";
QtMessageHandler qtHandler = nullptr;

const char* Shown(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value ? value : "not set";
}

// What Qt says while the application object is being made, held back:
// passed on once the object is made, dropped where it cannot be, since Qt's
// lines about its platform plugins then only bury our one message.
struct HeldMessage {
    QtMsgType type;
    std::string file, function, category;
    int line;
    QString text;
};
std::mutex heldMutex;  // Qt may speak from a thread it has started
std::vector<HeldMessage> held;

const char* OrNull(const std::string& s) { return s.empty() ? nullptr : s.c_str(); }

// The libraries under Qt write some of their words to stderr themselves
// (Xlib, refused by an X server: "Authorization required, but no
// authorization protocol specified"). While the application object is being
// made, stderr is an anonymous file; Release puts it back, with what was
// written meanwhile or without it.
class HeldStderr {
public:
    void Hold() {
        std::fflush(stderr);
        // Without a stderr (the file would take its place) or a file for
        // it, nothing is held.
        file_ = ::memfd_create("pendara-stderr", MFD_CLOEXEC);
        if (file_ == STDERR_FILENO) return Close();
        saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        if (file_ < 0 || saved_ < 0 || ::dup2(file_, STDERR_FILENO) < 0) Close();
    }
    void Release(bool keep) {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        char buffer[4096];
        for (off_t at = 0; keep;) {
            const ssize_t n = ::pread(file_, buffer, sizeof buffer, at);
            if (n <= 0 || !WriteAll(buffer, static_cast<std::size_t>(n))) break;
            at += n;
        }
        Close();
    }

private:
    static bool WriteAll(const char* data, std::size_t size) {
        while (size > 0) {
            const ssize_t n = ::write(STDERR_FILENO, data, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }
    void Close() {
        if (file_ >= 0) ::close(file_);
        if (saved_ >= 0) ::close(saved_);
        file_ = saved_ = -1;
    }
    int file_ = -1, saved_ = -1;
};
HeldStderr heldStderr;

// Qt was asked for its Wayland platform (by QT_QPA_PLATFORM, or as its
// first choice in a Wayland session) and found no plugin for it; these are
// Qt 6's words for that.
bool WaylandPluginMissing() {
    const std::lock_guard lock(heldMutex);
    return std::any_of(held.begin(), held.end(), [](const HeldMessage& m) {
        return m.text.startsWith(QLatin1String("Could not find the Qt platform plugin \"wayland"));
    });
}

// Qt ends a program that finds no display with a fatal message and an
// abort. Said here instead, and ended with a plain failure status.
void OpeningHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        const std::lock_guard lock(heldMutex);
        held.push_back({type, context.file ? context.file : "", context.function ? context.function : "",
                        context.category ? context.category : "", context.line, message});
        return;
    }
    const char* hint = WaylandPluginMissing()
                           ? "; Qt's Wayland platform plugin is missing: install qt6-wayland, or start the "
                             "program with QT_QPA_PLATFORM=xcb under Xwayland"
                           : "";
    heldStderr.Release(false);
    std::fprintf(stderr, "%s: cannot open a display to show its windows on (DISPLAY: %s, WAYLAND_DISPLAY: %s, "
                         "QT_QPA_PLATFORM: %s)%s\n",
                 programName, Shown("DISPLAY"), Shown("WAYLAND_DISPLAY"), Shown("QT_QPA_PLATFORM"), hint);
    std::fflush(stderr);
    // Nothing was opened and nothing is written: no exit handler has
    // anything to do, and Qt's half-made globals are better left alone.
    std::_Exit(1);
}

// Qt 6's own options, which its application object takes out of argv
// (QCoreApplication, QGuiApplication, QApplication, the xcb platform).
// -display, -name, -visual, -geometry, -title and -icon are Qt's only on
// X11; they are taken by name on every platform all the same, since
// whoever writes them means Qt's.
struct QtOption {
    std::string_view name;  // with one dash
    // Word: the next word, also where there is none; WordIfAny: the next
    // word where there is one, else nothing (the option stays the program's).
    enum Takes { Alone, Word, WordIfAny } takes;
};
constexpr QtOption kQtOptions[] = {
    {"-platform", QtOption::Word},
    {"-platformpluginpath", QtOption::Word},
    {"-platformtheme", QtOption::Word},
    {"-plugin", QtOption::Word},
    {"-qwindowgeometry", QtOption::Word},
    {"-geometry", QtOption::Word},
    {"-qwindowtitle", QtOption::Word},
    {"-title", QtOption::Word},
    {"-qwindowicon", QtOption::Word},
    {"-icon", QtOption::Word},
    {"-qmljsdebugger", QtOption::WordIfAny},
    {"-session", QtOption::WordIfAny},
    {"-style", QtOption::WordIfAny},
    {"-stylesheet", QtOption::WordIfAny},
    {"-display", QtOption::WordIfAny},
    {"-name", QtOption::WordIfAny},
    {"-visual", QtOption::WordIfAny},
    {"-reverse", QtOption::Alone},
    {"-testability", QtOption::Alone},
    {"-widgetcount", QtOption::Alone},
    {"-nograb", QtOption::Alone},
    {"-dograb", QtOption::Alone},
    {"-qdevel", QtOption::Alone},
    {"-qdebug", QtOption::Alone},
};
// Options that carry their value in the same word.
constexpr std::string_view kQtValueOptions[] = {"-qmljsdebugger=", "-style=", "-stylesheet="};

}  // namespace

void App::End(int status) {
    AppState& s = State();
    if (!s.ended) {
        s.ended = true;
        // Every window goes without a close event; the modal waits return.
        const std::vector<Form*> shown = s.shown;
        for (auto it = shown.rbegin(); it != shown.rend(); ++it) (*it)->destroyWindow();
        QCoreApplication::exit(status);
    }
    throw ProgramEnded{};
}

bool App::Ended() { return State().ended; }

void App::Dispatch(const std::function<void()>& handler) {
    if (State().ended || !handler) return;
    try {
        handler();
    } catch (const ProgramEnded&) {
        // The program has ended; nothing more runs.
    } catch (const std::exception& e) {
        // A handler that fails stops there; the program goes on.
        std::fprintf(stderr, "%s: %s\n", programName, e.what());
        State().handlerFailed = true;
    }
}

void App::SetProgramName(const char* argv0) {
    if (!argv0 || !*argv0) return;
    const char* slash = std::strrchr(argv0, '/');
    programName = slash ? slash + 1 : argv0;
}

const char* App::ProgramName() { return programName; }

void ApplicationDeleter::operator()(QApplication* app) const { delete app; }

Application App::Open(int& argc, char** argv) {
    if (argc > 0) SetProgramName(argv[0]);
    // The display is a socket: a write to it after its server went must
    // fail, so that Qt sees the broken connection and ends the program with
    // its message, rather than kill the program with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    UseSmallThreadStacks();
    qtHandler = qInstallMessageHandler(OpeningHandler);
    heldStderr.Hold();
    drawing::ScalesBelowOneAsResolution();
    Application app(new QApplication(argc, argv));
    heldStderr.Release(true);
    qInstallMessageHandler(qtHandler);
    std::vector<HeldMessage> said;
    {
        const std::lock_guard lock(heldMutex);
        said.swap(held);
    }
    if (qtHandler) {
        for (const HeldMessage& m : said)
            qtHandler(m.type, QMessageLogContext(OrNull(m.file), m.line, OrNull(m.function), OrNull(m.category)),
                      m.text);
    }
    // Before any window shows: on a screen it cannot draw on, the toolkit's
    // own painting would crash or show wrong colours.
    if (const std::string problem = native::DisplayProblem(); !problem.empty()) {
        std::fprintf(stderr, "%s: %s\n", programName, problem.c_str());
        app.reset();
        std::exit(1);
    }
    InstallUsersTranslation();
    return app;
}

std::vector<std::string> App::ProgramArguments(int argc, char** argv) {
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        if (!argv[i]) continue;
        std::string_view word = argv[i];
        if (word.substr(0, 2) == "--") word.remove_prefix(1);
        const auto option = std::find_if(std::begin(kQtOptions), std::end(kQtOptions),
                                          [&](const QtOption& o) { return o.name == word; });
        const bool last = i + 1 >= argc;
        if (option != std::end(kQtOptions) && !(option->takes == QtOption::WordIfAny && last)) {
            if (option->takes != QtOption::Alone) ++i;
            continue;
        }
        if (std::any_of(std::begin(kQtValueOptions), std::end(kQtValueOptions),
                        [&](std::string_view o) { return word.starts_with(o); }))
            continue;
        words.emplace_back(argv[i]);
    }
    return words;
}

void App::SetDesktopEntry(const std::string& name) {
    QGuiApplication::setDesktopFileName(QString::fromStdString(name));
}

void App::UseProgramFonts() {
    drawing::InstallFontSubstitutes();
    // By the family it stands for: see ToQFont.
    QApplication::setFont(QFont(QFont::substitute(QString::fromUtf8(drawing::kProportionalGothic)), 9));
}

std::string App::PlatformName() { return QGuiApplication::platformName().toStdString(); }

int App::Run() {
    if (State().ended) return 0;
    // Nothing open: the run is over. It failed where a handler stopped on
    // an error (the start-up, say, before it could show a window).
    if (State().shown.empty()) return State().handlerFailed ? 1 : 0;
    return QApplication::exec();
}

std::string App::Title() { return State().title; }
void App::SetTitle(const std::string& title) { State().title = title; }
App::Version App::GetVersion() { return State().version; }
void App::SetVersion(Version v) { State().version = v; }

std::optional<int> App::AnswerHelpOrVersion(int argc, char** argv, const std::function<std::string()>& usage,
                                            Version version) {
    if (argc < 2 || !argv[1]) return std::nullopt;
    const std::string_view first = argv[1];
    const bool help = first == "--help" || first == "-h";
    if (!help && first != "--version") return std::nullopt;
    SetProgramName(argv[0]);
    std::string text = help ? usage()
                                         : std::string(programName) + ' ' + std::to_string(version.major) + '.' +
                                               std::to_string(version.minor) + '.' + std::to_string(version.revision);
    if (text.empty() || text.back() != '\n') text += '\n';
    // A full disk or a closed stdout must not pass for an answer given.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "%s: cannot write to standard output: %s\n", programName, std::strerror(errno));
        return 1;
    }
    return 0;
}

const std::vector<Form*>& App::ShownForms() { return State().shown; }

Form* App::ActiveForm() {
    const auto& shown = State().shown;
    return shown.empty() ? nullptr : shown.back();
}

void App::SetModalDriver(ModalDriver driver) { State().driver = std::move(driver); }
const App::ModalDriver& App::GetModalDriver() { return State().driver; }

void App::ResetForTesting() {
    AppState& s = State();
    s.ended = false;
    s.handlerFailed = false;
    s.shown.clear();
    s.driver = nullptr;
}

void App::formShown(Form* f) {
    WatchForeignDestroy();
    auto& shown = State().shown;
    shown.erase(std::remove(shown.begin(), shown.end(), f), shown.end());
    shown.push_back(f);
}

void App::formClosed(Form* f) {
    auto& shown = State().shown;
    shown.erase(std::remove(shown.begin(), shown.end(), f), shown.end());
    // A program also ends when its last window has closed.
    if (shown.empty() && !State().ended) QCoreApplication::quit();
}

}  // namespace pendara::toolkit
