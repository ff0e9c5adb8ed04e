#pragma once
// libcups, loaded when the program first needs a printer rather than at its
// start: it brings some twenty libraries of its own (TLS, Kerberos, service
// discovery) that a run which never prints has no use for. Only the calls
// the printer makes, by the names libcups gives them.

#include <cups/cups.h>

#include <string>

namespace pendara::print {

struct CupsLibrary {
#define PENDARA_CUPS_CALL(name) decltype(&::name) name = nullptr;
#include "curve/print/cups_calls.inc"
#undef PENDARA_CUPS_CALL
};

// libcups with every call found, loaded at the first call; null, with the
// system's reason, where it cannot be loaded. Safe from any thread.
const CupsLibrary* Cups(std::string* reason = nullptr);

}  // namespace pendara::print
