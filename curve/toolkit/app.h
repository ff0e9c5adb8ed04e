#pragma once
// The program as the windows see it: every event handler runs through
// Dispatch, which is where "end the program at once" and modal showing are
// carried out. Tests replace the modal wait with a driver of their own.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QApplication;

namespace pendara::toolkit {

class Form;

// Thrown by End() to unwind the running handler; Dispatch catches it.
struct ProgramEnded {};

// Ends the application object it holds, through Qt (whose type the
// programs' own code does not see).
struct ApplicationDeleter {
    void operator()(QApplication* app) const;
};
using Application = std::unique_ptr<QApplication, ApplicationDeleter>;

class App {
public:
    // Ends the program at once: no further handler runs and no window gets a
    // close event. Does not return. The run ends with `status`.
    [[noreturn]] static void End(int status = 0);
    static bool Ended();

    // Runs one event handler; an ended program runs none. A handler that
    // throws stops there: its error goes to stderr and the program goes on.
    static void Dispatch(const std::function<void()>& handler);

    // The application object, on the window system's display. Where no
    // display can be opened, that alone is said on stderr (Qt's own lines
    // about its platform plugins are held back) and the process ends at
    // once with status 1 (Qt itself would abort).
    static Application Open(int& argc, char** argv);

    // The program's own words of its command line: argv[1] on, without the
    // options that Open's application object takes for itself (-display,
    // -platform, -geometry, -name, -title, -style, ... with the word each
    // takes, also written with two dashes). For a start that reads its
    // command line before Open.
    static std::vector<std::string> ProgramArguments(int argc, char** argv);

    // The name of the menu entry (its .desktop file, without the suffix)
    // that starts the program: a Wayland desktop finds the windows' icon
    // and name there.
    static void SetDesktopEntry(const std::string& name);
    // The windows' default font: the proportional Gothic at 9 points, with
    // the fonts' names that the windows ask for mapped to installed ones.
    static void UseProgramFonts();
    // The window system's platform as Qt names it ("xcb", "wayland", ...).
    static std::string PlatformName();

    // The name that messages on stderr begin with: the command as it was
    // started (argv[0] without its folder; argv0 is kept, not copied). Open
    // sets it; a start-up that speaks before it sets it first.
    static void SetProgramName(const char* argv0);
    static const char* ProgramName();

    // Runs the event loop until the last window has closed or End(). With
    // no window open it returns at once: 1 where a handler failed, else 0.
    static int Run();

    // The application object: its title and version.
    static std::string Title();
    static void SetTitle(const std::string& title);
    struct Version { int major = 0, minor = 0, revision = 0; };
    static Version GetVersion();
    static void SetVersion(Version v);

    // "--help" (or "-h") or "--version" as the first argument: writes usage() or
    // "NAME MAJOR.MINOR.PATCH" (NAME as the program was started) with a line
    // break to stdout and gives the exit status: 0, or 1 after a message on
    // stderr where stdout did not take it. Nothing for every other command
    // line. Opens nothing: it is for before Open.
    static std::optional<int> AnswerHelpOrVersion(int argc, char** argv, const std::function<std::string()>& usage,
                                                  Version version);

    // Forms shown and not yet closed, the last shown last: the owner of a
    // new modal window is the last of them.
    static const std::vector<Form*>& ShownForms();
    static Form* ActiveForm();

    // Tests: a driver that runs in place of the modal wait. It gets the form
    // just shown; the modal showing returns when the driver returns (closing
    // the form if the driver left it open).
    using ModalDriver = std::function<void(Form&)>;
    static void SetModalDriver(ModalDriver driver);
    static const ModalDriver& GetModalDriver();
    // Tests: forget that the program ended, so the next test can run.
    static void ResetForTesting();

private:
    friend class Form;
    static void formShown(Form* f);
    static void formClosed(Form* f);
};

}  // namespace pendara::toolkit
