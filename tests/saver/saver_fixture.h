#pragma once
// What the saver's window tests share: system services a test drives by
// hand (a cursor it moves, a recorder of the calls), a fresh settings record,
// a private folder for Pendara.ini, and the message boxes shown.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "curve/drawing/twips.h"
#include "curve/toolkit/app.h"
#include "curve/toolkit/form.h"
#include "curve/toolkit/msgbox.h"
#include "saver/form1.h"
#include "saver/platform.h"
#include "saver/program.h"
#include "saver/saver_settings.h"

namespace pendara::testing {

class FakePlatform final : public saver::Platform {
public:
    int ShowCursor(bool show) override {
        calls.push_back(show ? "ShowCursor(TRUE)" : "ShowCursor(FALSE)");
        displayCount += show ? 1 : -1;
        return displayCount;
    }
    bool SetWindowPos(toolkit::Form&, std::intptr_t insertAfter, int x, int y, int cx, int cy,
                      std::uint32_t flags) override {
        const char* where = insertAfter == saver::HWND_TOPMOST     ? "TOPMOST"
                            : insertAfter == saver::HWND_NOTOPMOST ? "NOTOPMOST"
                                                            : "other";
        calls.push_back(std::string("SetWindowPos(") + where + ", " + std::to_string(x) + ", " + std::to_string(y) +
                        ", " + std::to_string(cx) + ", " + std::to_string(cy) + ", " + std::to_string(flags) + ")");
        onTop = insertAfter == saver::HWND_TOPMOST;
        return true;
    }
    bool GetCursorPos(saver::POINT& point) override {
        point = cursor;
        return true;
    }
    saver::InputContext ImmAssociateContext(toolkit::Form&, saver::InputContext context) override {
        calls.push_back("ImmAssociateContext(" + std::to_string(context) + ")");
        const saver::InputContext before = attached;
        attached = context;
        return before;
    }
    float Rnd() override { return fixedRandom >= 0 ? fixedRandom : random.Next(); }

    std::vector<std::string> calls;
    int displayCount = 0;
    bool onTop = false;
    saver::InputContext attached = saver::kWindowInputContext;
    saver::POINT cursor{400, 300};
    float fixedRandom = -1;  // below 0: the real generator's sequence
    saver::SaverRandom random;
};

// The fixture of every saver window test: fakes in, a fresh record, and
// whatever a test left open closed again.
class SaverTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        saver::SetExeFolderForTesting(folder.path().toStdString());
        saver::SetPlatformForTesting(&platform);
        Restart();
    }
    // As at the start of a run: for the next row of a table, after a row
    // that ended the program.
    void Restart() {
        toolkit::App::ResetForTesting();
        saver::TheSettings() = saver::SaverSettings{};
        platform.calls.clear();
        messages.clear();
        toolkit::App::SetModalDriver([this](toolkit::Form& shown) {
            if (auto* box = dynamic_cast<toolkit::MessageBoxForm*>(&shown)) messages.push_back(box->Text());
        });
    }
    void TearDown() override {
        // A preview closes without ending the program; the global window
        // must be closed for the next test.
        saver::TheSettings().preview = -1;
        toolkit::App::Dispatch([] {
            if (saver::TheSaverWindow().IsLoaded()) saver::TheSaverWindow().Unload();
        });
        toolkit::App::ResetForTesting();
        saver::SetPlatformForTesting(nullptr);
        saver::SetExeFolderForTesting(std::nullopt);
        saver::TheSettings() = saver::SaverSettings{};
    }

    // The settings of the tests that read the running saver back from a
    // screen: a square that moves both ways, a cycle every 144 ticks (720
    // degrees at 5 a tick).
    static void UseScreenSettings(double ys = 30.0, std::int16_t xs = 40) {
        saver::SaverSettings& s = saver::TheSettings();
        s.M = 2.0f;
        s.N = 3.0f;
        s.S = 5.0f;
        s.Ys = ys;
        s.Xs = xs;
        s.Hs = 7;
        s.preview = -1;
    }
    // The saver window as a full repaint draws it: the background of the
    // tick, and the picture's image at its place.
    static QImage FullRepaint() {
        saver::Form1& window = saver::TheSaverWindow();
        // Scaled, the window is Qt's to paint alone: its repaint, with the
        // picture where the toolkit has it.
        if (window.Widget()->devicePixelRatioF() != 1)
            return window.Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QImage expected(window.Widget()->size(), QImage::Format_RGB32);
        const drawing::Color c = window.FormBackColor();
        expected.fill(QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
        QPainter p(&expected);
        auto px = [](double twips) { return static_cast<int>(std::lround(twips / drawing::TwipsPerPixel())); };
        p.drawImage(px(window.Picture1.Left()), px(window.Picture1.Top()), window.Picture1.Image());
        return expected;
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
