// The window fonts at screen sizes: the fixed-pitch gothic at 9 pt (12 px)
// comes out crisp, each stem of a narrow letter on its own pixels, and keeps
// its fixed pitch; at larger sizes it stays smooth.
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "tests/screen_pixels.h"
#include "curve/drawing/fonts.h"

namespace pendara::testing {
namespace {

QFont Gothic(double points) {
    QFont font(QString::fromUtf8(drawing::kFixedGothic));
    font.setPointSizeF(points);
    return font;
}

// The text drawn in black on white at 96 dpi, with the cell of its first
// letter: the letter's advance wide, the line's height high.
struct Drawn {
    QImage image;
    QRect firstCell;
};

Drawn Draw(const QFont& font, const QString& text) {
    const QFontMetrics metrics(font);
    QImage image(metrics.horizontalAdvance(text) + 4, metrics.height() + 4, QImage::Format_RGB32);
    image.setDotsPerMeterX(3780);  // 96 dpi
    image.setDotsPerMeterY(3780);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QPoint(2, 2 + metrics.ascent()), text);
    p.end();
    return {image, QRect(2, 2, metrics.horizontalAdvance(text.left(1)), metrics.height())};
}

TEST(FixedGothic, NinePointLettersAreCrispWithEveryStemOnItsOwnPixels) {
    struct Row {
        const char* letter;
        int stems;
    };
    for (const Row& row : {Row{"m", 3}, Row{"n", 2}, Row{"w", 3}, Row{"H", 2}}) {
        SCOPED_TRACE(row.letter);
        const Drawn d = Draw(Gothic(9), QString::fromUtf8(row.letter));
        EXPECT_EQ(QFontMetrics(Gothic(9)).height(), 13) << "a 12 px face";
        EXPECT_EQ(MostDarkRuns(d.image, d.firstCell), row.stems);
        EXPECT_EQ(GreyPixels(d.image, d.image.rect()), 0) << "black and white, no antialiasing grey";
    }
}

TEST(FixedGothic, KeepsItsFixedPitchAtNinePoints) {
    const QFontMetrics metrics(Gothic(9));
    const QString line = QString::fromUtf8("X = Cos m");
    for (const QChar c : line) EXPECT_EQ(metrics.horizontalAdvance(c), 6) << QString(c).toStdString();
    EXPECT_EQ(metrics.horizontalAdvance(line), 9 * 6);
    EXPECT_EQ(metrics.horizontalAdvance(QString::fromUtf8("θ")), 12) << "θ is a full-width letter";
}

TEST(FixedGothic, LargerSizesKeepTheirSmoothOutlines) {
    for (const double points : {13.0, 36.0}) {
        SCOPED_TRACE(points);
        const Drawn d = Draw(Gothic(points), QStringLiteral("m"));
        EXPECT_EQ(MostDarkRuns(d.image, d.firstCell), 3);
        EXPECT_GT(GreyPixels(d.image, d.image.rect()), 0) << "antialiased edges";
    }
}

}  // namespace
}  // namespace pendara::testing
