// Polylines drawn dot by dot must come out exactly as QPainter draws them:
// the preview's figure goes through this path instead of the paint engine.
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <QRegion>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "curve/drawing/aliased_polyline.h"

namespace pendara::drawing {
namespace {

constexpr int kSize = 96;
// Both colours carry alpha 0xff, as pixel() reports it for Format_RGB32, so whole 32-bit values
// can be compared.
constexpr QRgb kBack = 0xffffffff;
constexpr QRgb kInk = 0xff0000c8;

// The reference picture. Its pen has width 0, which Qt draws one dot wide under any transform, and
// antialiasing is off so that a dot is either ink or background.
QImage ByQPainter(const std::vector<drawing::DeviceDot>& points) {
    QImage image(kSize, kSize, QImage::Format_RGB32);
    image.fill(kBack);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor::fromRgb(kInk), 0));
    QPolygon polygon;
    for (const drawing::DeviceDot d : points) polygon << QPoint(d.x, d.y);
    p.drawPolyline(polygon);
    return image;
}

QImage ByAliasedPolyline(const std::vector<drawing::DeviceDot>& points) {
    QImage image(kSize, kSize, QImage::Format_RGB32);
    image.fill(kBack);
    // The stride is handed over in 32-bit pixels, not bytes: a row of 96 pixels takes 384 bytes,
    // which gives 96.
    drawing::AliasedPolyline line(reinterpret_cast<std::uint32_t*>(image.bits()),
                         static_cast<int>(image.bytesPerLine() / 4), kSize, kSize, kInk);
    std::optional<drawing::DeviceDot> beforeLast;
    // With two points the one before the last is the first, which Begin receives anyway, so it is
    // passed on only from three points up.
    if (points.size() > 2) beforeLast = points[points.size() - 2];
    // The end of the line is made known before any segment is drawn. The list must not be empty,
    // as front() and back() need an element.
    line.Begin(points.front(), points.back(), beforeLast);
    // Starts at 1 because Begin has already taken point 0.
    for (std::size_t i = 1; i < points.size(); ++i) line.LineTo(points[i]);
    line.Finish();
    return image;
}

// Points within the image, two dots clear of its edges.
std::vector<drawing::DeviceDot> Walk(std::mt19937& random, int count, int reach) {
    // Both axes are drawn independently and may be 0, so a reach of 1 leads to any of the eight
    // neighbours.
    std::uniform_int_distribution<int> step(-reach, reach);
    std::vector<drawing::DeviceDot> points{{kSize / 2, kSize / 2}};
    while (static_cast<int>(points.size()) < count) {
        drawing::DeviceDot d = points.back();
        d.x = std::clamp(d.x + step(random), 2, kSize - 3);
        d.y = std::clamp(d.y + step(random), 2, kSize - 3);
        // A step of (0, 0), or one the clamp cancels at the border, is thrown away and drawn
        // again. Neighbouring points therefore differ and the list ends with exactly count points,
        // the start at (48, 48) included; a reach of 0 would loop for ever.
        if (d != points.back()) points.push_back(d);
    }
    return points;
}

TEST(AliasedPolylineTest, SetsTheDotsQPainterSets) {
    struct Row {
        const char* name;
        std::function<std::vector<drawing::DeviceDot>(std::mt19937&)> points;
    };
    const Row rows[] = {
        {"short steps, as a finely stepped curve", [](std::mt19937& r) { return Walk(r, 200, 1); }},
        {"steps of up to three dots", [](std::mt19937& r) { return Walk(r, 120, 3); }},
        {"long jumps", [](std::mt19937& r) { return Walk(r, 40, 40); }},
        {"closed: ends where it began",
         [](std::mt19937& r) {
             auto p = Walk(r, 80, 2);
             // Closed only if the walk has not come back by itself; otherwise the extra point
             // would add a last segment of no length, which is a different case.
             if (p.back() != p.front()) p.push_back(p.front());
             return p;
         }},
        {"closed after long jumps",
         [](std::mt19937& r) {
             auto p = Walk(r, 12, 30);
             if (p.back() != p.front()) p.push_back(p.front());
             return p;
         }},
        {"a first segment of no length",
         [](std::mt19937& r) {
             auto p = Walk(r, 60, 2);
             // Walk never repeats a point, so the doubled start has to be put in by hand.
             p.insert(p.begin(), p.front());
             return p;
         }},
        {"a single segment", [](std::mt19937& r) { return Walk(r, 2, 20); }},
        {"back and forth on one axis",
         [](std::mt19937&) {
             // Segments run back over dots already set, then the last two leave the axis by a
             // single dot: 38 across and 1 down, then 30 back and 1 up.
             return std::vector<drawing::DeviceDot>{{10, 10}, {30, 10}, {12, 10}, {12, 40}, {12, 20}, {50, 21}, {20, 20}};
         }},
        {"both ends at one dot", [](std::mt19937&) { return std::vector<drawing::DeviceDot>{{20, 20}, {20, 20}}; }},
    };
    for (const Row& row : rows) {
        for (unsigned seed = 1; seed <= 300; ++seed) {
            SCOPED_TRACE(std::string(row.name) + ", seed " + std::to_string(seed));
            // A new generator for each seed lets the seed in the trace reproduce a failing figure
            // alone. The two rows with fixed points ignore it and repeat the same figure.
            std::mt19937 random(seed);
            const std::vector<drawing::DeviceDot> points = row.points(random);
            const QImage expected = ByQPainter(points);
            const QImage actual = ByAliasedPolyline(points);
            // The differences are counted first, so a wrong figure gives one failure with its
            // extent and not up to 9216 of them.
            int differing = 0;
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x)
                    if (expected.pixel(x, y) != actual.pixel(x, y)) ++differing;
            ASSERT_EQ(differing, 0);
        }
    }
}

// A line control's line, and a single segment of the board's figure, are
// drawn by drawLine; where it goes straight to the screen its dots are
// computed instead of drawn, and must be the same dots.
TEST(AliasedPolylineTest, LineDotsAreTheDotsDrawLineSets) {
    struct Row {
        const char* name;
        std::function<std::pair<drawing::DeviceDot, drawing::DeviceDot>(std::mt19937&)> ends;
        // Fixed lines need a single run; the random rows state their own number.
        unsigned seeds = 1;
    };
    auto around = [](int reach) {
        // The reach is captured by value because the returned function outlives this call. The
        // second end is clamped to 2..93: from x = 80 a step of 50 ends at 93, so long reaches
        // also yield many ends on the border.
        return [reach](std::mt19937& r) {
            std::uniform_int_distribution<int> at(2, kSize - 3), step(-reach, reach);
            const drawing::DeviceDot a{at(r), at(r)};
            return std::make_pair(a, drawing::DeviceDot{std::clamp(a.x + step(r), 2, kSize - 3),
                                                        std::clamp(a.y + step(r), 2, kSize - 3)});
        };
    };
    auto fixed = [](drawing::DeviceDot a, drawing::DeviceDot b) {
        return [a, b](std::mt19937&) { return std::make_pair(a, b); };
    };
    const Row rows[] = {
        {"short lines in every direction", around(3), 400},
        {"lines of any slope across the image", around(kSize), 400},
        {"a radius line's length", around(70), 400},
        {"level", fixed({5, 40}, {80, 40})},
        {"upright, drawn upwards", fixed({40, 90}, {40, 3})},
        {"diagonal", fixed({10, 10}, {60, 60})},
        {"the other diagonal, backwards", fixed({70, 10}, {20, 60})},
        {"one dot across", fixed({10, 10}, {60, 11})},
        {"neighbours", fixed({30, 30}, {31, 31})},
        {"both ends at one dot", fixed({20, 20}, {20, 20})},
    };
    // One vector serves all lines, so LineDots must replace its content: dots left from the line
    // before would be painted into the new image and show up as a difference.
    std::vector<drawing::DeviceDot> dots;
    for (const Row& row : rows) {
        for (unsigned seed = 1; seed <= row.seeds; ++seed) {
            std::mt19937 random(seed);
            const auto [a, b] = row.ends(random);
            SCOPED_TRACE(std::string(row.name) + ": (" + std::to_string(a.x) + ", " + std::to_string(a.y) +
                         ") to (" + std::to_string(b.x) + ", " + std::to_string(b.y) + ")");
            drawing::LineDots(a, b, dots);
            QImage actual(kSize, kSize, QImage::Format_RGB32);
            actual.fill(kBack);
            for (const drawing::DeviceDot d : dots) {
                // Looked up before the dot is set, so a repeated dot finds ink. The image
                // comparison alone could not tell, since setting a pixel twice leaves the same
                // picture.
                ASSERT_NE(actual.pixel(d.x, d.y), kInk) << "a dot given twice";
                actual.setPixel(d.x, d.y, kInk);
            }
            // Both forms the program draws with: whole points, and points
            // of floating coordinates on whole dots.
            for (const bool whole : {true, false}) {
                // A new image for each form, so that dots set by one cannot hide a gap in the
                // other.
                QImage expected(kSize, kSize, QImage::Format_RGB32);
                expected.fill(kBack);
                QPainter p(&expected);
                p.setPen(QPen(QColor::fromRgb(kInk), 0));
                if (whole)
                    p.drawLine(QPoint(a.x, a.y), QPoint(b.x, b.y));
                else
                    p.drawLine(QPointF(a.x, a.y), QPointF(b.x, b.y));
                // Painting is ended before the image is read for the comparison.
                p.end();
                ASSERT_EQ(actual, expected) << (whole ? "QPoint" : "QPointF");
            }
        }
    }
}

// A line straight on the screen is taken down again dot by dot, as the
// dots LineDots gives: whatever drew it last (a tick, or a repaint of part
// of the window) must have set those of them it could and no others. Lines
// on the image, under clips of one rectangle and of several that cut them.
TEST(AliasedPolylineTest, AClippedLineSetsItsLineDotsInsideTheClip) {
    // One generator runs through all 2000 lines, so a line depends on those before it; the trace
    // names the ends to look at one alone.
    std::mt19937 random(7);
    // Unlike the tests above, the ends may lie on the outermost dots, 0 and 95.
    std::uniform_int_distribution<int> end(0, kSize - 1), corner(0, kSize - 1);
    std::vector<drawing::DeviceDot> dots;
    for (int i = 0; i < 2000; ++i) {
        const drawing::DeviceDot a{end(random), end(random)}, b{end(random), end(random)};
        // The corners come in any order: (50, 60) and (10, 20) would make a rectangle of negative
        // size, which normalized() turns round.
        const QRect box = QRect(QPoint(corner(random), corner(random)), QPoint(corner(random), corner(random))).normalized();
        // Even passes add a copy moved 9 right and 23 up. A box of x 10 to 20 and y 50 to 60 gets
        // a second one at 19 to 29 and 27 to 37, so a line can be cut several times; a large box
        // overlaps its copy.
        const QRegion clip = i % 2 ? QRegion(box) : QRegion(box) + QRegion(box.translated(9, -23));
        SCOPED_TRACE("(" + std::to_string(a.x) + ", " + std::to_string(a.y) + ") to (" + std::to_string(b.x) + ", " +
                     std::to_string(b.y) + "), clip of " + std::to_string(clip.rectCount()));
        drawing::LineDots(a, b, dots);
        QImage actual(kSize, kSize, QImage::Format_RGB32);
        actual.fill(kBack);
        for (const drawing::DeviceDot d : dots)
            if (clip.contains(QPoint(d.x, d.y))) actual.setPixel(d.x, d.y, kInk);
        QImage expected(kSize, kSize, QImage::Format_RGB32);
        expected.fill(kBack);
        QPainter p(&expected);
        // The clip may only leave dots out. Were the line worked out anew from the point where it
        // enters the clip, its dots could shift by one against those of the whole line.
        p.setClipRegion(clip);
        p.setPen(QPen(QColor::fromRgb(kInk), 0));
        p.drawLine(QPointF(a.x, a.y), QPointF(b.x, b.y));
        p.end();
        ASSERT_EQ(actual, expected);
    }
}

}  // namespace
}  // namespace pendara::drawing
