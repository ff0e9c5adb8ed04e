#include "saver/program.h"

#include "curve/toolkit/lifelong.h"
#include "saver/form1.h"
#include "saver/form2.h"

namespace pendara::saver {

// Each window object is made at its first use, after the application object.
Form1& TheSaverWindow() { return toolkit::Lifelong<Form1>(); }
Form2& TheDialog() { return toolkit::Lifelong<Form2>(); }

}  // namespace pendara::saver
