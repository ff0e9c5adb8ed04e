#pragma once
// The screens beside the saver window's own while the saver runs (/S): each
// is covered by a borderless black window above all others, the cursor
// hidden over it and its input method off, as over the saver window. A key
// or a mouse button there ends the saver as on the saver window, and the
// saver window's ticks take a mouse moved over it as one moved over their
// own. One screen: no cover at all.

#include <string>
#include <vector>

#include "curve/toolkit/form.h"
#include "curve/toolkit/screens.h"
#include "saver/platform.h"

namespace pendara::saver {

class Cover final : public toolkit::Form {
public:
    Cover();
    // The screen it covers (a name of toolkit::ScreenNames()), set before
    // it is loaded.
    std::string screen;

protected:
    void Form_Load() override;
    void Form_KeyPress(int ch) override;
    void Form_MouseDown(int button) override;
    void Form_Unload() override;

private:
    void EndSaver();
    InputContext savedContext = 0;
};

// The screens to cover, in their order: every one but the saver window's,
// and where windows span screens, none that shares pixels with the saver
// window's (a mirrored monitor shows the saver already; a cover there would
// hide it).
std::vector<std::string> ScreensToCover(const std::vector<toolkit::ScreenArea>& screens, const std::string& saverScreen,
                                        bool windowsSpanScreens);

// The saver over every screen: the saver window loaded for the primary,
// covers on all the other screens, then the saver window shown (last, so
// that it takes the keyboard); from then on a cover on every screen but the
// saver window's, as screens come and go.
void ShowSaverOnEveryScreen();

// The covers shown now, for tests.
std::vector<Cover*> ShownCovers();

}  // namespace pendara::saver
