#pragma once
// What the saver's window tests share: system services a test drives by
// hand (a cursor it moves, a recorder of the calls), a fresh settings record,
// a private folder for Pendara.ini, and the message boxes shown.
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "curve/app.h"
#include "curve/form.h"
#include "curve/msgbox.h"
#include "saver/form1.h"
#include "saver/platform.h"
#include "saver/program.h"
#include "saver/saver_settings.h"

namespace pendara::testing {

class FakePlatform final : public Platform {
public:
    int ShowCursor(bool show) override {
        calls.push_back(show ? "ShowCursor(TRUE)" : "ShowCursor(FALSE)");
        displayCount += show ? 1 : -1;
        return displayCount;
    }
    bool SetWindowPos(tk::Form&, std::intptr_t insertAfter, int x, int y, int cx, int cy,
                      std::uint32_t flags) override {
        const char* where = insertAfter == HWND_TOPMOST     ? "TOPMOST"
                            : insertAfter == HWND_NOTOPMOST ? "NOTOPMOST"
                                                            : "other";
        calls.push_back(std::string("SetWindowPos(") + where + ", " + std::to_string(x) + ", " + std::to_string(y) +
                        ", " + std::to_string(cx) + ", " + std::to_string(cy) + ", " + std::to_string(flags) + ")");
        onTop = insertAfter == HWND_TOPMOST;
        return true;
    }
    bool GetCursorPos(POINT& point) override {
        point = cursor;
        return true;
    }
    InputContext ImmAssociateContext(tk::Form&, InputContext context) override {
        calls.push_back("ImmAssociateContext(" + std::to_string(context) + ")");
        const InputContext before = attached;
        attached = context;
        return before;
    }
    float Rnd() override { return fixedRandom >= 0 ? fixedRandom : random.Next(); }

    std::vector<std::string> calls;
    int displayCount = 0;
    bool onTop = false;
    InputContext attached = kWindowInputContext;
    POINT cursor{400, 300};
    float fixedRandom = -1;  // below 0: the real generator's sequence
    SaverRandom random;
};

// The fixture of every saver window test: fakes in, a fresh record, and
// whatever a test left open closed again.
class SaverTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        SetExeFolderForTesting(folder.path().toStdString());
        SetPlatformForTesting(&platform);
        Restart();
    }
    // As at the start of a run: for the next row of a table, after a row
    // that ended the program.
    void Restart() {
        tk::App::ResetForTesting();
        TheSettings() = SaverSettings{};
        platform.calls.clear();
        messages.clear();
        tk::App::SetModalDriver([this](tk::Form& shown) {
            if (auto* box = dynamic_cast<tk::MessageBoxForm*>(&shown)) messages.push_back(box->Text());
        });
    }
    void TearDown() override {
        // A preview closes without ending the program; the global window
        // must be closed for the next test.
        TheSettings().preview = -1;
        tk::App::Dispatch([] {
            if (TheSaverWindow().IsLoaded()) TheSaverWindow().Unload();
        });
        tk::App::ResetForTesting();
        SetPlatformForTesting(nullptr);
        SetExeFolderForTesting(std::nullopt);
        TheSettings() = SaverSettings{};
    }

    std::string IniPath() const { return folder.path().toStdString() + "/Pendara.ini"; }
    void WriteIni(const std::string& bytes) const {
        std::ofstream out(IniPath(), std::ios::binary);
        out << bytes;
    }
    std::string ReadIni() const {
        std::ifstream in(IniPath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    QTemporaryDir folder;
    FakePlatform platform;
    std::vector<std::string> messages;
};

}  // namespace pendara::testing
