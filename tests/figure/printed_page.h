#pragma once
// Reading a printed page back: a PDF rasterised by poppler's pdftoppm (no
// anti-aliasing, so that lines keep their exact colours), and the checks
// that the print confirmation's page must pass wherever it was printed.

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>

namespace pendara::figure::testing {

inline bool HavePdfToPpm() { return !QStandardPaths::findExecutable("pdftoppm").isEmpty(); }

// The page at dpi dots per inch, or only the part crop (in those dots).
inline std::optional<QImage> RasterizePdf(const QString& pdf, int dpi, const QRect& crop = {}) {
    QTemporaryDir dir;
    if (!dir.isValid()) return std::nullopt;
    QStringList args{"-r", QString::number(dpi), "-aa", "no", "-aaVector", "no", "-png", "-singlefile"};
    if (!crop.isNull())
        args << "-x" << QString::number(crop.x()) << "-y" << QString::number(crop.y()) << "-W"
             << QString::number(crop.width()) << "-H" << QString::number(crop.height());
    const QString prefix = dir.filePath("page");
    args << pdf << prefix;
    QProcess p;
    p.start("pdftoppm", args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    QImage image(prefix + ".png");
    if (image.isNull()) return std::nullopt;
    return image.convertToFormat(QImage::Format_RGB32);
}

inline std::string PdfText(const QString& pdf) {
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    if (!p.waitForFinished(60000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput()).toStdString();
}

inline bool IsBlack(QRgb c) { return qRed(c) < 64 && qGreen(c) < 64 && qBlue(c) < 64; }
inline bool IsRed(QRgb c) { return qRed(c) > 192 && qGreen(c) < 64 && qBlue(c) < 64; }
inline bool IsFigureBlue(QRgb c) { return qRed(c) == 0 && qGreen(c) == 0 && qBlue(c) == 200; }
inline bool IsWhite(QRgb c) { return qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240; }

// Page positions in pixels of a page rasterised at pixelsPerTwip, the
// printable area's top-left corner lying at origin.
struct PageGeometry {
    QPointF origin;
    double pixelsPerTwip;
    int X(double twips) const { return static_cast<int>(std::floor(origin.x() + twips * pixelsPerTwip)); }
    int Y(double twips) const { return static_cast<int>(std::floor(origin.y() + twips * pixelsPerTwip)); }
};

// How much of the straight run from a to b (inclusive, one pixel line) is of
// the wanted colour, taking the best of the line and its two neighbours.
template <class Pred>
double Coverage(const QImage& page, QPoint a, QPoint b, Pred wanted) {
    const bool vertical = a.x() == b.x();
    double best = 0;
    for (int d = -1; d <= 1; ++d) {
        int hits = 0, all = 0;
        const int from = vertical ? a.y() : a.x(), to = vertical ? b.y() : b.x();
        for (int t = from; t <= to; ++t) {
            const QPoint p = vertical ? QPoint(a.x() + d, t) : QPoint(t, a.y() + d);
            if (!page.rect().contains(p)) continue;
            ++all;
            if (wanted(page.pixel(p))) ++hits;
        }
        if (all > 0) best = std::max(best, double(hits) / all);
    }
    return best;
}

// The page of the print confirmation: a grid of 4800 twips square in
// 200-twip steps from the printable area's corner, red axes through 2400,
// the blue figure, and the frame of the two text lines from y = 5000.
inline void ExpectPrintedPage(const QImage& page, const PageGeometry& g) {
    // The figure crosses the grid lines here and there, and runs along
    // those at its extremes (400 and 4400) for a stretch: most of each line
    // stays black all the same.
    for (int v = 0; v <= 4800; v += 200) {
        if (v == 2400) continue;
        SCOPED_TRACE("grid line at " + std::to_string(v) + " twips");
        EXPECT_GT(Coverage(page, QPoint(g.X(v), g.Y(20)), QPoint(g.X(v), g.Y(4780)), IsBlack), 0.6);
        EXPECT_GT(Coverage(page, QPoint(g.X(20), g.Y(v)), QPoint(g.X(4780), g.Y(v)), IsBlack), 0.6);
    }
    EXPECT_GT(Coverage(page, QPoint(g.X(2400), g.Y(20)), QPoint(g.X(2400), g.Y(4780)), IsRed), 0.8);
    EXPECT_GT(Coverage(page, QPoint(g.X(20), g.Y(2400)), QPoint(g.X(4780), g.Y(2400)), IsRed), 0.8);
    // Inside a grid square far from the figure: paper.
    EXPECT_TRUE(IsWhite(page.pixel(g.X(100), g.Y(100))));
    // Nothing left of the printable area's corner nor above it (where the
    // sheet has room there).
    for (const QPoint p : {QPoint(g.X(-100), g.Y(100)), QPoint(g.X(100), g.Y(-100))}) {
        if (page.rect().contains(p)) {
            EXPECT_TRUE(IsWhite(page.pixel(p)));
        }
    }

    int blue = 0;
    for (int y = g.Y(300); y <= g.Y(4500); ++y)
        for (int x = g.X(300); x <= g.X(4500); ++x)
            if (IsFigureBlue(page.pixel(x, y))) ++blue;
    EXPECT_GT(blue, 50) << "the figure in RGB(0, 0, 200)";

    // The frame's top edge runs the grid's width at y = 5000; its sides go
    // down from there.
    EXPECT_GT(Coverage(page, QPoint(g.X(20), g.Y(5000)), QPoint(g.X(4780), g.Y(5000)), IsBlack), 0.9);
    EXPECT_GT(Coverage(page, QPoint(g.X(0), g.Y(5020)), QPoint(g.X(0), g.Y(5200)), IsBlack), 0.9);
    EXPECT_GT(Coverage(page, QPoint(g.X(4800), g.Y(5020)), QPoint(g.X(4800), g.Y(5200)), IsBlack), 0.9);
    // Between the grid's bottom line and the frame: paper.
    EXPECT_TRUE(IsWhite(page.pixel(g.X(2400), g.Y(4900))));
}

}  // namespace pendara::figure::testing
