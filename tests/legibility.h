#pragma once
// Whether a window's texts can be read on what lies under them, under the
// palettes desktops give: the one the program started with, GNOME's dark
// style (the colours Qt's GTK platform theme takes from Adwaita:dark), and
// a dark and a light high-contrast palette. A text's contrast is measured
// on the window's own pixels: the ratio (WCAG's, of relative luminance)
// between the commonest colour of its area, its background, and the pixel
// that stands out most from it, its letters. 4.5 : 1 is legible small text.
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QStyleOptionGroupBox>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace pendara::testing {

constexpr double kLegibleContrast = 4.5;

struct DesktopPalette {
    const char* name;
    QPalette palette;  // an empty one: the application's own, untouched
};

// windowText, button, light, dark, mid, text, base and window given; the
// rest as QPalette derives them.
inline QPalette PaletteOf(QColor windowText, QColor window, QColor base, QColor text, QColor highlight) {
    QPalette p(windowText, window, window.lighter(150), window.darker(150), window.darker(120), text, windowText, base,
               window);
    p.setColor(QPalette::ButtonText, windowText);
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, base);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    return p;
}

inline std::vector<DesktopPalette> DesktopPalettes() {
    return {
        // The application's own: Qt's light palette, or the desktop's where
        // a platform theme gives one (GTK's dark one, in the tests that ask).
        {"as_started", QPalette()},
        {"dark", PaletteOf(QColor(0xf0, 0xf0, 0xf0), QColor(0x32, 0x32, 0x32), QColor(0x24, 0x24, 0x24),
                           QColor(0xf0, 0xf0, 0xf0), QColor(0x15, 0x53, 0x9e))},
        {"high_contrast_dark", PaletteOf(Qt::white, Qt::black, Qt::black, Qt::white, Qt::yellow)},
        {"high_contrast_light", PaletteOf(Qt::black, Qt::white, Qt::white, Qt::black, Qt::darkBlue)},
    };
}

// The desktop's palette for the length of a test: the application's, as a
// platform theme would give it, before any window loads.
class PaletteScope {
public:
    explicit PaletteScope(const QPalette& palette) : saved_(QApplication::palette()) {
        if (palette.resolveMask() != 0) QApplication::setPalette(palette);
    }
    ~PaletteScope() { QApplication::setPalette(saved_); }
    PaletteScope(const PaletteScope&) = delete;
    PaletteScope& operator=(const PaletteScope&) = delete;

private:
    QPalette saved_;
};

inline double Luminance(QRgb c) {
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

inline double ContrastRatio(QRgb a, QRgb b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of the text in `area` of the shot against its background.
inline double TextContrast(const QImage& shot, QRect area) {
    area &= shot.rect();
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) ++counts[shot.pixel(x, y) | 0xff000000u];
    if (counts.isEmpty()) return 1;
    QRgb background = counts.begin().key();
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it.value() > counts[background]) background = it.key();
    double most = 1;
    for (auto it = counts.begin(); it != counts.end(); ++it) most = std::max(most, ContrastRatio(it.key(), background));
    return most;
}

struct ShownText {
    std::string what;  // the widget's class and text
    QRect area;        // in the window's pixels
};

// Every text the window's controls show: labels, buttons, entry boxes,
// lists, frame captions; where each lies, inside the control's edges.
inline std::vector<ShownText> TextsOf(QWidget* window) {
    std::vector<ShownText> out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window)) continue;
        const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
        // A label's or a button's letters only: a control beside it may reach in.
        if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty()) {
            const QRect letters = label->fontMetrics().boundingRect(label->contentsRect(), int(label->alignment()),
                                                                    label->text());
            out.push_back({"label " + label->text().toStdString(), letters.translated(r.topLeft()) & r});
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            const QRect letters = button->fontMetrics().boundingRect(button->rect(), Qt::AlignCenter, button->text());
            out.push_back({"button " + button->text().toStdString(),
                           letters.translated(r.topLeft()) & r.adjusted(3, 3, -3, -3)});
        }
        else if (auto* edit = qobject_cast<QLineEdit*>(w); edit && !edit->text().isEmpty())
            out.push_back({"entry " + edit->text().toStdString(), r.adjusted(3, 3, -3, -3)});
        else if (auto* combo = qobject_cast<QComboBox*>(w); combo && !combo->currentText().isEmpty())
            out.push_back({"list " + combo->currentText().toStdString(), r.adjusted(3, 3, -3, -3)});
        else if (auto* box = qobject_cast<QGroupBox*>(w); box && !box->title().isEmpty()) {
            QStyleOptionGroupBox option;
            option.initFrom(box);
            option.text = box->title();
            option.lineWidth = 1;
            option.textAlignment = box->alignment();
            option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
            const QRect title = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
            out.push_back({"frame " + box->title().toStdString(), title.translated(r.topLeft())});
        }
    }
    return out;
}

// Every text of the window at its contrast; the test fails on each that is
// not legible.
inline void ExpectEveryTextLegible(QWidget* window, const std::vector<ShownText>& more = {}) {
    const QImage shot = window->grab().toImage();
    std::vector<ShownText> texts = TextsOf(window);
    texts.insert(texts.end(), more.begin(), more.end());
    EXPECT_FALSE(texts.empty());
    const qreal k = shot.devicePixelRatio();  // the shot's dots per pixel
    for (const ShownText& t : texts) {
        const QRect dots(QPoint(qRound(t.area.left() * k), qRound(t.area.top() * k)),
                         QSize(qRound(t.area.width() * k), qRound(t.area.height() * k)));
        EXPECT_GE(TextContrast(shot, dots), kLegibleContrast) << t.what;
    }
}

}  // namespace pendara::testing
