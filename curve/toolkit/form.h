#pragma once
// A window: its design settings, its lifecycle (load, show, close) and its
// events. A window unit derives from Form, holds its controls as members and
// overrides the handlers it needs. A form is also a drawing surface (its
// client area), used where the design turns AutoRedraw on.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "curve/drawing/color.h"
#include "curve/drawing/surface.h"

class QWidget;
class QImage;
class QRect;
class QColor;

namespace pendara::toolkit {

class Control;
class CommandButton;
class LineControl;
class Timer;
class FormWidget;

enum class Border { FixedSingle, FixedDialog, None };
enum class StartPosition { Manual, CenterOwner, SystemDefault };
// How a form shown inside another program's window takes its size.
enum class EmbeddedFit {
    // Laid out at the window's size in pixels.
    Pixels,
    // In a window smaller than the screen it lies on (either way): laid
    // out as on the whole of that screen (Width and Height are the
    // screen's), shown scaled down by the smaller of the two ratios of the
    // window's sides to the screen's and centred, its background all round.
    // In a larger one: laid out at the window's size, unscaled, as a form
    // maximized on the screen is at the screen's. The form follows the
    // window's size and place as they change. For a form whose controls
    // draw (its own AutoRedraw image is not laid out so).
    AsOnItsScreen,
};

struct FormDesign {
    std::string caption;
    Border border = Border::FixedSingle;
    bool showInTaskbar = true;
    StartPosition startPosition = StartPosition::SystemDefault;
    int left = 0, top = 0;  // twips: the client area's top-left corner on the screen
    int clientWidth = 4800, clientHeight = 3600;  // twips
    drawing::Color backColor = 0x8000000Fu;  // the system's button face
    std::optional<drawing::Color> foreColor;
    drawing::Font font{};  // empty name: the program's default font
    bool icon = true;
    bool autoRedraw = false;
    // The window system paints the background around the controls (where
    // it can, on X11): a change of BackColor then sends no image. For a
    // window that changes colour on every tick.
    bool backgroundBySystem = false;
    // The form shown last owns the window when it loads (keeps it above
    // itself and takes it along when it closes); false: it has no owner.
    bool owned = true;
};

class Form : public drawing::Surface {
public:
    explicit Form(FormDesign design);
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    // Creates the window and its controls with their design values and runs
    // Form_Load. A form that is loaded already stays as it is.
    void Load();
    void Show();       // modeless
    void ShowModal();  // returns when the form has closed
    // Unloads the windows it owns first (they go with it), then runs
    // Form_Unload and destroys the window and its controls.
    void Unload();
    bool IsLoaded() const { return widget_ != nullptr; }
    bool IsVisible() const;

    std::string Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    drawing::Color FormBackColor() const { return drawing::Surface::BackColor(); }
    void SetFormBackColor(drawing::Color c);
    // A borderless form takes the whole of its screen, and keeps it when
    // the screen changes size or the form is moved to another screen.
    void Maximize();
    // The same on the named screen (one of ScreenNames()); a name that no
    // screen has: the form's own screen.
    void MaximizeOn(const std::string& screen);
    // The screen the form's window is on (a name of ScreenNames()); empty
    // while it is not loaded.
    std::string ScreenName() const;
    // Shows the form inside a window of another program (a screen-saver
    // host's window, or the root window), covering it. False when there is
    // no such window on this display.
    bool ShowEmbedded(std::uintptr_t nativeWindow, EmbeddedFit fit = EmbeddedFit::Pixels);
    // The root window of the screen the program's windows open on, for a host
    // that asks for it; 0 where the window system has none (offscreen).
    static std::uintptr_t RootWindow();

    // Outer position and size on the screen, in twips.
    double Left() const;
    double Top() const;
    double Width() const;
    double Height() const;

    // Presses of Enter and Esc, and the first control of the tab order.
    void SetDefaultButton(CommandButton* b) { defaultButton_ = b; }
    void SetCancelButton(CommandButton* b) { cancelButton_ = b; }
    void SetTabOrder(std::vector<Control*> order) { tabOrder_ = std::move(order); }

    // How a screen reader names and describes the window's drawing (its
    // AutoRedraw image), in English, shown in the user's language where
    // the program has a translation; without it the drawing is not told.
    void DescribeDrawing(const std::string& englishName, const std::string& englishDescription);

    const FormDesign& Design() const { return design_; }
    QWidget* Widget() const;
    // The backing image of the client area (AutoRedraw), for tests and screenshots.
    QImage Image() const;
    // Tests: deliver a key that produces the character ch, or a mouse press.
    void SendKeyPress(int ch);
    void SendMouseDown(int button);
    // Tests: Enter and Esc as the window takes them.
    void PressEnter();
    void PressEsc();

protected:
    virtual void Form_Load() {}
    virtual void Form_Resize() {}
    virtual void Form_Unload() {}
    virtual void Form_KeyPress(int ch) { (void)ch; }
    virtual void Form_MouseDown(int button) { (void)button; }

private:
    friend class App;
    friend class Control;
    friend class LineControl;
    friend class Timer;
    friend class OptionButton;
    friend class FormWidget;
    void addControl(Control* c) { controls_.push_back(c); }
    void addLine(LineControl* l) { lines_.push_back(l); }
    void addTimer(Timer* t) { timers_.push_back(t); }
    void lineMoved(double oldTwips[4], const double newTwips[4]);
    // Where the form's layout lies in its window: from its top-left corner
    // at the screen's resolution, or fitted into a host's window.
    struct Fitting {
        double scale = 1;  // the window's pixels per pixel of the layout
        int originX = 0, originY = 0;  // the layout's top-left corner in the window
        double widthTwips = 0, heightTwips = 0;  // 0: the window's size
        bool operator==(const Fitting&) const = default;
    };
    // Twips per pixel of the window: the screen's, or more where the
    // layout is scaled down.
    double twipsPerPixel() const;
    // True when it changed.
    bool setFitting(const Fitting& fitting);
    void fillScreen();
    void followHost(std::uintptr_t nativeWindow);
    void hostChanged(const QRect& onScreen);
    void destroyWindow();
    void windowDeleted();
    void releaseWindow();
    void windowClosed();
    void place();
    void resized();
    void closeBox();
    void keyPressed(int ch);
    void mousePressed(int button);
    void enterPressed();
    // The background as the window shows it: in the desktop's palette where
    // the window follows it (palette.h).
    QColor shownBackColor() const;

    FormDesign design_;
    std::string caption_;
    std::vector<Control*> controls_;
    std::vector<Control*> tabOrder_;
    std::vector<LineControl*> lines_;
    std::vector<Timer*> timers_;
    CommandButton* defaultButton_ = nullptr;
    CommandButton* cancelButton_ = nullptr;
    FormWidget* widget_ = nullptr;
    struct Device;
    std::unique_ptr<Device> device_;
    bool maximized_ = false;
    std::string maximizedOn_;  // the screen asked for; empty: the form's own
    Fitting fitting_;
    std::string drawingName_, drawingDescription_;
};

}  // namespace pendara::toolkit
