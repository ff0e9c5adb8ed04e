/*
 * Ties the controls of a form to the Qt widgets that show them. A control holds its values itself:
 * create() builds a widget from them, created() takes that widget over, places and shows it, and
 * destroyed() lets go of it. Between the two, setters change the kept value first and then the
 * widget if there is one, so they also work with no window open. User actions come back through Qt
 * signals and go to the program's handlers by way of App::Dispatch. Lines are the exception: they
 * have no widget, and the form is told when an end moves.
 */
#include "curve/toolkit/controls.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <cmath>
#include <string_view>

#include "curve/toolkit/accessible.h"
#include "curve/toolkit/app.h"
#include "curve/toolkit/form.h"
#include "curve/toolkit/form_widget.h"
#include "curve/toolkit/icon.h"
#include "curve/toolkit/translation.h"
#include "curve/drawing/image_device.h"
#include "curve/drawing/qt_convert.h"
#include "curve/drawing/twips.h"

namespace pendara::toolkit {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// In the pixels of the form, tpp twips each.
QRect PixelRect(const Geometry& g, double tpp) {
    // Place and size are rounded separately, so a width does not depend on where the control
    // stands. At 15 twips a pixel, left 100 and width 100 both give 7; the right edge is then 14,
    // though 200 twips alone would round to 13.
    auto px = [tpp](double t) { return static_cast<int>(std::lround(t / tpp)); };
    return QRect(px(g.left), px(g.top), px(g.width), px(g.height));
}

}  // namespace

// ---- Control ----

Control::Control(Form& form, Geometry geometry, Control* container)
    : form_(form), container_(container), design_(geometry), geometry_(geometry) {
    // The derived part is not built yet at this point, so a virtual call made from addControl
    // would not reach the derived class's overrides.
    form.addControl(this);
}

Control::~Control() = default;

// A control in a container is placed relative to that container's widget, which is itself already
// shifted by the form's origin. Adding the origin again would shift it twice.
QRect Control::pixelRect() const {
    const QRect r = PixelRect(geometry_, form_.twipsPerPixel());
    return container_ ? r : r.translated(form_.fitting_.originX, form_.fitting_.originY);
}

// Place and visibility go back to the design before the null check, so that happens even when no
// widget is given. widget_ has to be set first because pictureImage() and placeWidget() read it.
void Control::created(QWidget* w) {
    widget_ = w;
    geometry_ = design_;
    visible_ = designVisible_;
    if (!w) return;
    // Where the window's tick draws straight to the screen, so does a picture's.
    FormWidget* window = form_.widget_;
    if (drawing::ImageDevice* image = pictureImage()) image->setScale(form_.fitting_.scale);
    // Only a picture lying directly in the window gets these callbacks. They are stored in the
    // device, which is a member of w, so the captured w and image cannot outlive what they point
    // to; the window must live as long as they may be called.
    if (drawing::ImageDevice* image = pictureImage(); image && window && w->parentWidget() == window) {
        image->straight = [window, w, image](const QRect& r) {
            return window->painter().pictureChanged(w, r, image->image());
        };
        image->handBack = [window] { window->painter().sync(); };
    }
    placeWidget();
    w->setVisible(visible_);
}

void Control::SetToolTip(const std::string& english) {
    toolTip_ = english;
    if (widget_) describe();
}

void Control::SetAccessibleName(const std::string& english) {
    accessibleName_ = english;
    if (widget_) describe();
}

void Control::SetDescription(const std::string& english) {
    description_ = english;
    if (widget_) describe();
}

// Keeps the label's address, not its text, and describe() reads it later, so the label must live
// as long as this control is described.
void Control::SetLabel(const Label& label) {
    label_ = &label;
    if (widget_) describe();
}

// The label comes last, so its caption wins over a name given with SetAccessibleName. If the label
// has no widget yet, the name is still set but the buddy link waits for a later describe().
void Control::describe() {
    if (!widget_) return;
    if (!toolTip_.empty()) widget_->setToolTip(Translated(toolTip_));
    if (!accessibleName_.empty()) widget_->setAccessibleName(Translated(accessibleName_));
    if (!description_.empty()) widget_->setAccessibleDescription(Translated(description_));
    if (label_) {
        widget_->setAccessibleName(Q(Label::NameText(label_->Caption())));
        // The label says which control it names (AT-SPI's labelled-by).
        if (auto* shown = qobject_cast<QLabel*>(label_->widget_)) shown->setBuddy(widget_);
    }
}

void Control::destroyed() {
    widget_ = nullptr;  // the window deletes its children
}

void Control::placeWidget() {
    if (!widget_) return;
    FormWidget* window = form_.widget_;
    if (window && widget_->parentWidget() == window) {
        // A picture moved by a tick moves on the screen only; the toolkit
        // learns its place when it next paints the window itself.
        if (const drawing::ImageDevice* image = pictureImage())
            if (window->painter().pictureMoved(widget_, pixelRect(), image->image())) return;
        window->painter().sync();
    }
    widget_->setGeometry(pixelRect());
}

// The place is kept in whole twips: 100.4 becomes 100. A caller that adds steps of less than half
// a twip to the kept place would therefore never move the control.
void Control::Move(double left, double top) {
    geometry_.left = static_cast<int>(std::lround(left));
    geometry_.top = static_cast<int>(std::lround(top));
    placeWidget();
}

// A negative width counts as 0.
void Control::SetWidth(double width) {
    geometry_.width = static_cast<int>(std::lround(std::max(0.0, width)));
    placeWidget();
}

// visible_ holds what the program asked for. Qt may still not show the widget, for instance while
// its parent is hidden.
void Control::SetVisible(bool v) {
    visible_ = v;
    if (widget_) widget_->setVisible(v);
}

bool Control::HasFocus() const { return widget_ && QApplication::focusWidget() == widget_; }

// Without a widget the request is dropped, not remembered for the next showing.
void Control::SetFocus() {
    if (!widget_) return;
    widget_->setFocus(Qt::OtherFocusReason);
}

// ---- CommandButton ----

CommandButton::CommandButton(Form& form, std::string caption, Geometry g, Control* container, drawing::Font font)
    : Control(form, g, container), designCaption_(caption), caption_(std::move(caption)), font_(std::move(font)) {}

QWidget* CommandButton::create(QWidget* parent) {
    reset();
    auto* b = new QPushButton(Q(caption_), parent);
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::StrongFocus);
    if (!font_.name.empty()) b->setFont(drawing::ToQFont(font_));
    // The handler is looked up at the moment of the click, so one assigned after create() still
    // runs. The connection ends with the button, but it captures this, so the control must outlive
    // its widget.
    QObject::connect(b, &QPushButton::clicked, [this] { App::Dispatch(Click); });
    return b;
}

void CommandButton::SetCaption(const std::string& c) {
    caption_ = c;
    if (auto* b = static_cast<QPushButton*>(widget_)) b->setText(Q(c));
}

// Stands in for a mouse click: focus moves first, so a handler that runs on a focus change comes
// before Click. Click runs even when there is no widget.
void CommandButton::Press() {
    if (widget_) widget_->setFocus(Qt::MouseFocusReason);
    App::Dispatch(Click);
}

// ---- TextBox ----

class TextBoxWidget final : public QLineEdit {
public:
    TextBoxWidget(TextBox& box, QWidget* parent) : QLineEdit(parent), box_(box) {}

protected:
    // Qt's own handling goes first because it may select the text when focus comes by Tab; a
    // selection made by the GotFocus handler then has the last word.
    void focusInEvent(QFocusEvent* e) override {
        QLineEdit::focusInEvent(e);
        App::Dispatch(box_.GotFocus);
    }

private:
    TextBox& box_;
};

TextBox::TextBox(Form& form, std::string text, Geometry g, Control* container)
    : Control(form, g, container), designText_(text), text_(std::move(text)) {}

QWidget* TextBox::create(QWidget* parent) {
    reset();
    auto* edit = new TextBoxWidget(*this, parent);
    edit->setText(Q(text_));
    edit->setFocusPolicy(Qt::StrongFocus);
    // Connected after the first setText, so that filling the field does not write back into text_.
    // From here on typing keeps text_ up to date.
    QObject::connect(edit, &QLineEdit::textChanged, [this](const QString& t) { text_ = t.toStdString(); });
    return edit;
}

void TextBox::SetText(const std::string& t) {
    text_ = t;
    if (auto* edit = static_cast<QLineEdit*>(widget_)) {
        edit->setText(Q(t));
        // The textChanged slot has already run inside setText and stored the text as Qt gave it
        // back. Bytes that are not valid UTF-8 come back altered, so the given text is stored once
        // more.
        text_ = t;
    }
}

// Replaces the whole text; nothing is inserted at the cursor.
void TextBox::Type(const std::string& t) { SetText(t); }

void TextBox::SelectAll() {
    if (auto* edit = static_cast<QLineEdit*>(widget_)) edit->selectAll();
}

std::string TextBox::SelText() const {
    const auto* edit = static_cast<const QLineEdit*>(widget_);
    return edit ? edit->selectedText().toStdString() : std::string();
}

// ---- Label ----

Label::Label(Form& form, std::string caption, Geometry g, Control* container, drawing::Font font,
             std::optional<drawing::Color> foreColor, bool visible)
    : Control(form, g, container),
      designCaption_(caption),
      caption_(std::move(caption)),
      font_(std::move(font)),
      foreColor_(foreColor) {
    // created() copies designVisible_ into visible_ at a showing; setting both here makes the
    // answer right before the first one too.
    designVisible_ = visible;
    visible_ = visible;
}

// Turns the line breaks of a caption into single '\n'. Two different break characters in a row are
// one break, two equal ones are two: "\r\r\n" gives "\n\n", the first '\r' alone and then the
// pair.
std::string Label::DisplayText(const std::string& caption) {
    std::string out;
    out.reserve(caption.size());
    for (std::size_t i = 0; i < caption.size(); ++i) {
        const char c = caption[i];
        if ((c == '\n' || c == '\r') && i + 1 < caption.size() &&
            (caption[i + 1] == '\n' || caption[i + 1] == '\r') && caption[i + 1] != c) {
            out += '\n';
            ++i;
        } else if (c == '\r') {
            out += '\n';
        } else {
            out += c;
        }
    }
    return out;
}

std::string Label::NameText(const std::string& caption) {
    std::string name = DisplayText(caption);
    constexpr std::string_view kEndings[] = {" ", "\u3000", ":", "\uFF1A"};  // blanks, colons, half- and full-width
    // Endings can be mixed, so passes repeat until one removes nothing. "Speed : " loses the blank
    // and the colon in the first pass, the remaining blank in the second, and the third ends the
    // loop.
    for (bool trimmed = true; trimmed;) {
        trimmed = false;
        for (std::string_view end : kEndings)
            if (name.ends_with(end)) {
                name.resize(name.size() - end.size());
                trimmed = true;
            }
    }
    // At the front only plain blanks are cut. A caption of nothing but endings is empty by now and
    // gives an empty name.
    const std::size_t first = name.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : name.substr(first);
}

QWidget* Label::create(QWidget* parent) {
    reset();
    auto* l = new QLabel(Q(DisplayText(caption_)), parent);
    l->setAttribute(Qt::WA_TranslucentBackground);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Qt would otherwise guess the format, and a caption that looks like markup would be rendered
    // instead of shown as written.
    l->setTextFormat(Qt::PlainText);
    if (!font_.name.empty()) l->setFont(drawing::ToQFont(font_));
    // Without a colour of its own the label keeps the palette it inherits.
    if (foreColor_) {
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, drawing::ToQColor(*foreColor_));
        l->setPalette(pal);
    }
    return l;
}

void Label::SetCaption(const std::string& c) {
    caption_ = c;
    if (auto* l = static_cast<QLabel*>(widget_)) l->setText(Q(DisplayText(c)));
}

// ---- Frame ----

Frame::Frame(Form& form, std::string caption, Geometry g) : Control(form, g), caption_(std::move(caption)) {}

QWidget* Frame::create(QWidget* parent) {
    auto* box = new QGroupBox(Q(caption_), parent);
    return box;
}

// ---- ComboBox ----

ComboBox::ComboBox(Form& form, Geometry g, Control* container) : Control(form, g, container) {}

QWidget* ComboBox::create(QWidget* parent) {
    reset();
    auto* combo = new QComboBox(parent);
    combo->setEditable(false);
    combo->setFocusPolicy(Qt::StrongFocus);
    // Qt sends activated only for a choice by the user, also when the same entry is chosen again.
    // The setCurrentIndex in showSelection() does not send it, so Pick() is not entered twice.
    QObject::connect(combo, &QComboBox::activated, [this](int i) { Pick(i); });
    return combo;
}

void ComboBox::AddItem(const std::string& item) {
    items_.push_back(item);
    if (auto* combo = static_cast<QComboBox*>(widget_)) {
        combo->addItem(Q(item));
        // Qt makes the first entry added to an empty combo box the current one. This puts the
        // display back to listIndex_, so that with -1 nothing appears chosen.
        showSelection();
    }
}

std::string ComboBox::List(int i) const {
    return i >= 0 && i < ListCount() ? items_[static_cast<std::size_t>(i)] : std::string();
}

void ComboBox::showSelection() {
    if (auto* combo = static_cast<QComboBox*>(widget_)) {
        const QSignalBlocker block(combo);
        combo->setCurrentIndex(listIndex_);
    }
}

// -1 is allowed and means no choice; other indexes outside the list are ignored. Click runs even
// if the index stays the same.
void ComboBox::SetListIndex(int i) {
    if (i < -1 || i >= ListCount()) return;
    listIndex_ = i;
    showSelection();
    App::Dispatch(Click);
}

std::string ComboBox::Text() const { return List(listIndex_); }

// Chooses the first entry equal to t, so a later duplicate cannot be reached this way. With no
// match the choice stays and Click does not run.
void ComboBox::SetText(const std::string& t) {
    for (int i = 0; i < ListCount(); ++i) {
        if (items_[static_cast<std::size_t>(i)] == t) {
            SetListIndex(i);
            return;
        }
    }
}

// The user's way in. Unlike SetListIndex it refuses -1, since a user cannot pick nothing.
void ComboBox::Pick(int i) {
    if (i < 0 || i >= ListCount()) return;
    listIndex_ = i;
    showSelection();
    App::Dispatch(Click);
}

// ---- OptionButton ----

// An option button drawn as a push button. The one that is down is drawn
// pushed in, as the platform draws a graphical option button that is down:
// its 3-D edges inverted (dark at the top and left, light at the bottom and
// right), a deeper face and the caption one pixel down and to the right, so
// that the choice shows at a glance. One that is up is drawn by the style.
class OptionButtonWidget final : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* e) override {
        if (!isChecked()) return QPushButton::paintEvent(e);
        QPainter p(this);
        const QPalette& pal = palette();
        const QRect r = rect();
        p.fillRect(r, pal.color(QPalette::Button).darker(112));
        drawEdge(p, r, pal.color(QPalette::Shadow).darker(150), pal.color(QPalette::Light));
        drawEdge(p, r.adjusted(1, 1, -1, -1), pal.color(QPalette::Dark), pal.color(QPalette::Midlight));
        p.setPen(pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        p.drawText(r.translated(1, 1), Qt::AlignCenter, text());
        if (hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            // Leaves 4 pixels free at the top and left but 3 at the bottom and right, so the focus
            // frame leans the same way as the shifted caption.
            focus.rect = r.adjusted(4, 4, -3, -3);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
        }
    }

private:
    // One pixel round r: topLeft along the top and left, bottomRight along
    // the bottom and right. Filled rectangles, so that a scaled screen
    // widens them like everything else.
    static void drawEdge(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
        // The top right and bottom left corners belong to topLeft, as the other two runs start one
        // pixel later. In a 10 by 10 square the bottom run covers columns 1 to 9 and leaves dot
        // (0, 9) alone.
        p.fillRect(QRect(r.left(), r.top(), r.width(), 1), topLeft);
        p.fillRect(QRect(r.left(), r.top(), 1, r.height()), topLeft);
        p.fillRect(QRect(r.left() + 1, r.bottom(), r.width() - 1, 1), bottomRight);
        p.fillRect(QRect(r.right(), r.top() + 1, 1, r.height() - 1), bottomRight);
    }
};

OptionButton::OptionButton(Form& form, std::string caption, Geometry g, Control* container, bool value)
    : Control(form, g, container), caption_(std::move(caption)), designValue_(value), value_(value) {}

QWidget* OptionButton::create(QWidget* parent) {
    reset();
    auto* b = new OptionButtonWidget(parent);
    // Before anything a screen reader may already be told of.
    SetAccessibleRole(b, AccessibleRole::RadioButton);
    b->setText(Q(caption_));
    // Has to come before setChecked, which Qt ignores on a button that is not checkable.
    b->setCheckable(true);
    b->setAutoDefault(false);
    b->setChecked(value_);
    b->setFocusPolicy(Qt::StrongFocus);
    // Presses are handled here, so that a pressed-in button stays pressed.
    QObject::connect(b, &QPushButton::clicked, [this, b] {
        // Qt has toggled the button before this runs, so a click on the one already down has just
        // popped it up. Checking it again undoes that, and Click runs although the choice is the
        // same.
        b->setChecked(true);
        Press();
    });
    return b;
}

// Changes the state without running a Click handler. The calls for the others pass false and
// return before the loop, so the recursion is one level deep. Buttons without a container form one
// group on the form itself.
void OptionButton::setPressed(bool v) {
    value_ = v;
    if (auto* b = static_cast<QPushButton*>(widget_)) {
        const QSignalBlocker block(b);
        b->setChecked(v);
    }
    if (!v) return;
    // One pressed in per container: the others of the same container pop out.
    for (Control* c : form_.controls_) {
        auto* other = dynamic_cast<OptionButton*>(c);
        if (other && other != this && other->container_ == container_ && other->value_) other->setPressed(false);
    }
}

// The group is settled before Click runs, so the handler sees exactly one button down. Setting
// false runs no handler and can leave the group with none down.
void OptionButton::SetValue(bool v) {
    setPressed(v);
    if (v) App::Dispatch(Click);
}

void OptionButton::Press() { SetValue(true); }

// ---- PictureBox ----

class PictureWidget final : public QWidget {
public:
    explicit PictureWidget(QWidget* parent) : QWidget(parent), device(this) {}
    drawing::ImageDevice device;

protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        device.paint(p, e->rect());
    }
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        device.resize(size(), background);
    }

public:
    QColor background = Qt::white;
};

struct PictureBox::Device {};

PictureBox::PictureBox(Form& form, Geometry g, PictureDesign design)
    : Control(form, g), pictureDesign_(std::move(design)) {
    reset();
}

// Brings back the design's colours and font, the twip scale and the position 0, 0, so that changes
// made during one showing do not carry over to the next.
void PictureBox::reset() {
    SetBackColor(pictureDesign_.backColor);
    SetForeColor(pictureDesign_.foreColor);
    SetFont(pictureDesign_.font);
    ScaleTwips();
    SetCurrentX(0);
    SetCurrentY(0);
}

QWidget* PictureBox::create(QWidget* parent) {
    reset();
    auto* w = new PictureWidget(parent);
    SetAccessibleRole(w, AccessibleRole::Graphic);
    // Set before the sizing below, because both the device and a later resize event take the
    // colour from here.
    w->background = drawing::ToQColor(pictureDesign_.backColor);
    w->setGeometry(pixelRect());
    // Qt may hold back the resize event until the widget is shown, but the image must exist now,
    // as it is filled and drawn on right away.
    w->device.resize(w->size(), w->background);
    w->device.image().fill(w->background);
    if (!pictureDesign_.enabled) {
        w->setEnabled(false);
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
        w->setFocusPolicy(Qt::NoFocus);
    }
    if (pictureDesign_.showsIcon) {
        // The painter ends with this block, before the device is attached: an image can have only
        // one active painter. The icon measures 32 pixels times the device's ratio, so 48 dots at
        // 1.5.
        QPainter p(&w->device.image());
        const int size = static_cast<int>(32 * w->device.ratio());
        p.drawImage(0, 0, ProgramIconImage(size));
    }
    AttachDevice(&w->device);
    return w;
}

// Null while there is no widget, so callers must test it. The cast holds because create() makes
// nothing but a PictureWidget.
drawing::ImageDevice* PictureBox::pictureImage() const {
    return widget_ ? &static_cast<PictureWidget*>(widget_)->device : nullptr;
}

QImage PictureBox::Image() const {
    if (!widget_) return {};
    return static_cast<PictureWidget*>(widget_)->device.visible();
}

// ---- Shape ----

class ShapeWidget final : public QWidget {
public:
    ShapeWidget(QWidget* parent, bool filled, QColor color) : QWidget(parent), filled_(filled), color_(color) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (filled_)
            p.fillRect(rect(), color_);
        else {
            p.setPen(QPen(color_, 0));
            // An outline covers one pixel more than the rectangle's size. For a widget 10 wide the
            // rectangle is made 9 wide, and the outline falls on columns 0 to 9, all inside.
            p.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }

private:
    bool filled_;
    QColor color_;
};

Shape::Shape(Form& form, Geometry g, bool filled, drawing::Color color) : Control(form, g), filled_(filled), color_(color) {}

QWidget* Shape::create(QWidget* parent) {
    auto* w = new ShapeWidget(parent, filled_, drawing::ToQColor(color_));
    SetAccessibleRole(w, AccessibleRole::Decoration);
    return w;
}

// ---- LineControl ----

LineControl::LineControl(Form& form, double x1, double y1, double x2, double y2, drawing::Color borderColor)
    : form_(form), design_{x1, y1, x2, y2}, end_{x1, y1, x2, y2}, color_(borderColor) {
    form.addLine(this);
}

// Unlike set(), this does not tell the form, so a caller with an open window has to see to the
// repainting.
void LineControl::Reset() {
    for (int i = 0; i < 4; ++i) end_[i] = design_[i];
}

// Ends are kept in twips and converted when read or written, so the numbers follow the scale the
// form has at that moment.
float LineControl::X1() const { return static_cast<float>(form_.TwipsToUserX(end_[0])); }
float LineControl::Y1() const { return static_cast<float>(form_.TwipsToUserY(end_[1])); }
float LineControl::X2() const { return static_cast<float>(form_.TwipsToUserX(end_[2])); }
float LineControl::Y2() const { return static_cast<float>(form_.TwipsToUserY(end_[3])); }
void LineControl::SetX1(float v) { set(0, form_.UserToTwipsX(v)); }
void LineControl::SetY1(float v) { set(1, form_.UserToTwipsY(v)); }
void LineControl::SetX2(float v) { set(2, form_.UserToTwipsX(v)); }
void LineControl::SetY2(float v) { set(3, form_.UserToTwipsY(v)); }

void LineControl::set(int i, double twips) {
    if (end_[i] == twips) return;
    // The form needs the line as it was as well as the new one, so the copy is taken before the
    // change. Setters move one coordinate at a time: shifting a whole line slantwise calls
    // lineMoved up to four times, with the lines in between.
    double old[4] = {end_[0], end_[1], end_[2], end_[3]};
    end_[i] = twips;
    form_.lineMoved(old, end_);
}

}  // namespace pendara::toolkit
