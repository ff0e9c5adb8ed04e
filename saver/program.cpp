#include "saver/program.h"

#include "curve/lifelong.h"
#include "saver/form1.h"
#include "saver/form2.h"

namespace pendara {

// Each window object is made at its first use, after the application object.
Form1& TheSaverWindow() { return Lifelong<Form1>(); }
Form2& TheDialog() { return Lifelong<Form2>(); }

}  // namespace pendara
