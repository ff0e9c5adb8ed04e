#include "curve/toolkit/form.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cmath>

#include "curve/toolkit/app.h"
#include "curve/toolkit/control_line.h"
#include "curve/toolkit/controls.h"
#include "curve/toolkit/form_widget.h"
#include "curve/toolkit/accessible.h"
#include "curve/toolkit/icon.h"
#include "curve/toolkit/palette.h"
#include "curve/toolkit/screens.h"
#include "curve/toolkit/screens_qt.h"
#include "curve/toolkit/translation.h"
#include "curve/native/foreign_window.h"
#include "curve/native/native_background.h"
#include "curve/native/wayland_decorations.h"
#include "curve/drawing/qt_convert.h"
#include "curve/drawing/twips.h"
#include "curve/native/window_system.h"

namespace pendara::toolkit {

// ---- the on-screen window ----

FormWidget::FormWidget(Form& form, QWidget* owner, Qt::WindowFlags flags)
    : QWidget(owner, flags),
      form_(form),
      painter_(native::TickPainter::For(
          *this, native::PaintedWindow{[this] { return lines(); },
                                       [this]() -> const QImage* { return image_ ? &image_->image() : nullptr; },
                                       [this] { return form_.shownBackColor(); },
                                       ControlLineDots})) {}

FormWidget::~FormWidget() {
    if (!closingByCode) form_.windowDeleted();
}

void FormWidget::useImage(bool on) {
    if (on && !image_) {
        image_ = std::make_unique<drawing::ImageDevice>(this);
        image_->drawingRatio = DrawingRatio;
        image_->straight = [this](const QRect& r) { return painter_->imageChanged(r, image_->image()); };
        image_->straightLine = [this](const QLine& l, QRgb c) {
            return painter_->lineDrawn(l, QColor::fromRgb(c), image_->image());
        };
        image_->handBack = [this] { painter_->sync(); };
    }
    if (!on) image_.reset();
    // The image covers the whole window: no background to fill first.
    if (on) setAttribute(Qt::WA_OpaquePaintEvent);
}

void FormWidget::paintEvent(QPaintEvent* e) {
    // Shown at another scale: the image takes its dots (and all of the
    // window is painted anew).
    if (image_) image_->followShownRatio();
    QPainter p(this);
    const QRect r = e->rect();
    if (image_) {
        // Copied rectangle by rectangle, each as a plain rectangular clip: a
        // tick's region (a segment, thin line strips) spans the window, and
        // an image drawn through a clip region of many rectangles costs as
        // much as its whole bounding box.
        for (const QRect& part : e->region()) image_->paint(p, part);
        p.setClipping(false);
    } else {
        p.fillRect(r, form_.shownBackColor());
    }
    drawLines(p);
}

std::vector<native::ShownLine> FormWidget::lines() const {
    // Whole dots, as drawLines rounds them on a screen of ratio 1.
    const double tpp = form_.twipsPerPixel();
    const int x0 = form_.fitting_.originX, y0 = form_.fitting_.originY;
    auto dot = [tpp](double twips) { return static_cast<int>(std::lround(twips / tpp)); };
    std::vector<native::ShownLine> out;
    out.reserve(form_.lines_.size());
    for (const LineControl* line : form_.lines_)
        out.push_back(native::ShownLine{QLine(x0 + dot(line->X1Twips()), y0 + dot(line->Y1Twips()),
                                              x0 + dot(line->X2Twips()), y0 + dot(line->Y2Twips())),
                                        drawing::ToQColor(line->BorderColor())});
    return out;
}

// The dots per pixel the line controls are placed in: the image's, over
// which they lie.
double FormWidget::lineRatio() const { return image_ ? image_->ratio() : devicePixelRatioF(); }

// A line control's end in those dots from the window's corner: whole dots,
// as the drawing's own lines are.
QPoint FormWidget::lineDot(double xTwips, double yTwips) const {
    const double tpp = form_.twipsPerPixel(), k = lineRatio();
    return QPoint(static_cast<int>(std::lround((form_.fitting_.originX + xTwips / tpp) * k)),
                  static_cast<int>(std::lround((form_.fitting_.originY + yTwips / tpp) * k)));
}

QRect FormWidget::lineArea(const double twips[4]) const {
    const double k = lineRatio();
    const QPoint a = lineDot(twips[0], twips[1]), b = lineDot(twips[2], twips[3]);
    const QRect dots = QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                             QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())))
                           .adjusted(-1, -1, 1, 1);
    if (k == 1.0) return dots;
    return QRectF(dots.x() / k, dots.y() / k, dots.width() / k, dots.height() / k).toAlignedRect();
}

void FormWidget::drawLines(QPainter& p) const {
    const double k = lineRatio();
    const bool ownDots = k == devicePixelRatioF();
    std::vector<QPoint> dots;
    for (const LineControl* line : form_.lines_) {
        const QColor colour = drawing::ToQColor(line->BorderColor());
        const QPoint a = lineDot(line->X1Twips(), line->Y1Twips()), b = lineDot(line->X2Twips(), line->Y2Twips());
        if (ownDots) {
            p.setPen(QPen(colour, 0));
            DrawControlLine(p, QPointF(a) / k, QPointF(b) / k);
            continue;
        }
        // Each of the image's dots is several of the painter's: the line's
        // dots as the image would hold them, each as large.
        const QSizeF dot(1 / k, 1 / k);
        if (a.x() == b.x() || a.y() == b.y()) {
            const QPoint from(std::min(a.x(), b.x()), std::min(a.y(), b.y()));
            p.fillRect(QRectF(QPointF(from) / k, QSizeF(std::abs(b.x() - a.x()) + 1, std::abs(b.y() - a.y()) + 1) / k),
                       colour);
            continue;
        }
        ControlLineDots(QLine(a, b), dots);
        for (const QPoint& d : dots) p.fillRect(QRectF(QPointF(d) / k, dot), colour);
    }
}

void FormWidget::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (image_) {
        image_->followShownRatio();
        image_->resize(size(), drawing::ToQColor(form_.FormBackColor()));
    }
    // The same size in other dots (a screen of another scale) is no resize
    // of the form: its drawing and state stay.
    if (e->oldSize() == e->size() && isVisible()) return;
    App::Dispatch([this] { form_.resized(); });
}

void FormWidget::closeEvent(QCloseEvent* e) {
    if (closingByCode) {
        e->accept();
        return;
    }
    // The close box: the form closes itself, running its Unload handler.
    e->ignore();
    App::Dispatch([this] { form_.closeBox(); });
}

void FormWidget::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        App::Dispatch([this] { form_.enterPressed(); });
        return;
    case Qt::Key_Escape:
        App::Dispatch([this] { form_.PressEsc(); });
        return;
    default:
        break;
    }
    const QString text = e->text();
    if (text.isEmpty() || e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
        QWidget::keyPressEvent(e);
        return;
    }
    const int ch = text.at(0).unicode();
    App::Dispatch([this, ch] { form_.keyPressed(ch); });
}

void FormWidget::mousePressEvent(QMouseEvent* e) {
    int button = 1;
    if (e->button() == Qt::RightButton) button = 2;
    if (e->button() == Qt::MiddleButton) button = 4;
    App::Dispatch([this, button] { form_.mousePressed(button); });
}

// ---- the form ----

namespace {
// The windows that the window owns (its child windows), the last made
// first. Held weakly: a handler run for one may take others with it.
std::vector<QPointer<FormWidget>> OwnedWindows(const QWidget* owner) {
    std::vector<QPointer<FormWidget>> out;
    const QObjectList& children = owner->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (auto* window = dynamic_cast<FormWidget*>(*it)) out.emplace_back(window);
    return out;
}
}  // namespace

struct Form::Device {
    QEventLoop* modalLoop = nullptr;
    // A maximized form's screen, whose size it follows.
    QMetaObject::Connection screenSize, windowScreen;
    // The scale of the Wayland output the window shows on.
    QMetaObject::Connection outputScale, outputOfWindow;
    // The host's window that an embedded form follows.
    std::unique_ptr<native::ForeignWindowWatch> host;
};

Form::Form(FormDesign design) : design_(std::move(design)), caption_(design_.caption) {
    SetBackColor(design_.backColor);
    SetForeColor(design_.foreColor.value_or(drawing::kSystemWindowText));
    SetFont(design_.font);
    device_ = std::make_unique<Device>();
}

Form::~Form() {
    if (widget_) {
        widget_->closingByCode = true;
        delete widget_;
        widget_ = nullptr;
    }
}

void Form::DescribeDrawing(const std::string& englishName, const std::string& englishDescription) {
    drawingName_ = englishName;
    drawingDescription_ = englishDescription;
}

QColor Form::shownBackColor() const {
    const drawing::Color c = FormBackColor();
    return widget_ ? ShownColor(c, widget_->palette(), FollowsDesktop(design_.backColor)) : drawing::ToQColor(c);
}

std::uintptr_t Form::RootWindow() { return native::RootWindow(); }

QWidget* Form::Widget() const { return widget_; }

QImage Form::Image() const {
    if (!widget_ || !widget_->image()) return {};
    return widget_->image()->visible();
}

bool Form::IsVisible() const { return widget_ && widget_->isVisible(); }

void Form::Load() {
    if (widget_) return;
    caption_ = design_.caption;
    SetBackColor(design_.backColor);
    SetForeColor(design_.foreColor.value_or(drawing::kSystemWindowText));
    SetFont(design_.font);
    ScaleTwips();
    SetCurrentX(0);
    SetCurrentY(0);
    maximized_ = false;
    maximizedOn_.clear();
    fitting_ = Fitting{};

    Form* owner = design_.owned ? App::ActiveForm() : nullptr;
    QWidget* ownerWidget = (owner && owner != this) ? owner->Widget() : nullptr;
    Qt::WindowFlags flags = Qt::Window;
    switch (design_.border) {
    case Border::FixedSingle:
        // A window with an owner is of the dialog type: the type that the
        // window system is told the owner of (WM_TRANSIENT_FOR on X11), so
        // that it keeps the window above its owner and out of the task bar.
        flags = (ownerWidget ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        break;
    case Border::FixedDialog:
        flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        break;
    case Border::None:
        flags |= Qt::FramelessWindowHint;
        break;
    }
    if (!design_.showInTaskbar && design_.border == Border::None) flags |= Qt::Tool;
    widget_ = new FormWidget(*this, ownerWidget, flags);
    widget_->setAttribute(Qt::WA_DeleteOnClose, false);
    SetAccessibleRole(widget_, AccessibleRole::Window);
    if (!drawingName_.empty()) {
        widget_->drawingName = Translated(drawingName_);
        widget_->drawingDescription = Translated(drawingDescription_);
    }
    if (!FollowsDesktop(design_.backColor) && DesktopHasOwnPalette()) widget_->setPalette(LightPalette());
    widget_->setWindowTitle(QString::fromStdString(caption_));
    if (!design_.font.name.empty()) widget_->setFont(drawing::ToQFont(design_.font));
    widget_->useImage(design_.autoRedraw);
    const QSize client(drawing::TwipsToPixels(design_.clientWidth), drawing::TwipsToPixels(design_.clientHeight));
    if (design_.border == Border::None)
        widget_->resize(client);
    else
        widget_->setFixedSize(client);
    if (design_.autoRedraw) {
        widget_->image()->resize(client, drawing::ToQColor(design_.backColor));
        AttachDevice(widget_->image());
        Cls();
    }
    for (Control* c : controls_) c->created(c->create(c->container_ ? c->container_->widget_ : widget_));
    for (Control* c : controls_) c->describe();
    if (design_.backgroundBySystem && !design_.autoRedraw && native::SystemBackgroundAvailable()) {
        widget_->setAttribute(Qt::WA_OpaquePaintEvent);
        widget_->setAttribute(Qt::WA_NoSystemBackground);
        // A picture paints all of itself, so a move shifts its pixels
        // instead of painting it and the window beneath it again.
        for (Control* c : controls_)
            if (c->widget_ && dynamic_cast<PictureBox*>(c)) c->widget_->setAttribute(Qt::WA_OpaquePaintEvent);
    }
    // Where the window system's painter draws all of such a window, Qt
    // keeps no copy of it.
    if (design_.backgroundBySystem && !design_.autoRedraw) widget_->painter().paintWhole();
    for (std::size_t i = 1; i < tabOrder_.size(); ++i)
        if (tabOrder_[i - 1]->widget_ && tabOrder_[i]->widget_)
            QWidget::setTabOrder(tabOrder_[i - 1]->widget_, tabOrder_[i]->widget_);
    for (LineControl* l : lines_) l->Reset();
    for (Timer* t : timers_) {
        t->Reset();
        t->Start(widget_);
    }
    Form_Load();
}

namespace {
// The client area goes there, not the frame that a window manager adds
// around it (move() would place the frame).
void placeClientArea(QWidget& window, QPoint topLeft) {
    window.setGeometry(QRect(topLeft, window.size()));
}
}  // namespace

void Form::place() {
    if (!widget_) return;
    const double tpp = drawing::TwipsPerPixel();
    const QSize size = widget_->size();
    switch (design_.startPosition) {
    case StartPosition::Manual: {
        QPoint topLeft(static_cast<int>(std::lround(design_.left / tpp)),
                       static_cast<int>(std::lround(design_.top / tpp)));
        // A design place off every screen (a small screen, a monitor gone):
        // the window opens at the corner of the primary one instead.
        const auto screens = QGuiApplication::screens();
        const bool seen = std::any_of(screens.begin(), screens.end(), [&](const QScreen* s) {
            return s->availableGeometry().intersects(QRect(topLeft, size));
        });
        if (!seen && QGuiApplication::primaryScreen())
            topLeft = QGuiApplication::primaryScreen()->availableGeometry().topLeft();
        placeClientArea(*widget_, topLeft);
        break;
    }
    case StartPosition::CenterOwner: {
        const auto& shown = App::ShownForms();
        Form* owner = nullptr;
        for (Form* f : shown)
            if (f != this && f->widget_) owner = f;
        const QRect area = owner ? owner->widget_->geometry()
                                 : (QGuiApplication::primaryScreen()
                                        ? QGuiApplication::primaryScreen()->availableGeometry()
                                        : QRect(0, 0, 1024, 768));
        // Half the difference in size in from the owner's corner (center()
        // would round a pixel to the left and up).
        QPoint topLeft =
            area.topLeft() + QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2);
        // Centred, but never pushed off the screen: its title bar stays
        // reachable. Its frame is taken to be as wide as its owner's.
        QMargins frame;
        if (owner) {
            const QRect outer = owner->widget_->frameGeometry();
            frame = QMargins(area.left() - outer.left(), area.top() - outer.top(),
                             outer.right() - area.right(), outer.bottom() - area.bottom());
        }
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect avail = screen->availableGeometry().marginsRemoved(frame);
            topLeft.setX(std::clamp(topLeft.x(), avail.left(), std::max(avail.left(), avail.right() + 1 - size.width())));
            topLeft.setY(std::clamp(topLeft.y(), avail.top(), std::max(avail.top(), avail.bottom() + 1 - size.height())));
        }
        placeClientArea(*widget_, topLeft);
        break;
    }
    case StartPosition::SystemDefault:
        break;
    }
}

void Form::Show() {
    Load();
    if (!widget_ || widget_->isVisible()) return;
    if (!maximized_) place();
    App::formShown(this);
    {
        // Qt settles who draws title bars with the program's first window.
        const native::FirstWindow first(design_.border != Border::None);
        widget_->show();
    }
    // Window managers take the icon up when it comes.
    if (design_.icon && !widget_->testAttribute(Qt::WA_SetWindowIcon)) GiveProgramIconOnceShown(*widget_);
    if (maximized_ && design_.border == Border::None && widget_->windowHandle()) {
        // Moved to another screen (its own gone, or the compositor's
        // choice): it covers that one.
        QObject::disconnect(device_->windowScreen);
        device_->windowScreen = QObject::connect(widget_->windowHandle(), &QWindow::screenChanged, widget_, [this] {
            maximizedOn_.clear();
            fillScreen();
            NoteScreensChanged();
        });
    }
    if (native::OnWayland()) followOutputScale();
    widget_->activateWindow();
    // The offscreen platform of the tests has no stacking order to change.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) widget_->raise();
    for (Control* c : tabOrder_) {
        if (c->widget_ && c->takesFocus() && c->widget_->isEnabled() && c->visible_) {
            c->SetFocus();
            break;
        }
    }
}

// Qt 6.4 keeps a shown Wayland window at the ratio of its output's scale
// before the scale fell (2 to 1) while the window's screen has the new one:
// its surface is then half as large as the window on the output. A surface
// made anew takes the output's scale; the window keeps its drawing and its
// state.
void Form::followOutputScale() {
    QWindow* window = widget_ ? widget_->windowHandle() : nullptr;
    if (!window) return;
    auto follow = [this] {
        QObject::disconnect(device_->outputScale);
        QWindow* w = widget_ ? widget_->windowHandle() : nullptr;
        if (!w || !w->screen()) return;
        device_->outputScale = QObject::connect(w->screen(), &QScreen::geometryChanged, widget_, [this] {
            QTimer::singleShot(0, widget_, [this] {
                QWindow* shown = widget_ ? widget_->windowHandle() : nullptr;
                if (!shown || !shown->screen() || !widget_->isVisible()) return;
                if (shown->devicePixelRatio() == shown->screen()->devicePixelRatio()) {
                    // The same ratio, but perhaps another output scale under
                    // it (2 and 1.5 are both drawn at 2): painted anew, so
                    // that the drawing takes the dots it needs now even when
                    // its last paint came before the screen's new size.
                    widget_->update();
                    return;
                }
                widget_->painter().sync();
                widget_->hide();
                shown->destroy();
                widget_->show();
            });
        });
    };
    follow();
    QObject::disconnect(device_->outputOfWindow);
    device_->outputOfWindow = QObject::connect(window, &QWindow::screenChanged, widget_, follow);
}

void Form::ShowModal() {
    Load();
    if (!widget_) return;
    widget_->setWindowModality(Qt::ApplicationModal);
    Show();
    if (const App::ModalDriver& driver = App::GetModalDriver()) {
        driver(*this);
        if (App::Ended()) throw ProgramEnded{};
        if (widget_) Unload();
        return;
    }
    QEventLoop loop;
    device_->modalLoop = &loop;
    if (widget_) loop.exec();
    device_->modalLoop = nullptr;
    if (App::Ended()) throw ProgramEnded{};
}

void Form::Unload() {
    if (!widget_) return;
    // An owned window goes with its owner, and counts as closed: its own
    // unload handler runs and a modal wait on it returns.
    for (const QPointer<FormWidget>& owned : OwnedWindows(widget_))
        if (owned && !owned->closingByCode) owned->form().Unload();
    if (!widget_) return;
    Form_Unload();
    destroyWindow();
}

void Form::destroyWindow() {
    if (!widget_) return;
    // Deleting the window deletes the windows it owns: their forms let go
    // of them first.
    for (const QPointer<FormWidget>& owned : OwnedWindows(widget_))
        if (owned && !owned->closingByCode) owned->form().destroyWindow();
    FormWidget* w = widget_;
    releaseWindow();
    w->closingByCode = true;
    w->hide();
    w->deleteLater();
    windowClosed();
}

// The window deleted by Qt under the form: the form closes as it would, but
// without the deleting.
void Form::windowDeleted() {
    if (!widget_) return;
    for (const QPointer<FormWidget>& owned : OwnedWindows(widget_))
        if (owned && !owned->closingByCode) owned->form().destroyWindow();
    FormWidget* w = widget_;
    releaseWindow();
    w->closingByCode = true;
    windowClosed();
}

void Form::releaseWindow() {
    device_->host.reset();
    QObject::disconnect(device_->screenSize);
    QObject::disconnect(device_->windowScreen);
    QObject::disconnect(device_->outputScale);
    QObject::disconnect(device_->outputOfWindow);
    for (Timer* t : timers_) t->Stop();
    for (Control* c : controls_) c->destroyed();
    AttachDevice(nullptr);
    widget_ = nullptr;
}

void Form::windowClosed() {
    App::formClosed(this);
    if (device_->modalLoop) device_->modalLoop->quit();
}

void Form::closeBox() { Unload(); }

void Form::resized() {
    if (widget_) Form_Resize();
}

void Form::keyPressed(int ch) { Form_KeyPress(ch); }

void Form::mousePressed(int button) { Form_MouseDown(button); }

void Form::enterPressed() {
    QWidget* focus = QApplication::focusWidget();
    for (Control* c : controls_) {
        if (c->widget_ && c->widget_ == focus) {
            if (auto* b = dynamic_cast<CommandButton*>(c)) {
                b->Press();
                return;
            }
        }
    }
    if (defaultButton_) {
        defaultButton_->Press();
        return;
    }
    Form_KeyPress(13);
}

void Form::PressEnter() { App::Dispatch([this] { enterPressed(); }); }

void Form::PressEsc() {
    if (cancelButton_) {
        cancelButton_->Press();
        return;
    }
    Form_KeyPress(27);
}

void Form::SendKeyPress(int ch) {
    App::Dispatch([this, ch] {
        if (ch == 13) enterPressed();
        else if (ch == 27) PressEsc();
        else keyPressed(ch);
    });
}

void Form::SendMouseDown(int button) {
    App::Dispatch([this, button] { mousePressed(button); });
}

void Form::SetCaption(const std::string& caption) {
    caption_ = caption;
    if (!widget_ || widget_->painter().captionChanged(caption)) return;
    widget_->painter().sync();
    widget_->setWindowTitle(QString::fromStdString(caption));
}

void Form::SetFormBackColor(drawing::Color c) {
    if (c == drawing::Surface::BackColor()) return;
    SetBackColor(c);
    if (!widget_ || widget_->image()) return;
    // Scaled, the server's dots are not the window's: Qt paints it all.
    if (design_.backgroundBySystem && widget_->devicePixelRatioF() == 1.0) {
        if (widget_->painter().backgroundChanged(drawing::ToQColor(c))) return;
        widget_->painter().sync();
        QRegion controls;
        for (const Control* control : controls_)
            if (control->widget_ && control->widget_->isVisible()) controls += control->widget_->geometry();
        if (native::PaintSystemBackground(widget_, drawing::ToQColor(c), controls)) return;
    }
    widget_->update();
}

void Form::Maximize() {
    maximized_ = true;
    fillScreen();
}

void Form::MaximizeOn(const std::string& screen) {
    maximized_ = true;
    maximizedOn_ = screen;
    fillScreen();
}

std::string Form::ScreenName() const {
    if (!widget_) return {};
    const QScreen* screen = widget_->windowHandle() ? widget_->windowHandle()->screen() : widget_->screen();
    return NameOf(screen ? screen : QGuiApplication::primaryScreen());
}

void Form::fillScreen() {
    if (!widget_) return;
    QScreen* screen = maximizedOn_.empty() ? nullptr : ScreenNamed(maximizedOn_);
    if (screen) {
        widget_->setScreen(screen);
    } else {
        screen = widget_->screen() ? widget_->screen() : QGuiApplication::primaryScreen();
    }
    if (design_.border == Border::None && screen) {
        // Without a border the window simply takes the whole screen; no
        // window manager is needed for that.
        widget_->setGeometry(screen->geometry());
        // A Wayland client cannot put a window over the whole output by
        // itself: it asks the compositor for a fullscreen surface, which
        // has no decorations and is not tiled.
        if (native::OnWayland()) widget_->setWindowState(widget_->windowState() | Qt::WindowFullScreen);
        // The screen's new size (another mode, a monitor changed) is the
        // window's too.
        QObject::disconnect(device_->screenSize);
        device_->screenSize = QObject::connect(screen, &QScreen::geometryChanged, widget_, [this] { fillScreen(); });
    } else {
        widget_->setWindowState(widget_->windowState() | Qt::WindowMaximized);
    }
}

bool Form::ShowEmbedded(std::uintptr_t nativeWindow, EmbeddedFit fit) {
    Load();
    if (!widget_ || nativeWindow == 0) return false;
    // Asked of the window system first: a window of another program that
    // is not there is no place to draw.
    const QSize size = native::NativeWindowSize(nativeWindow) / widget_->devicePixelRatioF();
    if (size.isEmpty()) return false;
    QWindow* host = QWindow::fromWinId(static_cast<WId>(nativeWindow));
    if (!host) return false;
    // The host's window decides the size, not a screen the load maximized to.
    maximized_ = false;
    QObject::disconnect(device_->screenSize);
    widget_->setAttribute(Qt::WA_NativeWindow);
    widget_->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    widget_->winId();
    widget_->windowHandle()->setParent(host);
    widget_->setGeometry(QRect(QPoint(0, 0), size));
    if (fit == EmbeddedFit::AsOnItsScreen) followHost(nativeWindow);
    App::formShown(this);
    widget_->show();
    return true;
}

void Form::followHost(std::uintptr_t nativeWindow) {
    device_->host = std::make_unique<native::ForeignWindowWatch>(
        nativeWindow, [this](const QRect& onScreen) { App::Dispatch([this, onScreen] { hostChanged(onScreen); }); });
    hostChanged(native::ForeignWindowOnScreen(nativeWindow));
}

void Form::hostChanged(const QRect& onScreen) {
    if (!widget_ || onScreen.isEmpty()) return;
    const double k = widget_->devicePixelRatioF();
    const QRect window(QPointF(onScreen.topLeft() / k).toPoint(), QSizeF(onScreen.size() / k).toSize());
    // A window at least as large as its screen both ways is laid out at its
    // own size, as a maximized form is at its screen's.
    Fitting fitting;
    const QScreen* screen = ScreenUnder(window);
    const QSize whole = screen ? screen->geometry().size() : QSize();
    const double scale =
        whole.isEmpty() ? 1 : std::min(double(window.width()) / whole.width(), double(window.height()) / whole.height());
    if (scale < 1) {
        fitting.scale = scale;
        const QSize fitted(static_cast<int>(std::lround(whole.width() * fitting.scale)),
                           static_cast<int>(std::lround(whole.height() * fitting.scale)));
        fitting.originX = (window.width() - fitted.width()) / 2;
        fitting.originY = (window.height() - fitted.height()) / 2;
        fitting.widthTwips = drawing::PixelsToTwips(whole.width());
        fitting.heightTwips = drawing::PixelsToTwips(whole.height());
    }
    const bool rescaled = setFitting(fitting);
    if (widget_->size() != window.size() || !widget_->isVisible()) {
        widget_->setGeometry(QRect(QPoint(0, 0), window.size()));
    } else if (rescaled) {
        // The same size laid out anew (the window moved to a screen of
        // another size): its handler learns of it as of a resize.
        resized();
    }
}

double Form::twipsPerPixel() const { return drawing::TwipsPerPixel() / fitting_.scale; }

bool Form::setFitting(const Fitting& fitting) {
    if (fitting == fitting_) return false;
    fitting_ = fitting;
    if (!widget_) return true;
    if (widget_->image()) widget_->image()->setScale(fitting.scale);
    for (Control* c : controls_) {
        if (drawing::ImageDevice* image = c->pictureImage()) image->setScale(fitting.scale);
        c->placeWidget();
    }
    return true;
}

double Form::Left() const { return widget_ ? widget_->frameGeometry().x() * twipsPerPixel() : 0; }
double Form::Top() const { return widget_ ? widget_->frameGeometry().y() * twipsPerPixel() : 0; }
double Form::Width() const {
    if (!widget_) return design_.clientWidth;
    return fitting_.widthTwips > 0 ? fitting_.widthTwips : widget_->frameGeometry().width() * twipsPerPixel();
}
double Form::Height() const {
    if (!widget_) return design_.clientHeight;
    return fitting_.heightTwips > 0 ? fitting_.heightTwips : widget_->frameGeometry().height() * twipsPerPixel();
}

void Form::lineMoved(double oldTwips[4], const double newTwips[4]) {
    if (!widget_) return;
    // A tick's moves are found by comparing the lines at its start and end.
    if (widget_->painter().active()) return;
    widget_->painter().sync();
    widget_->update(widget_->lineArea(oldTwips));
    widget_->update(widget_->lineArea(newTwips));
}

}  // namespace pendara::toolkit
