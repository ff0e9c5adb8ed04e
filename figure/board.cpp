#include "figure/board.h"

#include "curve/drawing/color.h"
#include "curve/model/counted_loop.h"
#include "curve/model/lissajous.h"
#include "curve/model/numbers.h"
#include "figure/insatu.h"
#include "figure/program.h"

namespace pendara::figure {
namespace {

constexpr drawing::Color kRadiusLineColor = 0x00800080u;  // RGB(128, 0, 128)
constexpr drawing::Color kFigureColor = drawing::RGB(0, 0, 255);
constexpr drawing::Color kAxisColor = drawing::RGB(255, 0, 0);
constexpr double kRadius = 1000;
// θ, 33 spaces, "θ= ": what stands between n and the angle in the caption.
const std::string kAngleGap = "θ" + std::string(33, ' ') + "θ= ";

toolkit::FormDesign WindowDesign() {
    toolkit::FormDesign d;
    d.caption = "Form2";
    d.border = toolkit::Border::FixedSingle;
    d.startPosition = toolkit::StartPosition::CenterOwner;
    d.clientWidth = 8310;
    d.clientHeight = 7890;
    d.backColor = 0x00FFFFFFu;
    d.autoRedraw = true;
    return d;
}

std::string TextOfM() { return model::Text64(model::TheFigure().m); }
std::string TextOfN() { return model::Text32(model::TheFigure().n); }

}  // namespace

Board::Board()
    : toolkit::Form(WindowDesign()),
      Command1(*this, "一時停止", toolkit::Geometry{5760, 4440, 1815, 615}),
      Command2(*this, "印刷", toolkit::Geometry{5760, 5160, 1815, 615}),
      Command3(*this, "閉じる", toolkit::Geometry{5760, 6000, 1815, 615}),
      Timer1(*this, 3, true),
      LineY(*this, 5040, 1440, 5040, 2745, kRadiusLineColor),
      LineX(*this, 1560, 4845, 1560, 6150, kRadiusLineColor),
      Line1(*this, 5040, 2760, 0, 2760, kRadiusLineColor),
      Line2(*this, 1560, 6120, 1560, 0, kRadiusLineColor) {
    Command1.Click = [this] { Command1_Click(); };
    Command2.Click = [this] { Command2_Click(); };
    Command3.Click = [this] { Command3_Click(); };
    Timer1.Tick = [this] { Timer1_Timer(); };
    SetTabOrder({&Command1, &Command2, &Command3});
    Command1.SetToolTip("Pause: stops the drawing; pressed again (再開) it resumes where it stopped");
    Command2.SetToolTip("Print: stops the drawing and opens the print preview");
    Command3.SetToolTip("Close: closes the board and goes back to the main window");
    DescribeDrawing("Lissajous figure",
                    "The figure traced so far on its grid, with the two guide circles whose turning radius lines "
                    "give its x and y");
}

std::string Board::CaptionHead() { return "X = Cos  " + TextOfM() + "θ     Y = Sin  " + TextOfN(); }

void Board::Form_Resize() {
    model::FigureState& f = model::TheFigure();
    Cls();
    Scale(-1200, 1200, 4000, -4000);
    // θ of the figure state is the grid loops' counter, as it always was.
    model::CountedLoop32(f.theta, -1000, 1400, 100, [&] { Line(f.theta, -1400, f.theta, 1000); });
    model::CountedLoop32(f.theta, -1400, 1000, 100, [&] { Line(-1000, f.theta, 1400, f.theta); });
    Line(-1000, -200, 1400, -200, kAxisColor);
    Line(200, -1400, 200, 1000, kAxisColor);
    Circle(2800, -200, 1000);
    Circle(200, -2800, 1000);
    LineY.SetX1(2800);
    LineY.SetY1(-200);
    LineX.SetX1(200);
    LineX.SetY1(-2800);
    SetCaption(CaptionHead() + "θ");
    f.theta = 0;
    SetCurrentX(2500);
    SetCurrentY(-300);
    Print("Y = Sin " + TextOfN() + "θ");
    SetCurrentX(-90);
    SetCurrentY(-2900);
    Print("X = Cos " + TextOfM() + "θ");
    PSet(1200, -200, kFigureColor);
}

void Board::Timer1_Timer() {
    model::FigureState& f = model::TheFigure();
    // Steps 1 and 2: the figure point at θ. An angle that overflows (m or n
    // near the double range) keeps its coordinate at the start point, so no
    // NaN is drawn; the radius lines below follow the same rule.
    const model::PlotPoint p = model::FigurePoint(f.theta, f.m, f.n, 200, -200, kRadius, +1);
    f.lastX = p.x;
    f.lastY = p.y;
    LineTo(static_cast<float>(f.lastX), f.lastY, kFigureColor);
    // The right circle turns at n·θ about LineY's fixed end, read back from it.
    const model::PlotPoint tipY = model::FigurePoint(f.theta, f.n, f.n, LineY.X1(), LineY.Y1(), kRadius, +1);
    LineY.SetX2(static_cast<float>(tipY.x));
    LineY.SetY2(tipY.y);
    // Line1.X2 is never written: that end stays at the left edge.
    Line1.SetX1(LineY.X2());
    Line1.SetY1(LineY.Y2());
    Line1.SetY2(LineY.Y2());
    // The lower circle turns at m·θ about LineX's fixed end.
    const model::PlotPoint tipX = model::FigurePoint(f.theta, f.m, f.m, LineX.X1(), LineX.Y1(), kRadius, +1);
    LineX.SetX2(static_cast<float>(tipX.x));
    LineX.SetY2(tipX.y);
    // Line2.Y2 is never written: that end stays at the top edge.
    Line2.SetX1(LineX.X2());
    Line2.SetY1(LineX.Y2());
    Line2.SetX2(LineX.X2());
    f.theta = model::Sum32(f.theta, f.step);
    SetCaption(CaptionHead() + kAngleGap + model::Format000(f.theta));
}

void Board::Command1_Click() {
    if (Timer1.Enabled()) {
        Timer1.SetEnabled(false);
        Command1.SetCaption("再開");
    } else {
        Timer1.SetEnabled(true);
        Command1.SetCaption("一時停止");
    }
}

void Board::Command2_Click() {
    TheInsatu().Load();
    Timer1.SetEnabled(false);
    TheInsatu().ShowModal();
    Command1.SetCaption("再開");
}

void Board::Command3_Click() { Unload(); }

}  // namespace pendara::figure
