#include "saver/program.h"

#include "saver/form1.h"
#include "saver/form2.h"

namespace pendara {

// Made once and never destroyed, so that no window object outlives the
// application object at exit.
Form1& TheSaverWindow() {
    static Form1& window = *new Form1;
    return window;
}

Form2& TheDialog() {
    static Form2& dialog = *new Form2;
    return dialog;
}

}  // namespace pendara
