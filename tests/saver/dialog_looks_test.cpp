// How the settings dialog looks where a user reads it at a glance: the
// parameter label crisp in the 9 pt fixed-pitch gothic, and the colour-speed
// button that is down plainly pushed in beside the ones that are up.
#include <QFontMetrics>
#include <QImage>
#include <QWidget>

#include "../screen_pixels.h"
#include "curve/toolkit/app.h"
#include "saver/form2.h"
#include "saver_fixture.h"

namespace pendara::testing {
namespace {

class DialogLooksTest : public SaverTest {
public:
    void SetUp() override {
        SaverTest::SetUp();
        WriteIni("[Data]\r\nM=2\r\nN=3\r\nS=0.5\r\nYs=30\r\nXs=45\r\nHs=2\r\n");
        dialog.Load();
        dialog.Show();
    }
    void TearDown() override {
        toolkit::App::Dispatch([this] {
            if (dialog.IsLoaded()) dialog.Unload();
        });
        SaverTest::TearDown();
    }
    saver::Form2 dialog;
};

TEST_F(DialogLooksTest, ParameterLabelIsCrispWithTheThreeStemsOfM) {
    QWidget* label = dialog.Label1.Widget();
    const QImage shown = OnWhite(label->grab().toImage());
    const QFontMetrics metrics(label->font());
    EXPECT_EQ(metrics.height(), 13) << "the 9 pt face, 12 px at 96 dpi";
    const QRect m(metrics.horizontalAdvance("X = Cos "), 0, metrics.horizontalAdvance('m'), metrics.height());
    EXPECT_EQ(MostDarkRuns(shown, m), 3);
    EXPECT_EQ(GreyPixels(shown, shown.rect()), 0) << "black and white, no antialiasing grey";
}

TEST_F(DialogLooksTest, TheColourSpeedButtonThatIsDownIsDrawnPushedIn) {
    for (int down = 0; down <= 3; ++down) {
        SCOPED_TRACE(down);
        dialog.SPD(down).Press();
        for (int i = 0; i <= 3; ++i) {
            const ButtonEdges edges = EdgesOf(dialog.SPD(i).Widget());
            if (i == down)
                EXPECT_TRUE(PushedIn(edges)) << i;
            else
                EXPECT_TRUE(StandingOut(edges)) << i;
        }
        const int up = down == 0 ? 1 : 0;
        EXPECT_GE(EdgesOf(dialog.SPD(up).Widget()).topLeft - EdgesOf(dialog.SPD(down).Widget()).topLeft, kEdgeContrast)
            << "the top and left edges of the one down lie in shadow beside one that is up";
    }
}

}  // namespace
}  // namespace pendara::testing
