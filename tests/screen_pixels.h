#pragma once
// What a user sees in a control's pixels. For small text: the dark runs
// along a row of one letter's cell (three for a legible "m": its three
// stems), and the pixels that are neither text nor background (the grey of
// antialiasing). For a button: whether it stands out or is pushed in.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QWidget>
#include <algorithm>
#include <gtest/gtest.h>

namespace pendara::testing {

// The image laid over white, as a label with a transparent background grabs.
inline QImage OnWhite(const QImage& image) {
    QImage out(image.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, image);
    return out;
}

inline bool IsDark(QRgb p) { return qGray(p) < 96; }
inline bool IsGrey(QRgb p) { return qGray(p) >= 96 && qGray(p) < 200; }

// The most dark runs along any row of `cell`.
inline int MostDarkRuns(const QImage& image, const QRect& cell) {
    int most = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        int runs = 0;
        bool inRun = false;
        for (int x = cell.left(); x <= cell.right(); ++x) {
            const bool dark = IsDark(image.pixel(x, y));
            if (dark && !inRun) ++runs;
            inRun = dark;
        }
        most = std::max(most, runs);
    }
    return most;
}

inline int GreyPixels(const QImage& image, const QRect& area) {
    int grey = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) grey += IsGrey(image.pixel(x, y));
    return grey;
}

// The mean grey of a button's outer two pixels, top and left against bottom
// and right: a button that stands out is lit from the top left, one that is
// pushed in has those edges in shadow.
struct ButtonEdges {
    double topLeft = 0;
    double bottomRight = 0;
};

inline ButtonEdges EdgesOf(QWidget* button) {
    const QImage image = OnWhite(button->grab().toImage());
    const int w = image.width(), h = image.height();
    double topLeft = 0, bottomRight = 0;
    int n = 0;
    // Along the sides, away from the corners, which a style may round.
    for (int band = 0; band < 2; ++band) {
        for (int x = 3; x < w - 3; ++x, ++n) {
            topLeft += qGray(image.pixel(x, band));
            bottomRight += qGray(image.pixel(x, h - 1 - band));
        }
        for (int y = 3; y < h - 3; ++y, ++n) {
            topLeft += qGray(image.pixel(band, y));
            bottomRight += qGray(image.pixel(w - 1 - band, y));
        }
    }
    return {topLeft / n, bottomRight / n};
}

// Grey levels (of 255) by which the shadowed edges of a button pushed in lie
// below its lit ones; a style's own shading of a button that stands out stays
// well within it.
constexpr double kEdgeContrast = 60;

inline ::testing::AssertionResult PushedIn(const ButtonEdges& e) {
    if (e.bottomRight - e.topLeft >= kEdgeContrast) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not pushed in: top and left " << e.topLeft << ", bottom and right "
                                         << e.bottomRight;
}

inline ::testing::AssertionResult StandingOut(const ButtonEdges& e) {
    if (e.topLeft > e.bottomRight - kEdgeContrast / 4) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not standing out: top and left " << e.topLeft
                                         << ", bottom and right " << e.bottomRight;
}

}  // namespace pendara::testing
