/*
 * Draws the figure traced so far twice over: as a preview in Form_Resize and on paper in
 * Command1_Click. Both lay down a grid, then red axes, then the curve through DrawFigure, which
 * differs only in centre, radius and the direction of y. The curve's parameters come from
 * model::TheFigure(), which DrawFigure also updates with the last point. All loops share
 * drawingCounter, so they must run one after another and never nest.
 */
#include "figure/insatu.h"

#include <string>

#include "curve/toolkit/app.h"
#include "curve/drawing/color.h"
#include "curve/model/counted_loop.h"
#include "curve/drawing/figure_trace.h"
#include "curve/drawing/fonts.h"
#include "curve/model/lissajous.h"
#include "curve/toolkit/msgbox.h"
#include "curve/model/numbers.h"
#include "curve/print/printer.h"
#include "figure/gasitu.h"
#include "figure/program.h"

namespace pendara::figure {
namespace {

constexpr drawing::Color kAxisColor = drawing::RGB(255, 0, 0);
constexpr drawing::Color kFigureColor = drawing::RGB(0, 0, 200);

const drawing::Font kButtonFont{drawing::kProportionalGothic, 9};

toolkit::FormDesign WindowDesign() {
    toolkit::FormDesign d;
    d.caption = "確認";
    d.border = toolkit::Border::FixedSingle;
    d.startPosition = toolkit::StartPosition::CenterOwner;
    d.clientWidth = 4095;
    d.clientHeight = 5685;
    d.backColor = 0x00FFFFFFu;
    d.font = drawing::Font{drawing::kFixedGothic, 9};
    return d;
}

toolkit::PictureDesign PictureDesign() {
    toolkit::PictureDesign d;
    d.backColor = drawing::kSystemWindow;
    d.foreColor = drawing::kSystemWindowText;
    d.font = drawing::Font{drawing::kProportionalGothic, 9};
    d.autoRedraw = true;
    return d;
}

// These two lines serve both the preview's labels and the printout, so the two agree. With m = 3
// the first reads "X = Cos  3θ".
std::string LineOfM() { return "X = Cos  " + model::Text64(model::TheFigure().m) + "θ"; }
std::string LineOfN() { return "Y = Sin  " + model::Text32(model::TheFigure().n) + "θ"; }

}  // namespace

// The label captions given here are placeholders; Form_Resize puts the parameter lines in their
// place.
Insatu::Insatu()
    : toolkit::Form(WindowDesign()),
      Picture1(*this, toolkit::Geometry{240, 240, 3615, 3615}, PictureDesign()),
      Label1(*this, "Label1", toolkit::Geometry{360, 4200, 3375, 255}),
      Label2(*this, "Label2", toolkit::Geometry{360, 4560, 3375, 255}),
      Shape1(*this, toolkit::Geometry{240, 4080, 3615, 735}, false),
      Command1(*this, "印刷", toolkit::Geometry{240, 4920, 1095, 615}, nullptr, kButtonFont),
      Command3(*this, "画質設定", toolkit::Geometry{1440, 4920, 1095, 615}, nullptr, kButtonFont),
      Command2(*this, "閉じる", toolkit::Geometry{2640, 4920, 1095, 615}, nullptr, kButtonFont) {
    Command1.Click = [this] { Command1_Click(); };
    Command2.Click = [this] { Command2_Click(); };
    Command3.Click = [this] { Command3_Click(); };
    SetTabOrder({&Command1, &Command3, &Command2});
    Picture1.SetAccessibleName("Print preview");
    Picture1.SetToolTip("The figure drawn so far, as it is printed");
    Command1.SetToolTip("Print: prints the figure on the default printer");
    Command3.SetToolTip("Print quality: chooses the printer's quality for the printouts");
    Command2.SetToolTip("Close: closes the preview and goes back to the paused board");
}

// Traces θ up to f.theta in steps of f.step. ySign is +1 where y grows upwards and -1 where it
// grows downwards. The last point is stored in the coordinates of the surface drawn on, so a
// printout leaves printer coordinates there; if TraceFigure returns no point, the old one stays.
void Insatu::DrawFigure(Surface& s, double cx, double cy, double radius, int ySign) {
    model::FigureState& f = model::TheFigure();
    // Each point is the last point in turn; the loop's last one stays.
    const drawing::FigureCurve curve{f.m, f.n, cx, cy, radius, ySign};
    if (const std::optional<model::PlotPoint> last = TraceFigure(s, drawingCounter, f.theta, f.step, curve, kFigureColor)) {
        f.lastX = last->x;
        f.lastY = last->y;
    }
}

void Insatu::Form_Resize() {
    Label1.SetCaption(LineOfM());
    Label2.SetCaption(LineOfN());
    // The top edge is 1000 and the bottom -1410, so y grows upwards. The 10 units beyond 1400 keep
    // the last grid lines inside the picture.
    Picture1.Scale(-1000, 1000, 1410, -1410);
    model::CountedLoop32(drawingCounter, -1000, 1400, 100, [this] { Picture1.Line(drawingCounter, -1400, drawingCounter, 1000); });
    model::CountedLoop32(drawingCounter, -1400, 1000, 100, [this] { Picture1.Line(-1000, drawingCounter, 1400, drawingCounter); });
    // The axes cross at the middle of the grid, (-1000 + 1400) / 2 = 200 and (-1400 + 1000) / 2 =
    // -200, and are drawn after it so that no grid line covers them.
    Picture1.Line(-1000, -200, 1400, -200, kAxisColor);
    Picture1.Line(200, -1400, 200, 1000, kAxisColor);
    // The curve starts at θ = 0, where cos is 1 and sin is 0: x = 200 + 1000 = 1200, y = -200.
    Picture1.PSet(1200, -200, kFigureColor);
    DrawFigure(Picture1, 200, -200, 1000, +1);
}

void Insatu::Command1_Click() {
    print::Printer& p = print::ThePrinter();
    // The same 24 by 24 cells as in the preview, 200 units wide instead of 100. The radius doubles
    // with them to 2000, so the curve starts at 2400 + 2000 = 4400.
    model::CountedLoop32(drawingCounter, 0, 4800, 200, [&] { p.Line(drawingCounter, 0, drawingCounter, 4800); });
    model::CountedLoop32(drawingCounter, 0, 4800, 200, [&] { p.Line(0, drawingCounter, 4800, drawingCounter); });
    p.Line(2400, 0, 2400, 4800, kAxisColor);
    p.Line(0, 2400, 4800, 2400, kAxisColor);
    p.PSet(4400, 2400, kFigureColor);
    DrawFigure(p, 2400, 2400, 2000, -1);
    p.SetFontName(drawing::kFixedGothic);
    // Measured after the font is set, since the box and both text lines are placed by this height.
    // With h = 200 the lines start at 5020 and 5240 and the box ends at 5480.
    const double h = p.TextHeight("θ");
    p.Box(0, 5000, 4800, static_cast<float>(5000 + 2.4 * h));
    p.SetCurrentX(80);
    p.SetCurrentY(static_cast<float>(5000 + 0.1 * h));
    p.Print(LineOfM());
    p.SetCurrentX(80);
    p.SetCurrentY(static_cast<float>(5000 + 1.2 * h));
    p.Print(LineOfN());
    try {
        p.EndDoc();
    } catch (const print::PrinterError& e) {
        // The window stays open: the user may set up a printer and try again.
        toolkit::MsgBox(e.what(), toolkit::App::Title());
    }
}

void Insatu::Command2_Click() { Unload(); }

void Insatu::Command3_Click() {
    Gasitu& dialog = TheGasitu();
    // Load comes first so that the printer's present level is already pressed when the dialog
    // shows. OK there sets it on ThePrinter(), through which Command1_Click prints.
    dialog.Load();
    dialog.ShowModal();
}

}  // namespace pendara::figure
