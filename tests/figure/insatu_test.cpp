// The print confirmation window: opening it from the board, the preview it
// draws from the figure state, and the pages it prints (written to files by
// the printer's test output, read back with poppler when it is installed).
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "curve/toolkit/app.h"
#include "curve/model/counted_loop.h"
#include "curve/model/lissajous.h"
#include "curve/toolkit/msgbox.h"
#include "curve/model/numbers.h"
#include "curve/print/printer.h"
#include "curve/print/printer_testing.h"
#include "curve/print/test_spooler.h"
#include "curve/drawing/surface_device.h"
#include "figure/board.h"
#include "figure/gasitu.h"
#include "figure/insatu.h"
#include "figure/program.h"
#include "figure_fixture.h"
#include "printed_page.h"

namespace pendara::figure::testing {
namespace {

// The test printer's printable area: a quarter inch inside the sheet.
constexpr double kTestMarginTwips = 360;

class InsatuTest : public FigureTest {
protected:
    void SetUp() override {
        FigureTest::SetUp();
        ASSERT_TRUE(output.isValid());
        UseTestPrinter();
    }

    void TearDown() override {
        toolkit::App::Dispatch([] { TheGasitu().Unload(); });
        FigureTest::TearDown();
        print::testing::RestartThePrinter();
    }

    // ThePrinter anew, printing into output.
    void UseTestPrinter() {
        spooler = &print::testing::UseTestSpooler();
        spooler->outputDir = output.path().toStdString();
    }

    print::testing::TestSpooler* spooler = nullptr;

    // The window shown modeless: its resize draws the preview.
    static Insatu& OpenInsatu() {
        Insatu& w = TheInsatu();
        w.Show();
        return w;
    }

    QStringList Documents() const {
        return QDir(output.path()).entryList({"*.pdf"}, QDir::Files, QDir::Name);
    }
    QString Document(int i) const { return QDir(output.path()).filePath(Documents().value(i)); }

    // Where a point of the preview lands in Picture1's image.
    static QPoint PreviewDot(Insatu& w, double x, double y) {
        const double k = static_cast<drawing::Surface&>(w.Picture1).Device()->dotsPerTwip();
        return QPoint(static_cast<int>(std::lround(w.Picture1.UserToTwipsX(x) * k)),
                      static_cast<int>(std::lround(w.Picture1.UserToTwipsY(y) * k)));
    }

    // A line's pixels need not hit its end points exactly: the figure's
    // colour within one pixel of the point.
    static bool FigureNear(const QImage& image, QPoint dot) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (image.rect().contains(dot + QPoint(dx, dy)) && IsFigureBlue(image.pixel(dot + QPoint(dx, dy))))
                    return true;
        return false;
    }

    static int CountFigurePixels(const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (IsFigureBlue(image.pixel(x, y))) ++n;
        return n;
    }

    // θ as the board reaches it: the step added again and again from 0.
    static float ThetaAfter(float step, double atLeast) {
        float theta = 0;
        while (theta < atLeast) theta = model::Sum32(theta, step);
        return theta;
    }

    // A test output folder whose first document is /dev/full.
    std::string FullDiskFolder() {
        const QString dir = QDir(full.path()).filePath("out");
        QDir().mkpath(dir);
        QFile::link("/dev/full", QDir(dir).filePath("print-1.pdf"));
        return dir.toStdString();
    }

    QTemporaryDir output;
    QTemporaryDir full;
};

// ---- opening ----

TEST_F(InsatuTest, OpensFromTheBoardAndLeavesItPausedWithResumeOffered) {
    struct Row {
        const char* name;
        bool pausedBefore;
    };
    for (const Row& row : {Row{"from a running board", false}, Row{"from a paused board", true}}) {
        SCOPED_TRACE(row.name);
        Board& board = TheBoard();
        board.Show();
        for (int i = 0; i < 20; ++i) board.Timer1.Fire();
        if (row.pausedBefore) board.Command1.Press();
        const float theta = model::TheFigure().theta;

        bool shown = false, timerOnInside = true;
        float thetaInside = -1;
        toolkit::App::SetModalDriver([&](toolkit::Form& f) {
            if (&f != &TheInsatu()) return;
            shown = f.IsVisible();
            timerOnInside = board.Timer1.Enabled();
            board.Timer1.Fire();  // a stopped timer delivers no tick
            thetaInside = model::TheFigure().theta;
            TheInsatu().Command2.Press();
        });
        board.Command2.Press();

        EXPECT_TRUE(shown);
        EXPECT_FALSE(timerOnInside) << "the timer goes off before the window shows";
        EXPECT_EQ(thetaInside, theta);
        EXPECT_FALSE(TheInsatu().IsLoaded()) << "閉じる unloads the window";
        EXPECT_FALSE(board.Timer1.Enabled());
        EXPECT_EQ(board.Command1.Caption(), "再開");
        EXPECT_EQ(model::TheFigure().theta, theta);

        board.Command1.Press();
        EXPECT_TRUE(board.Timer1.Enabled()) << "one press resumes";
        EXPECT_EQ(board.Command1.Caption(), "一時停止");
        board.Unload();
        toolkit::App::SetModalDriver({});
    }
}

TEST_F(InsatuTest, TheCloseBoxClosesLikeCloseButton) {
    Insatu& w = OpenInsatu();
    w.Widget()->close();
    EXPECT_FALSE(w.IsLoaded());
}

// ---- the preview ----

TEST_F(InsatuTest, LabelsShowMWithFifteenDigitsAndNWithSeven) {
    struct Row {
        const char* name;
        double m;
        double n;
        const char* label1;
        const char* label2;
    };
    const Row rows[] = {
        {"whole numbers", 5, 6, "X = Cos  5θ", "Y = Sin  6θ"},
        {"more than seven digits", 1.23456789, 1.23456789, "X = Cos  1.23456789θ", "Y = Sin  1.234568θ"},
        {"more than fifteen digits", 0.12345678901234567, 0.12345678901234567, "X = Cos  0.123456789012346θ",
         "Y = Sin  0.1234568θ"},
        {"negative", -2.5, -3, "X = Cos  -2.5θ", "Y = Sin  -3θ"},
        {"below-1e-4-in-exponent-form", -1.5e-10, 0.00001, "X = Cos  -1.5E-10θ", "Y = Sin  1E-05θ"},
        {"1e-4-plainly", 0.00012345, -0.0001, "X = Cos  0.00012345θ", "Y = Sin  -0.0001θ"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        model::TheFigure().m = row.m;
        model::TheFigure().n = static_cast<float>(row.n);
        Insatu& w = OpenInsatu();
        EXPECT_EQ(w.Label1.Caption(), row.label1);
        EXPECT_EQ(w.Label2.Caption(), row.label2);
        w.Unload();
    }
}

TEST_F(InsatuTest, AtThetaZeroTheCurveIsOneSegmentOfNoLengthAtTheStartPoint) {
    model::TheFigure().theta = 0;
    Insatu& w = OpenInsatu();
    EXPECT_EQ(model::TheFigure().lastX, 1200.0);
    EXPECT_EQ(model::TheFigure().lastY, -200.0f);
    EXPECT_EQ(w.drawingCounter, 0.5f) << "the loop ran once, from 0";
    const QImage image = w.Picture1.Image();
    EXPECT_EQ(CountFigurePixels(image), 1);
    EXPECT_TRUE(IsFigureBlue(image.pixel(PreviewDot(w, 1200, -200))));
}

// The board draws the segment to the point at θ only on its next tick; the
// preview, repeating the board's own 32-bit sums, ends exactly there.
TEST_F(InsatuTest, PreviewRepeatsTheBoardsSumsAndEndsOneSegmentAhead) {
    struct Row {
        const char* name;
        int precision;
        int ticks;
    };
    const Row rows[] = {
        {"step 0.5", 4, 60},
        {"step 0.1, whose sums drift from i * 0.1", 3, 700},
        {"step 0.005", 0, 2000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        model::SelectPrecision(row.precision, model::TheFigure().step);
        Board& board = TheBoard();
        board.Show();
        std::vector<model::PlotPoint> boardPoints;
        for (int i = 0; i < row.ticks; ++i) {
            board.Timer1.Fire();
            boardPoints.push_back({model::TheFigure().lastX, model::TheFigure().lastY});
        }
        const float theta = model::TheFigure().theta;
        const model::PlotPoint next = model::FigurePoint(theta, model::TheFigure().m, model::TheFigure().n, 200, -200, 1000, +1);
        const model::PlotPoint last = boardPoints.back();

        toolkit::App::SetModalDriver([&](toolkit::Form& f) {
            if (&f != &TheInsatu()) return;
            Insatu& w = TheInsatu();
            EXPECT_EQ(model::TheFigure().lastX, next.x) << "the last point drawn is the point at θ";
            EXPECT_EQ(model::TheFigure().lastY, next.y);
            EXPECT_EQ(w.drawingCounter, model::Sum32(theta, model::TheFigure().step)) << "and the loop ends right after it";
            const QImage image = w.Picture1.Image();
            for (std::size_t i = 0; i < boardPoints.size(); ++i) {
                const QPoint dot = PreviewDot(w, boardPoints[i].x, boardPoints[i].y);
                ASSERT_TRUE(FigureNear(image, dot)) << "board point " << i << " at " << dot.x() << "," << dot.y();
            }
            EXPECT_TRUE(FigureNear(image, PreviewDot(w, next.x, next.y))) << "the segment to the point at θ";
        });
        board.Command2.Press();
        EXPECT_EQ(model::TheFigure().theta, theta) << "the window never changes θ";
        if (row.precision == 4) {
            // Here the extra segment is several pixels long, so that the
            // picture check above could not pass without it.
            const double gap = std::hypot(next.x - last.x, next.y - last.y) / 10;  // 10 units a pixel
            EXPECT_GT(gap, 3);
        }
        board.Unload();
        toolkit::App::SetModalDriver({});
    }
}

TEST_F(InsatuTest, PreviewShowsTheGridTheRedAxesAndTheBlueFigure) {
    model::TheFigure().theta = 360;
    Insatu& w = OpenInsatu();
    const QImage image = w.Picture1.Image();
    ASSERT_FALSE(image.isNull());
    // The figure reaches from -800 to 1200 in x and from -1200 to 800 in y:
    // the outer grid squares stay clear of it.
    for (int v = -1000; v <= 1400; v += 100) {
        SCOPED_TRACE("grid line " + std::to_string(v));
        const QRgb vertical = image.pixel(PreviewDot(w, v, 950));
        const QRgb horizontal = image.pixel(PreviewDot(w, -950, v - 400));
        if (v == 200) {
            EXPECT_TRUE(IsRed(vertical)) << "the axis lies over the grid line";
        } else {
            EXPECT_TRUE(IsBlack(vertical));
        }
        if (v - 400 == -200) {
            EXPECT_TRUE(IsRed(horizontal));
        } else {
            EXPECT_TRUE(IsBlack(horizontal));
        }
    }
    EXPECT_TRUE(IsWhite(image.pixel(PreviewDot(w, -950, 950)))) << "inside a grid square";
    EXPECT_TRUE(IsFigureBlue(image.pixel(PreviewDot(w, 1200, -200))));
    EXPECT_TRUE(IsFigureBlue(image.pixel(PreviewDot(w, 200, -200)))) << "the figure lies over the axes' crossing";
    EXPECT_GT(CountFigurePixels(image), 500);
}

TEST_F(InsatuTest, ASecondResizeDrawsTheSamePicture) {
    model::TheFigure().theta = 200;
    Insatu& w = OpenInsatu();
    const QImage first = w.Picture1.Image();
    const QString label1 = QString::fromStdString(w.Label1.Caption());
    w.Widget()->resize(w.Widget()->size() + QSize(1, 1));  // a resize event, whatever its cause
    EXPECT_EQ(w.Picture1.Image(), first);
    EXPECT_EQ(QString::fromStdString(w.Label1.Caption()), label1);
}

// ---- printing ----

TEST_F(InsatuTest, EachPressOfPrintSendsOneDocument) {
    model::TheFigure().theta = 360;
    Insatu& w = OpenInsatu();
    w.Command1.Press();
    w.Command1.Press();
    ASSERT_EQ(Documents(), (QStringList{"print-1.pdf", "print-2.pdf"}));
    EXPECT_TRUE(w.IsVisible()) << "the window stays open after printing";
    for (int i = 0; i < 2; ++i) {
        QFile f(Document(i));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.read(5) == "%PDF-");
    }
    EXPECT_EQ(model::TheFigure().theta, 360.0f);
    if (!HavePdfToPpm()) GTEST_SKIP() << "pdftoppm is not installed: the pages are not compared";
    const std::optional<QImage> first = RasterizePdf(Document(0), 96);
    const std::optional<QImage> second = RasterizePdf(Document(1), 96);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, *second) << "the same state prints the same page";
}

TEST_F(InsatuTest, ThePageHoldsGridAxesFigureAndFramedTextInTwipsFromThePrintableArea) {
    if (!HavePdfToPpm()) GTEST_SKIP() << "pdftoppm is not installed";
    model::TheFigure().theta = 360;
    Insatu& w = OpenInsatu();
    w.Command1.Press();
    ASSERT_EQ(Documents().size(), 1);
    const int dpi = 96;
    const std::optional<QImage> page = RasterizePdf(Document(0), dpi);
    ASSERT_TRUE(page);
    const double pixelsPerTwip = dpi / 1440.0;
    ExpectPrintedPage(*page, PageGeometry{QPointF(kTestMarginTwips, kTestMarginTwips) * pixelsPerTwip,
                                          pixelsPerTwip});
    // The text as poppler reads it back, its spacing taken from the glyphs'
    // positions: one blank wherever there is any.
    QString text = QString::fromStdString(PdfText(Document(0))).simplified();
    EXPECT_TRUE(text.contains("X = Cos 5θ")) << text.toStdString();
    EXPECT_TRUE(text.contains("Y = Sin 6θ")) << text.toStdString();
}

TEST_F(InsatuTest, WhenPrintingFailsAMessageShowsAndTheWindowStaysOpen) {
    struct Row {
        const char* name;
        std::function<void()> breakPrinter;
        const char* inMessage;
        bool afterPreview;  // the printer goes away while the window is open
    };
    const Row rows[] = {
        {"no printer at all", [&] { spooler->printer = std::nullopt; }, "プリンタ", false},
        {"the printer gone between preview and print",
         [&] { spooler->printer = std::nullopt; }, "プリンタ", true},
        {"a document that cannot be written",
         [&] { spooler->outputDir = "/nonexistent-folder/for-pendara"; }, "印刷データ", false},
        // Every write fails there, as on a full disk.
        {"a document the disk takes none of", [&] { spooler->outputDir = FullDiskFolder(); },
         "印刷データ", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (!row.afterPreview) row.breakPrinter();
        model::TheFigure().theta = 90;
        Insatu& w = OpenInsatu();
        if (row.afterPreview) row.breakPrinter();
        std::vector<std::string> messages;
        bool windowOpenUnderMessage = false;
        toolkit::App::SetModalDriver([&](toolkit::Form& f) {
            if (auto* box = dynamic_cast<toolkit::MessageBoxForm*>(&f)) {
                messages.push_back(box->Text());
                windowOpenUnderMessage = w.IsVisible();
            }
        });
        w.Command1.Press();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find(row.inMessage), std::string::npos) << messages[0];
        EXPECT_TRUE(windowOpenUnderMessage);
        EXPECT_TRUE(w.IsVisible());
        EXPECT_TRUE(Documents().isEmpty());

        // Once the printer is back, the next press prints.
        spooler->printer = print::DefaultPrinter{"Test", -3};
        spooler->outputDir = output.path().toStdString();
        w.Command1.Press();
        EXPECT_EQ(messages.size(), 1u);
        EXPECT_EQ(Documents().size(), 1);
        QFile::remove(Document(0));
        UseTestPrinter();
        w.Unload();
        toolkit::App::SetModalDriver({});
    }
}

TEST_F(InsatuTest, TheQualityButtonOpensTheDialogModallyOverTheWindow) {
    Insatu& w = OpenInsatu();
    bool dialogShown = false;
    toolkit::App::SetModalDriver([&](toolkit::Form& f) {
        if (&f != &TheGasitu()) return;
        dialogShown = f.IsVisible();
        EXPECT_TRUE(TheGasitu().Option1(3).Value()) << "the printer's -3";
        TheGasitu().Option1(4).Press();
        TheGasitu().Command1.Press();
    });
    w.Command3.Press();
    EXPECT_TRUE(dialogShown);
    EXPECT_FALSE(TheGasitu().IsLoaded());
    EXPECT_EQ(print::ThePrinter().PrintQuality(), -4);
    EXPECT_TRUE(w.IsVisible());
}

// Where the page's image falls between the rasteriser's dots it comes out
// in part: a faint blue still counts as the figure.
bool IsFaintFigure(QRgb c) { return qBlue(c) > qRed(c) + 15 && qBlue(c) > qGreen(c) + 15; }

// The figure drawn segment by segment against the page: each of its dots
// has a figure dot on the page within a dot, and each dot of the page that
// pageDot takes has one of the drawn figure within a dot.
void ExpectSameFigureDots(const QImage& drawn, const QImage& page, bool (*pageDot)(QRgb)) {
    auto near = [](const QImage& image, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const QPoint p(x + dx, y + dy);
                if (image.rect().contains(p) && IsFaintFigure(image.pixel(p))) return true;
            }
        return false;
    };
    int drawnDots = 0, missing = 0, extra = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            if (IsFaintFigure(drawn.pixel(x, y))) {
                ++drawnDots;
                if (!near(page, x, y)) ++missing;
            }
            if (pageDot(page.pixel(x, y)) && !near(drawn, x, y)) ++extra;
        }
    EXPECT_GT(drawnDots, 1000);
    EXPECT_EQ(missing, 0) << "dots of the segments that the page lacks";
    EXPECT_EQ(extra, 0) << "dots on the page that no segment sets";
}


// A board that ran long at the finest step retraces its figure many times.
// The printout puts the figure on the page as the dots a printer of the
// page's resolution would set: the same picture as drawing every segment.
TEST_F(InsatuTest, ALongFigurePrintsAsTheSegmentsDrawnOneByOne) {
    if (!HavePdfToPpm()) GTEST_SKIP() << "pdftoppm is not installed";
    model::FigureState& f = model::TheFigure();
    f.step = model::kPrecisions[0].step;
    f.theta = ThetaAfter(f.step, 3600);
    print::ThePrinter().SetPrintQuality(-1);
    const int dpi = print::ResolutionForQuality(-1);
    const double k = dpi / 1440.0;

    Insatu& w = TheInsatu();
    w.Load();
    w.Command1.Press();
    ASSERT_EQ(Documents().size(), 1);
    QFile pdf(Document(0));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_LT(bytes.size(), 2 * 1024 * 1024);
    EXPECT_TRUE(bytes.contains("/Subtype /Image")) << "the figure went on the page as an image";

    // The figure's square on the page, in dots of the page's resolution.
    const int margin = static_cast<int>(std::lround(kTestMarginTwips * k));
    const QRect square(margin + static_cast<int>(std::lround(300 * k)), margin + static_cast<int>(std::lround(300 * k)),
                       static_cast<int>(std::lround(4200 * k)), static_cast<int>(std::lround(4200 * k)));
    const std::optional<QImage> printed = RasterizePdf(Document(0), dpi, square);
    ASSERT_TRUE(printed);

    QImage drawn(square.size(), QImage::Format_RGB32);
    drawn.fill(Qt::white);
    {
        QPainter p(&drawn);
        p.setPen(QPen(QColor(0, 0, 200), 0));
        p.translate(-square.topLeft() + QPoint(margin, margin));
        auto dot = [k](double twips) { return static_cast<int>(std::lround(twips * k)); };
        QPoint last(dot(4400), dot(2400));
        float v = 0;
        model::CountedLoop32(v, 0, f.theta, f.step, [&] {
            const model::PlotPoint pt = model::FigurePoint(v, f.m, f.n, 2400, 2400, 2000, -1);
            const QPoint next(dot(static_cast<float>(pt.x)), dot(pt.y));
            p.drawLine(last, next);
            last = next;
        });
    }
    ExpectSameFigureDots(drawn, *printed, IsFaintFigure);
}

// Where θ stops growing at the finest step (131072), the board has traced
// 26 million segments. The preview and the printout still end, the loops
// ending at θ, and the page still holds the dots of every segment.
TEST_F(InsatuTest, TheLongestFigurePreviewsAndPrintsAsItsSegmentsDrawnOneByOne) {
    if (!HavePdfToPpm()) GTEST_SKIP() << "pdftoppm is not installed";
    model::FigureState& f = model::TheFigure();
    f.step = model::kPrecisions[0].step;
    f.theta = ThetaAfter(f.step, 131072);
    ASSERT_EQ(f.theta, 131072.0f);
    ASSERT_EQ(model::Sum32(f.theta, f.step), f.theta) << "θ no longer grows here";
    print::ThePrinter().SetPrintQuality(-1);
    const int dpi = print::ResolutionForQuality(-1);
    const double k = dpi / 1440.0;

    Insatu& w = OpenInsatu();
    EXPECT_EQ(w.drawingCounter, f.theta) << "the preview's loop ended at θ";
    const model::PlotPoint atTheta = model::FigurePoint(f.theta, f.m, f.n, 200, -200, 1000, +1);
    EXPECT_EQ(f.lastX, atTheta.x);
    EXPECT_EQ(f.lastY, atTheta.y);
    w.Command1.Press();
    ASSERT_EQ(Documents().size(), 1);
    EXPECT_EQ(w.drawingCounter, f.theta) << "the printout's loop ended at θ";

    const int margin = static_cast<int>(std::lround(kTestMarginTwips * k));
    const QRect square(margin + static_cast<int>(std::lround(300 * k)), margin + static_cast<int>(std::lround(300 * k)),
                       static_cast<int>(std::lround(4200 * k)), static_cast<int>(std::lround(4200 * k)));
    const std::optional<QImage> printed = RasterizePdf(Document(0), dpi, square);
    ASSERT_TRUE(printed);

    // Each segment drawn on its own; a segment between the same two dots as
    // one drawn before sets the same dots, so it is drawn once.
    QImage drawn(square.size(), QImage::Format_RGB32);
    drawn.fill(Qt::white);
    {
        QPainter p(&drawn);
        p.setPen(QPen(QColor(0, 0, 200), 0));
        p.translate(-square.topLeft() + QPoint(margin, margin));
        auto dot = [k](double twips) { return static_cast<int>(std::lround(twips * k)); };
        auto key = [](QPoint a, QPoint b) {
            return (std::uint64_t(std::uint16_t(a.x())) << 48) | (std::uint64_t(std::uint16_t(a.y())) << 32) |
                   (std::uint64_t(std::uint16_t(b.x())) << 16) | std::uint64_t(std::uint16_t(b.y()));
        };
        std::unordered_set<std::uint64_t> done;
        QPoint last(dot(4400), dot(2400));
        float v = 0;
        model::CountedLoop32(v, 0, f.theta, f.step, [&] {
            const model::PlotPoint pt = model::FigurePoint(v, f.m, f.n, 2400, 2400, 2000, -1);
            const QPoint next(dot(static_cast<float>(pt.x)), dot(pt.y));
            if (done.insert(key(last, next)).second) p.drawLine(last, next);
            last = next;
        });
    }
    ExpectSameFigureDots(drawn, *printed, IsFaintFigure);
}

// A long polyline drawn point by point on the printer (no figure trace)
// still goes on the page as the dots of its segments.
TEST_F(InsatuTest, ALongPolylineDrawnPointByPointPrintsAsItsSegments) {
    if (!HavePdfToPpm()) GTEST_SKIP() << "pdftoppm is not installed";
    print::Printer& printer = print::ThePrinter();
    printer.SetPrintQuality(-1);
    const int dpi = print::ResolutionForQuality(-1);
    const double k = dpi / 1440.0;
    auto dot = [k](double twips) { return static_cast<int>(std::lround(twips * k)); };
    // A spiral of 160 000 points about a dot apart, its turns three or four
    // dots apart: more than a page takes as vector points.
    std::vector<QPointF> points;
    double a = 0;
    for (int i = 0; i < 160000; ++i) {
        const double r = (60 + 380.0 * i / 160000) / k;  // twips
        points.emplace_back(2400 + r * std::cos(a), 2400 + r * std::sin(a));
        a += 1.1 / (r * k);
    }
    printer.PSet(static_cast<float>(points[0].x()), static_cast<float>(points[0].y()));
    {
        drawing::Surface::Batch batch(printer);
        for (const QPointF& p : points) printer.LineTo(static_cast<float>(p.x()), static_cast<float>(p.y()), drawing::RGB(0, 0, 200));
    }
    printer.EndDoc();
    ASSERT_EQ(Documents().size(), 1);
    QFile pdf(Document(0));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().contains("/Subtype /Image")) << "the dots went on the page as a mask";

    const int margin = static_cast<int>(std::lround(kTestMarginTwips * k));
    const QRect area(margin, margin, dot(4800), dot(4800));
    const std::optional<QImage> printed = RasterizePdf(Document(0), dpi, area);
    ASSERT_TRUE(printed);
    QImage drawn(area.size(), QImage::Format_RGB32);
    drawn.fill(Qt::white);
    {
        QPainter p(&drawn);
        p.setPen(QPen(QColor(0, 0, 200), 0));
        QPoint last(dot(static_cast<float>(points[0].x())), dot(static_cast<float>(points[0].y())));
        for (const QPointF& pt : points) {
            const QPoint next(dot(static_cast<float>(pt.x())), dot(static_cast<float>(pt.y())));
            p.drawLine(last, next);
            last = next;
        }
    }
    // Segments of two or three dots may take their middle dot a dot aside
    // from QPainter's, and the rasteriser smooths the page's image a little:
    // only the page's dots in the figure's full colour must have a drawn one.
    ExpectSameFigureDots(drawn, *printed, IsFigureBlue);
}

}  // namespace
}  // namespace pendara::figure::testing
