#pragma once
// Tests and benchmarks only: the program's printer anew, as at the start
// of a run (no page, its quality unknown, no job yet), sending its pages to
// the spooler given (CUPS's where none is).

#include <memory>

#include "curve/print/printer.h"

namespace pendara::print::testing {

void RestartThePrinter(std::unique_ptr<Spooler> spooler = nullptr);

}  // namespace pendara::print::testing
