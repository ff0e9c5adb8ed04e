#include "curve/toolkit/app.h"

#include <QApplication>
#include <QFont>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "curve/drawing/fonts.h"
#include "curve/toolkit/foreign_destroy.h"
#include "curve/toolkit/form.h"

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

// Qt ends a program that finds no display with a fatal message and an
// abort. Said here instead, and ended with a plain failure status.
void NoDisplayHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        if (qtHandler) qtHandler(type, context, message);
        return;
    }
    std::fprintf(stderr, "%s: cannot open a display to show its windows on (DISPLAY: %s, WAYLAND_DISPLAY: %s, "
                         "QT_QPA_PLATFORM: %s)\n",
                 programName, Shown("DISPLAY"), Shown("WAYLAND_DISPLAY"), Shown("QT_QPA_PLATFORM"));
    std::fflush(stderr);
    // Nothing was opened and nothing is written: no exit handler has
    // anything to do, and Qt's half-made globals are better left alone.
    std::_Exit(1);
}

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
    qtHandler = qInstallMessageHandler(NoDisplayHandler);
    Application app(new QApplication(argc, argv));
    qInstallMessageHandler(qtHandler);
    return app;
}

void App::SetDesktopEntry(const std::string& name) {
    QGuiApplication::setDesktopFileName(QString::fromStdString(name));
}

void App::UseProgramFonts() {
    drawing::InstallFontSubstitutes();
    QApplication::setFont(QFont(QString::fromUtf8(drawing::kProportionalGothic), 9));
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
