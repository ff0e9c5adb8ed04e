#pragma once
// A message box: a short text and an OK button, shown modally over the
// window that is active. It is a window like any other, so a test's modal
// driver receives it (as a MessageBoxForm) instead of the box waiting for a
// user.

#include <string>

#include "curve/toolkit/controls.h"
#include "curve/toolkit/form.h"

namespace pendara::toolkit {

// Shows text with the caption title and returns when the box is closed
// (OK, Enter, Esc or the close box).
void MsgBox(const std::string& text, const std::string& title);

class MessageBoxForm final : public Form {
public:
    MessageBoxForm(const std::string& text, const std::string& title);
    // The text as given; the box shows it wrapped where it is wider than the screen.
    std::string Text() const { return text_; }
    std::string Title() const { return Caption(); }

    Label Message;
    CommandButton OK;

private:
    // The box grows with its text, measured in the program's default font.
    static FormDesign DesignFor(const std::string& text, const std::string& title);
    static Geometry MessageGeometry(const std::string& text);
    static Geometry ButtonGeometry(const std::string& text);
    void OK_Click() { Unload(); }
    std::string text_;
};

}  // namespace pendara::toolkit
