#include "saver/host.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "curve/native/display_check.h"
#include "curve/toolkit/app.h"
#include "saver/form1.h"
#include "saver/platform.h"
#include "saver/program.h"

namespace pendara::saver {
namespace {

std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

std::optional<std::uintptr_t> ParseWindowId(std::string_view text) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    std::uintptr_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id, base);
    if (error != std::errc() || end != text.data() + text.size() || id == 0) return std::nullopt;
    // X window IDs have 32 bits: a longer one would be cut to another window's.
    if (id > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return id;
}

// The host owns the cursor, the stacking and the input: the saver window's
// calls to them do nothing, and the cursor it reads never moves.
class HostedPlatform final : public Platform {
public:
    int ShowCursor(bool) override { return 0; }
    bool SetWindowPos(toolkit::Form&, std::intptr_t, int, int, int, int, std::uint32_t) override { return true; }
    bool GetCursorPos(POINT& point) override {
        point = POINT{};
        return true;
    }
    InputContext ImmAssociateContext(toolkit::Form&, InputContext context) override { return context; }
    float Rnd() override { return random.Next(); }

private:
    SaverRandom random;
};

HostRequest Window(std::uintptr_t id) { return {id, {}}; }
HostRequest Refused(std::string why) { return {0, std::move(why)}; }

}  // namespace

std::optional<HostRequest> HostWindow(std::string_view commandLine, const char* hostVariable) {
    const std::vector<std::string_view> words = Words(commandLine);
    // 0 (the root window) where the variable names no window.
    const std::uintptr_t named = hostVariable ? ParseWindowId(hostVariable).value_or(0) : 0;
    if (words.empty()) {
        if (named) return Window(named);
        return std::nullopt;
    }
    for (std::size_t i = 0; i < words.size(); ++i) {
        // xscreensaver writes its options with one dash or, since version 6, two.
        std::string_view option = words[i];
        if (option.substr(0, 2) == "--") option.remove_prefix(1);
        if (option == "-root") return Window(named);
        if (option != "-window-id") continue;
        if (i + 1 == words.size()) return Refused(std::string(words[i]) + " needs the ID of a window after it");
        if (const auto id = ParseWindowId(words[i + 1])) return Window(*id);
        return Refused(std::string(words[i]) + " needs the ID of a window, not \"" + std::string(words[i + 1]) + "\"");
    }
    return std::nullopt;
}

bool PrepareHostWindow(std::uintptr_t window, int argc, char** argv) {
    // The root window is the program's own screen's, which the start-up's
    // check of the display covers.
    if (window == 0) return true;
    // Qt's -display (or --display), wherever it stands, names the display in
    // place of DISPLAY; the last one counts, as for Qt.
    char** named = nullptr;
    for (int i = 1; i + 1 < argc; ++i) {
        std::string_view word = argv[i] ? argv[i] : "";
        if (word.substr(0, 2) == "--") word.remove_prefix(1);
        if (word == "-display") named = &argv[++i];
    }
    const native::ForeignWindowCheck check =
        native::CheckForeignWindow(static_cast<std::uint32_t>(window), named ? *named : nullptr);
    if (!check.problem.empty()) {
        std::fprintf(stderr, "%s: %s\n", toolkit::App::ProgramName(), check.problem.c_str());
        return false;
    }
    if (check.display.empty()) return true;
    if (!named) return setenv("DISPLAY", check.display.c_str(), 1) == 0;
    static std::string display;
    display = check.display;
    *named = display.data();
    return true;
}

bool RunHosted(std::uintptr_t window) {
    static HostedPlatform platform;
    SetPlatformForTesting(&platform);
    if (window == 0) window = toolkit::Form::RootWindow();
    Form1& saver = TheSaverWindow();
    saver.Load();
    // Drawn as on the whole screen and scaled down into a smaller window
    // (a settings program's preview), so that it shows what the screen will.
    return saver.ShowEmbedded(window, toolkit::EmbeddedFit::AsOnItsScreen);
}

}  // namespace pendara::saver
