#include "curve/print/cups_library.h"

#include <dlfcn.h>

#include <mutex>

namespace pendara::print {
namespace {

// The soname of libcups 2, whose calls these are.
constexpr const char* kLibrary = "libcups.so.2";

struct Loaded {
    CupsLibrary library;
    bool ok = false;
    std::string reason;
};

Loaded Load() {
    Loaded l;
    void* handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        l.reason = why ? why : std::string("cannot load ") + kLibrary;
        return l;
    }
    bool all = true;
#define PENDARA_CUPS_CALL(name)                                                    \
    l.library.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));   \
    if (!l.library.name && all) {                                                  \
        all = false;                                                               \
        l.reason = std::string(kLibrary) + " has no " #name;                       \
    }
#include "curve/print/cups_calls.inc"
#undef PENDARA_CUPS_CALL
    // Kept loaded for the run: workers left to end on their own may still
    // be inside it.
    l.ok = all;
    if (!all) dlclose(handle);
    return l;
}

}  // namespace

// Loaded once for the run; a load that failed (for lack of memory, say) is
// tried again at the next need.
const CupsLibrary* Cups(std::string* reason) {
    static std::mutex mutex;
    static Loaded* loaded = nullptr;
    std::lock_guard lock(mutex);
    if (!loaded) {
        Loaded attempt = Load();
        if (!attempt.ok) {
            if (reason) *reason = attempt.reason;
            return nullptr;
        }
        loaded = new Loaded(std::move(attempt));
    }
    return &loaded->library;
}

}  // namespace pendara::print
