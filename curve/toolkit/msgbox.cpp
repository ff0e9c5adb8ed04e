#include "curve/toolkit/msgbox.h"

#include <QApplication>
#include <QFontMetrics>
#include <algorithm>
#include <cmath>

#include "curve/drawing/twips.h"

namespace pendara::toolkit {
namespace {

constexpr int kMargin = 240;  // twips round the text and below the button
constexpr int kButtonWidth = 1095, kButtonHeight = 375;
constexpr int kMinTextWidth = 1800;

struct Layout {
    int textWidth, textHeight, clientWidth, clientHeight, buttonLeft, buttonTop;
};

Layout Measure(const std::string& text) {
    const QFontMetrics metrics(QApplication::font());
    const QRect r = metrics.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft | Qt::AlignTop,
                                         QString::fromStdString(Label::DisplayText(text)));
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
      Message(*this, text, MessageGeometry(text)),
      OK(*this, "OK", ButtonGeometry(text)) {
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
