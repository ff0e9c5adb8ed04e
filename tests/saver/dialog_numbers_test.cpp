// The numbers the settings dialog writes: each in the form the platform
// writes (the exponent form below 1E-04 and from 1E+15), and each read back
// by the start-up to the value that was written.
#include <filesystem>
#include <string>

#include "curve/toolkit/app.h"
#include "saver/form2.h"
#include "saver/startup.h"
#include "saver_fixture.h"

namespace pendara::testing {
namespace {

// Types number texts into the dialog, presses OK and compares the file byte for byte, then
// restarts, lets saver::Main read that file and compares the settings with the values expected.
// Both halves share the global settings, so the restart between them matters: without it, values
// left from the dialog's run could pass for values read from the file. One dialog object serves
// all rows, since OK unloads it.
class DialogNumbersTest : public SaverTest {
public:
    void TearDown() override {
        toolkit::App::Dispatch([this] {
            if (dialog.IsLoaded()) dialog.Unload();
        });
        SaverTest::TearDown();
    }
    saver::Form2 dialog;
};

TEST_F(DialogNumbersTest, OkWritesSmallAndLargeNumbersInTheFormsTheStartUpReadsBack) {
    struct Row {
        const char* name;
        const char* m;
        const char* n;
        const char* ys;
        const char* xs;
        const char* file;
        float readM;
        float readN;
        double readYs;
        std::int16_t readXs;
    };
    // 999999999999999 stays plain while 1e15 turns into 1E+15. As 32-bit floats both become
    // 999999986991104, so only the file's text tells them apart. Xs is read into a 16-bit integer,
    // a half going to the even neighbour: 8.5 gives 8.
    const Row rows[] = {
        {"below-1e-4-in-exponent-form", "0.00001", "0.000099999", "-0.00001", "0.00012345",
         "[Data]\r\nM=1E-05\r\nN=9.9999E-05\r\nS=0.5\r\nYs=-1E-05\r\nXs=0.00012345\r\nHs=2\r\n", 1e-5f, 9.9999e-5f,
         -1e-5, 0},
        {"1e-4-and-above-plainly", "0.0001", "-0.00012345", "0.0001", "-0.0001",
         "[Data]\r\nM=0.0001\r\nN=-0.00012345\r\nS=0.5\r\nYs=0.0001\r\nXs=-0.0001\r\nHs=2\r\n", 1e-4f,
         -0.00012345f, 1e-4, 0},
        {"rounding-carries-into-1e-4", "9.9999999999999999e-5", "1.5e-10", "-1.5E-10", "-9.99999999999999999e-5",
         "[Data]\r\nM=0.0001\r\nN=1.5E-10\r\nS=0.5\r\nYs=-1.5E-10\r\nXs=-0.0001\r\nHs=2\r\n", 1e-4f, 1.5e-10f,
         -1.5e-10, 0},
        {"large-side-from-1e15", "999999999999999", "1e15", "-1234567.5", "8.5",
         "[Data]\r\nM=999999999999999\r\nN=1E+15\r\nS=0.5\r\nYs=-1234567.5\r\nXs=8.5\r\nHs=2\r\n",
         999999999999999.0f, 1e15f, -1234567.5, 8},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Restart();
        std::filesystem::remove(IniPath());  // OK writes a new file
        // With no file to load, the dialog leaves these two alone, and OK writes them out as S=0.5
        // and Hs=2.
        saver::TheSettings().S = 0.5f;
        saver::TheSettings().Hs = 2;
        dialog.Load();
        dialog.Show();
        dialog.Text1.Type(r.m);
        dialog.Text2.Type(r.n);
        dialog.Text3.Type(r.ys);
        dialog.Text4.Type(r.xs);
        dialog.Command1.Press();
        EXPECT_TRUE(toolkit::App::Ended());
        EXPECT_EQ(ReadIni(), r.file);

        Restart();
        saver::Main("/P");  // the start-up reads the file and opens nothing
        const saver::SaverSettings& s = saver::TheSettings();
        EXPECT_EQ(saver::MAsSingle(s), r.readM);
        EXPECT_EQ(s.N, r.readN);
        EXPECT_EQ(saver::YsValue(s), r.readYs);
        EXPECT_EQ(s.Xs, r.readXs);
        EXPECT_TRUE(messages.empty());
    }
}

}  // namespace
}  // namespace pendara::testing
