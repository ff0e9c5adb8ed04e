// Scales below 1 asked of Qt, turned into a lower resolution at scale 1
// before the application starts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "curve/drawing/twips.h"

namespace {

// Drives ScalesBelowOneAsResolution through the process environment: each row sets the three Qt
// variables, makes the call and compares what it left in them. The same struct holds the input and
// the expected outcome, and a null pointer stands for an unset variable in both.
struct Settings {
    const char* scale;    // QT_SCALE_FACTOR, or none
    const char* screens;  // QT_SCREEN_SCALE_FACTORS, or none
    const char* dpi;      // QT_FONT_DPI, or none
};

void Set(const char* name, const char* value) {
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

std::string Get(const char* name) {
    // The marker keeps an unset variable apart from one set to an empty text.
    const char* value = std::getenv(name);
    return value ? value : "(none)";
}

TEST(ScalesBelowOne, BecomeALowerResolution) {
    struct Row {
        const char* name;
        Settings asked, made;
    };
    // The resolution is 96 times the scale: 0.5 gives 48, 0.75 gives 72, and two factors multiply,
    // 0.5 · 0.5 · 96 = 24. With two screens listed the factor below 1 still becomes 1, but no
    // resolution is set.
    const Row rows[] = {
        {"nothing asked", {nullptr, nullptr, nullptr}, {nullptr, nullptr, nullptr}},
        {"above 1", {"1.25", nullptr, nullptr}, {"1.25", nullptr, nullptr}},
        {"a half", {"0.5", nullptr, nullptr}, {"1", nullptr, "48"}},
        {"three quarters", {"0.75", nullptr, nullptr}, {"1", nullptr, "72"}},
        {"not a number", {"small", nullptr, nullptr}, {"small", nullptr, nullptr}},
        {"a resolution of the user's own", {"0.75", nullptr, "120"}, {"0.75", nullptr, "120"}},
        {"the one screen's", {nullptr, "0.75", nullptr}, {nullptr, "1", "72"}},
        {"the one screen's by name", {nullptr, "HDMI-1=0.5", nullptr}, {nullptr, "HDMI-1=1", "48"}},
        {"both", {"0.5", "0.5", nullptr}, {"1", "1", "24"}},
        {"one of two screens", {nullptr, "M1=0.75;M2=2", nullptr}, {nullptr, "M1=1;M2=2", nullptr}},
        {"screens above 1", {nullptr, "1;2", nullptr}, {nullptr, "1;2", nullptr}},
    };
    for (const Row& row : rows) {
        // All three are written for every row, null unsetting, so no row starts from what the call
        // left behind in the row before.
        Set("QT_SCALE_FACTOR", row.asked.scale);
        Set("QT_SCREEN_SCALE_FACTORS", row.asked.screens);
        Set("QT_FONT_DPI", row.asked.dpi);
        pendara::drawing::ScalesBelowOneAsResolution();
        auto expected = [](const char* v) { return std::string(v ? v : "(none)"); };
        EXPECT_EQ(Get("QT_SCALE_FACTOR"), expected(row.made.scale)) << row.name;
        EXPECT_EQ(Get("QT_SCREEN_SCALE_FACTORS"), expected(row.made.screens)) << row.name;
        EXPECT_EQ(Get("QT_FONT_DPI"), expected(row.made.dpi)) << row.name;
    }
    // The environment belongs to the whole process; later tests must not inherit the last row.
    for (const char* name : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI"}) unsetenv(name);
}

}  // namespace
