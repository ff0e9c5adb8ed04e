#pragma once
// The program's spooler: the default printer, its page and the job through
// CUPS, each question asked on a thread of its own while the windows wait
// for it at most kSchedulerDeadline (scheduler_call.h). Documents are kept
// in files without a name, in TMPDIR: no end of the program leaves one.

#include <memory>

#include "curve/print/spooler.h"

namespace pendara::print {

std::unique_ptr<Spooler> CupsSpooler();

}  // namespace pendara::print
