#include "curve/toolkit/msgbox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QScreen>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <limits>

#include "curve/drawing/twips.h"
#include "curve/toolkit/app.h"

namespace pendara::toolkit {
namespace {

constexpr int kMargin = 240;  // twips round the text and below the button
constexpr int kButtonWidth = 1095, kButtonHeight = 375;
constexpr int kMinTextWidth = 1800;

struct Layout {
    int textWidth, textHeight, clientWidth, clientHeight, buttonLeft, buttonTop;
};

// The widest text that keeps the box on the screen, in pixels: the box's
// margins round it, its frame (taken to be as wide as its owner's) and as
// much free again on each side of the box.
int WidestText() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return std::numeric_limits<int>::max();
    int frame = 0;
    if (const Form* owner = App::ActiveForm(); owner && owner->Widget())
        frame = owner->Widget()->frameGeometry().width() - owner->Widget()->width();
    return screen->availableGeometry().width() - frame - 4 * drawing::TwipsToPixels(kMargin);
}

// The text as the box shows it. A line too wide for the screen (a long
// path, say) goes on in further lines, each broken after the last '/' or
// space that fits, or where the width runs out if none does.
QString Wrapped(const QString& text, const QFontMetrics& metrics, int width) {
    QStringList lines;
    for (QString rest : text.split(QLatin1Char('\n'))) {
        while (metrics.horizontalAdvance(rest) > width) {
            QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, rest);
            qsizetype fits = 0, breakAfter = 0;
            for (qsizetype end = graphemes.toNextBoundary(); end > 0; end = graphemes.toNextBoundary()) {
                if (metrics.horizontalAdvance(rest.left(end)) > width) {
                    // A character wider than the whole width still takes a line.
                    if (fits == 0) fits = end;
                    break;
                }
                fits = end;
                const QChar last = rest.at(end - 1);
                if (last == QLatin1Char('/') || last == QLatin1Char(' ')) breakAfter = end;
            }
            const qsizetype cut = breakAfter > 0 ? breakAfter : fits;
            lines << rest.left(cut);
            rest = rest.mid(cut);
        }
        lines << rest;
    }
    return lines.join(QLatin1Char('\n'));
}

QString Shown(const std::string& text) {
    return Wrapped(QString::fromStdString(Label::DisplayText(text)), QFontMetrics(QApplication::font()), WidestText());
}

Layout Measure(const std::string& text) {
    const QFontMetrics metrics(QApplication::font());
    const QRect r = metrics.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft | Qt::AlignTop, Shown(text));
    const int pad = 2;  // pixels, so that no glyph is clipped
    Layout l{};
    l.textWidth = std::max(kMinTextWidth, static_cast<int>(std::ceil(drawing::PixelsToTwips(r.width() + pad))));
    l.textHeight = static_cast<int>(std::ceil(drawing::PixelsToTwips(r.height() + pad)));
    l.clientWidth = l.textWidth + 2 * kMargin;
    l.buttonLeft = (l.clientWidth - kButtonWidth) / 2;
    l.buttonTop = kMargin + l.textHeight + kMargin;
    l.clientHeight = l.buttonTop + kButtonHeight + kMargin;
    return l;
}

}  // namespace

FormDesign MessageBoxForm::DesignFor(const std::string& text, const std::string& title) {
    const Layout l = Measure(text);
    FormDesign d;
    d.caption = title;
    d.border = Border::FixedDialog;
    d.showInTaskbar = false;
    d.startPosition = StartPosition::CenterOwner;
    d.clientWidth = l.clientWidth;
    d.clientHeight = l.clientHeight;
    d.icon = false;
    return d;
}

Geometry MessageBoxForm::MessageGeometry(const std::string& text) {
    const Layout l = Measure(text);
    return Geometry{kMargin, kMargin, l.textWidth, l.textHeight};
}

Geometry MessageBoxForm::ButtonGeometry(const std::string& text) {
    const Layout l = Measure(text);
    return Geometry{l.buttonLeft, l.buttonTop, kButtonWidth, kButtonHeight};
}

MessageBoxForm::MessageBoxForm(const std::string& text, const std::string& title)
    : Form(DesignFor(text, title)),
      Message(*this, Shown(text).toStdString(), MessageGeometry(text)),
      OK(*this, "OK", ButtonGeometry(text)),
      text_(text) {
    OK.Click = [this] { OK_Click(); };
    SetDefaultButton(&OK);
    SetCancelButton(&OK);
    SetTabOrder({&OK});
}

void MsgBox(const std::string& text, const std::string& title) {
    MessageBoxForm box(text, title);
    box.ShowModal();
}

}  // namespace pendara::toolkit
