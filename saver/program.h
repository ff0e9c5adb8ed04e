#pragma once
// The saver's two windows. Each object lives for the whole run: closing a
// window destroys its on-screen window, never its variables.

namespace pendara::saver {

class Form1;
class Form2;

Form1& TheSaverWindow();
Form2& TheDialog();

}  // namespace pendara::saver
