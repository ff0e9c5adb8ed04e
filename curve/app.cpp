/*
 * Keeps one process-wide record of the shown forms and of whether the program has ended, and runs
 * handlers under it. App::End marks the end, destroys the windows, stops the event loop and throws
 * ProgramEnded, which unwinds the running handler up to App::Dispatch. From then on Dispatch
 * ignores further handlers until ResetForTesting clears the mark.
 */
#include "curve/app.h"

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <exception>

#include "curve/form.h"

namespace pendara::tk {
namespace {

struct AppState {
    bool ended = false;
    std::vector<Form*> shown;
    App::ModalDriver driver;
    std::string title = "Pendara";
    App::Version version;
};

AppState& State() {
    static AppState state;
    return state;
}

}  // namespace

void App::End() {
    AppState& s = State();
    if (!s.ended) {
        // Set before the windows go, so that formClosed does not ask for a second quit and a
        // nested End skips straight to the throw.
        s.ended = true;
        // Every window goes without a close event; the modal waits return.
        const std::vector<Form*> shown = s.shown;
        for (auto it = shown.rbegin(); it != shown.rend(); ++it) (*it)->destroyWindow();
        QCoreApplication::exit(0);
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
        std::fprintf(stderr, "pendara: %s\n", e.what());
    }
}

// An exit requested before exec has no effect on it, and with no form shown no closing form could
// end the loop, so both cases return early.
int App::Run() {
    if (State().ended) return 0;
    if (State().shown.empty()) return 0;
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
    s.shown.clear();
    s.driver = nullptr;
}

// Showing a form again moves it to the end without a duplicate: A, B, A leaves B, A, and
// ActiveForm returns A.
void App::formShown(Form* f) {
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

}  // namespace pendara::tk
