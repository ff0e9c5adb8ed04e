#pragma once
// The controls a window holds. Each keeps its design values and its current
// state, so that its properties can be read and written whether or not its
// window is on the screen; loading the window creates the on-screen control
// from the design values again. Events go through App::Dispatch.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "curve/drawing/color.h"
#include "curve/drawing/surface.h"

class QWidget;
class QImage;
class QRect;

namespace pendara::drawing {
class ImageDevice;
}

namespace pendara::toolkit {

class Form;
class Label;

struct Geometry {
    int left = 0, top = 0, width = 0, height = 0;  // twips in the container
};

class Control {
public:
    // container: the frame the control lies in, or none for the window.
    Control(Form& form, Geometry geometry, Control* container = nullptr);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    Form& Parent() const { return form_; }
    Control* Container() const { return container_; }
    QWidget* Widget() const { return widget_; }

    double Left() const { return geometry_.left; }
    double Top() const { return geometry_.top; }
    double Width() const { return geometry_.width; }
    double Height() const { return geometry_.height; }
    void Move(double left, double top);
    void SetLeft(double left) { Move(left, geometry_.top); }
    void SetTop(double top) { Move(geometry_.left, top); }
    void SetWidth(double width);
    bool Visible() const { return visible_; }
    void SetVisible(bool v);
    bool HasFocus() const;
    void SetFocus();

    // What a screen reader and the hints say of the control. The texts
    // given are English; each shows in the user's language where the
    // program has a translation of it.
    // The hint shown as the control's tooltip; also its description.
    void SetToolTip(const std::string& english);
    // A name for a control that shows none of its own (a picture); a
    // control with a caption is named by it.
    void SetAccessibleName(const std::string& english);
    // A description for a control without a hint (a picture no tooltip
    // would help on).
    void SetDescription(const std::string& english);
    // An entry box or a list named by the label beside it: the label's
    // caption without the blanks and the colon that lay it out.
    void SetLabel(const Label& label);

protected:
    friend class Form;
    // Builds the on-screen control from the design values; state is reset.
    virtual QWidget* create(QWidget* parent) = 0;
    virtual void reset() {}
    virtual bool takesFocus() const { return false; }
    // A picture's image: a picture's moves and drawing may go straight to the screen.
    virtual drawing::ImageDevice* pictureImage() const { return nullptr; }
    void placeWidget();
    // Where the control lies, in the pixels of its container's widget (the
    // form's window where the form's layout lies in it).
    QRect pixelRect() const;
    void created(QWidget* w);
    // Gives the on-screen control its hint and name, once every control
    // of the window is there.
    void describe();
    void destroyed();

    Form& form_;
    Control* container_;
    Geometry design_;
    Geometry geometry_;
    bool designVisible_ = true;
    bool visible_ = true;
    QWidget* widget_ = nullptr;
    std::string toolTip_, accessibleName_, description_;
    const Label* label_ = nullptr;
};

class CommandButton : public Control {
public:
    CommandButton(Form& form, std::string caption, Geometry g, Control* container = nullptr,
                  drawing::Font font = {});
    std::function<void()> Click;
    std::string Caption() const { return caption_; }
    void SetCaption(const std::string& c);
    // A press by the user (mouse, Enter or Space).
    void Press();

protected:
    QWidget* create(QWidget* parent) override;
    void reset() override { caption_ = designCaption_; }
    bool takesFocus() const override { return true; }

private:
    std::string designCaption_, caption_;
    drawing::Font font_;
};

class TextBox : public Control {
public:
    TextBox(Form& form, std::string text, Geometry g, Control* container = nullptr);
    std::function<void()> GotFocus;
    std::string Text() const { return text_; }
    void SetText(const std::string& t);
    // Tests: what typing leaves in the box.
    void Type(const std::string& t);
    // Selects the whole text (SelStart 0, SelLength its length), so that
    // typing replaces it; SelText is what is selected now.
    void SelectAll();
    std::string SelText() const;

protected:
    QWidget* create(QWidget* parent) override;
    void reset() override { text_ = designText_; }
    bool takesFocus() const override { return true; }

private:
    friend class TextBoxWidget;
    std::string designText_, text_;
};

class Label : public Control {
public:
    Label(Form& form, std::string caption, Geometry g, Control* container = nullptr,
          drawing::Font font = {}, std::optional<drawing::Color> foreColor = {}, bool visible = true);
    std::string Caption() const { return caption_; }
    void SetCaption(const std::string& c);
    // The caption as the label shows it: LF CR and CR LF are one line break.
    static std::string DisplayText(const std::string& caption);
    // The caption as it names the control beside it: "プリンタの画質 ："
    // names "プリンタの画質".
    static std::string NameText(const std::string& caption);

protected:
    QWidget* create(QWidget* parent) override;
    void reset() override { caption_ = designCaption_; }

private:
    std::string designCaption_, caption_;
    drawing::Font font_;
    std::optional<drawing::Color> foreColor_;
};

class Frame : public Control {
public:
    Frame(Form& form, std::string caption, Geometry g);
    std::string Caption() const { return caption_; }

protected:
    QWidget* create(QWidget* parent) override;

private:
    std::string caption_;
};

// A drop-down list that takes no typed text.
class ComboBox : public Control {
public:
    ComboBox(Form& form, Geometry g, Control* container = nullptr);
    std::function<void()> Click;
    void AddItem(const std::string& item);
    int ListCount() const { return static_cast<int>(items_.size()); }
    std::string List(int i) const;
    int ListIndex() const { return listIndex_; }
    // Selecting an entry by code raises Click, as a pick by the user does.
    void SetListIndex(int i);
    std::string Text() const;
    // Selects the entry with this label; a text that is no entry selects nothing.
    void SetText(const std::string& t);
    // A pick by the user.
    void Pick(int i);

protected:
    QWidget* create(QWidget* parent) override;
    void reset() override {
        items_.clear();
        listIndex_ = -1;
    }
    bool takesFocus() const override { return true; }

private:
    void showSelection();
    std::vector<std::string> items_;
    int listIndex_ = -1;
};

// An option button drawn as a push button; one is pressed in per container.
class OptionButton : public Control {
public:
    OptionButton(Form& form, std::string caption, Geometry g, Control* container = nullptr,
                 bool value = false);
    std::function<void()> Click;
    std::string Caption() const { return caption_; }
    bool Value() const { return value_; }
    // Setting it true by code raises Click, as a press does.
    void SetValue(bool v);
    void Press();

protected:
    QWidget* create(QWidget* parent) override;
    void reset() override { value_ = designValue_; }
    bool takesFocus() const override { return true; }

private:
    void setPressed(bool v);
    std::string caption_;
    bool designValue_, value_;
};

struct PictureDesign {
    drawing::Color backColor = drawing::kSystemWindow;
    drawing::Color foreColor = drawing::kSystemWindowText;
    drawing::Font font{};
    bool enabled = true;
    bool autoRedraw = true;
    bool showsIcon = false;  // the program's icon, at its own size
};

// A picture area: a drawing surface with a persistent image.
class PictureBox : public Control, public drawing::Surface {
public:
    PictureBox(Form& form, Geometry g, PictureDesign design = {});
    // The drawn picture, for tests and screenshots.
    QImage Image() const;

protected:
    QWidget* create(QWidget* parent) override;
    void reset() override;
    drawing::ImageDevice* pictureImage() const override;

private:
    struct Device;
    PictureDesign pictureDesign_;
    std::shared_ptr<Device> device_;
};

// A rectangle shape, filled or outline.
class Shape : public Control {
public:
    Shape(Form& form, Geometry g, bool filled, drawing::Color color = 0);
    bool Filled() const { return filled_; }

protected:
    QWidget* create(QWidget* parent) override;

private:
    bool filled_;
    drawing::Color color_;
};

// A line control on the window's surface, above the drawing. Its end points
// are read and written in the surface's user units; an end point never
// written keeps its design position in twips whatever scale is set later.
class LineControl {
public:
    LineControl(Form& form, double x1, double y1, double x2, double y2, drawing::Color borderColor);
    float X1() const;
    float Y1() const;
    float X2() const;
    float Y2() const;
    void SetX1(float v);
    void SetY1(float v);
    void SetX2(float v);
    void SetY2(float v);
    drawing::Color BorderColor() const { return color_; }
    // End points in twips from the client area's top-left corner.
    double X1Twips() const { return end_[0]; }
    double Y1Twips() const { return end_[1]; }
    double X2Twips() const { return end_[2]; }
    double Y2Twips() const { return end_[3]; }
    void Reset();

private:
    void set(int i, double twips);
    Form& form_;
    double design_[4];
    double end_[4];
    drawing::Color color_;
};

class Timer {
public:
    Timer(Form& form, int intervalMs, bool enabled = true);
    ~Timer();
    std::function<void()> Tick;
    int Interval() const { return interval_; }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on);
    // Tests: one tick now, as the timer would deliver it (none while disabled).
    void Fire();
    void Reset();
    void Start(QWidget* owner);
    void Stop();

private:
    struct Impl;
    Form& form_;
    int interval_;
    bool designEnabled_, enabled_;
    std::unique_ptr<Impl> impl_;
};

// Like controls under one name: one handler per event serves every element
// and receives its index.
template <class C>
class ControlArray {
public:
    explicit ControlArray(int firstIndex) : first_(firstIndex) {}
    template <class... Args>
    C& Add(Args&&... args) {
        return items_.emplace_back(std::forward<Args>(args)...);
    }
    C& operator()(int index) { return items_.at(static_cast<std::size_t>(index - first_)); }
    const C& operator()(int index) const { return items_.at(static_cast<std::size_t>(index - first_)); }
    int LBound() const { return first_; }
    int UBound() const { return first_ + static_cast<int>(items_.size()) - 1; }
    template <class F>
    void ForEach(F&& f) {
        for (int i = LBound(); i <= UBound(); ++i) f(i, (*this)(i));
    }

private:
    int first_;
    std::deque<C> items_;  // elements never move
};

}  // namespace pendara::toolkit
