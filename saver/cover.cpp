#include "saver/cover.h"

#include <algorithm>
#include <deque>

#include "curve/toolkit/lifelong.h"
#include "curve/toolkit/screens.h"
#include "saver/form1.h"
#include "saver/program.h"

namespace pendara::saver {
namespace {

// Shown, not activated, not moved, not resized: as the saver window asks.
constexpr std::uint32_t kStackingFlags = SWP_SHOWWINDOW + SWP_NOACTIVATE + SWP_NOMOVE + SWP_NOSIZE;

// Every cover made in this run. A cover whose screen has gone is unloaded
// and kept for the next screen that comes: its window may still have events
// on their way to it.
std::deque<Cover>& Covers() { return toolkit::Lifelong<std::deque<Cover>>(); }

// A cover on each screen but the saver window's, and none elsewhere.
void CoverScreensBeside(const std::string& saverScreen) {
    const std::vector<std::string> wanted =
        ScreensToCover(toolkit::Screens(), saverScreen, toolkit::WindowsSpanScreens());
    auto wantedHere = [&wanted](const std::string& s) { return std::find(wanted.begin(), wanted.end(), s) != wanted.end(); };
    for (Cover& c : Covers())
        if (c.IsLoaded() && !wantedHere(c.screen)) c.Unload();
    for (const std::string& s : wanted) {
        auto& covers = Covers();
        if (std::any_of(covers.begin(), covers.end(), [&s](const Cover& c) { return c.IsLoaded() && c.screen == s; }))
            continue;
        auto spare = std::find_if(covers.begin(), covers.end(), [](const Cover& c) { return !c.IsLoaded(); });
        Cover& c = spare != covers.end() ? *spare : covers.emplace_back();
        c.screen = s;
        c.Load();
        c.Show();
    }
}

void FollowScreens() {
    Form1& saver = TheSaverWindow();
    if (!saver.IsLoaded()) {
        for (Cover& c : Covers())
            if (c.IsLoaded()) c.Unload();
        return;
    }
    CoverScreensBeside(saver.ScreenName());
}

}  // namespace

Cover::Cover()
    : Form(toolkit::FormDesign{.caption = "Form1",
                               .border = toolkit::Border::None,
                               .showInTaskbar = false,
                               .startPosition = toolkit::StartPosition::SystemDefault,
                               .clientWidth = 8835,
                               .clientHeight = 6885,
                               .backColor = drawing::RGB(0, 0, 0),
                               .foreColor = std::nullopt,
                               .backgroundBySystem = true,
                               // Neither the saver window's nor another cover's: each goes
                               // with its own screen only.
                               .owned = false}) {}

void Cover::Form_Load() {
    MaximizeOn(screen);
    ShowCursor(false);
    SetWindowPos(*this, HWND_TOPMOST, 0, 0, 0, 0, kStackingFlags);
    savedContext = ImmAssociateContext(*this, 0);
}

void Cover::Form_KeyPress(int) { EndSaver(); }

void Cover::Form_MouseDown(int) { EndSaver(); }

void Cover::Form_Unload() {
    ShowCursor(true);
    SetWindowPos(*this, HWND_NOTOPMOST, 0, 0, 0, 0, kStackingFlags);
    ImmAssociateContext(*this, savedContext);
}

// As the saver window's own key or button: its unload ends the run.
void Cover::EndSaver() {
    Form1& saver = TheSaverWindow();
    if (saver.IsLoaded()) saver.Unload();
    else Unload();
}

std::vector<std::string> ScreensToCover(const std::vector<toolkit::ScreenArea>& screens, const std::string& saverScreen,
                                        bool windowsSpanScreens) {
    const auto saver = std::find_if(screens.begin(), screens.end(),
                                    [&saverScreen](const toolkit::ScreenArea& s) { return s.name == saverScreen; });
    auto sharesPixels = [&saver, &screens](const toolkit::ScreenArea& s) {
        if (saver == screens.end()) return false;
        return s.left < saver->left + saver->width && saver->left < s.left + s.width && s.top < saver->top + saver->height &&
               saver->top < s.top + s.height;
    };
    std::vector<std::string> out;
    for (const toolkit::ScreenArea& s : screens)
        if (s.name != saverScreen && !(windowsSpanScreens && sharesPixels(s))) out.push_back(s.name);
    return out;
}

void ShowSaverOnEveryScreen() {
    // Loaded first, so that it is no cover's (shown before it) to own.
    Form1& saver = TheSaverWindow();
    saver.Load();
    // On the primary screen, which comes first (its load fills the screen
    // that its design's place lies on).
    const std::vector<std::string> screens = toolkit::ScreenNames();
    if (screens.size() > 1) {
        saver.MaximizeOn(screens.front());
        CoverScreensBeside(screens.front());
    }
    saver.Show();
    toolkit::WhenScreensChange(FollowScreens);
    // Once it is shown: where the window system has put it.
    toolkit::NoteScreensChanged();
}

std::vector<Cover*> ShownCovers() {
    std::vector<Cover*> out;
    for (Cover& c : Covers())
        if (c.IsLoaded()) out.push_back(&c);
    return out;
}

}  // namespace pendara::saver
