#pragma once
// The drawing operations that windows, picture areas and the printer share.
// Coordinates are 32-bit floats in the surface's user units (twips until
// Scale sets others); colours are RGB values.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "curve/drawing/color.h"
#include "curve/drawing/device_dot.h"

namespace pendara::drawing {

class SurfaceDevice;

// User units to device dots, as LineTo places its points; a copy may be used
// from any thread.
struct DotMap {
    bool userScale = false;
    double left = 0, top = 0, width = 1, height = 1;  // the Scale
    double widthTwips = 1, heightTwips = 1, dotsPerTwip = 1;
    DeviceDot operator()(float x, float y) const;
    // The device position before rounding to a dot.
    double X(double x) const { return (userScale ? (x - left) * widthTwips / width : x) * dotsPerTwip; }
    double Y(double y) const { return (userScale ? (y - top) * heightTwips / height : y) * dotsPerTwip; }
    // Dots per user unit along each axis.
    double ScaleX() const { return userScale ? widthTwips / width * dotsPerTwip : dotsPerTwip; }
    double ScaleY() const { return userScale ? heightTwips / height * dotsPerTwip : dotsPerTwip; }
};

// A polyline of many points handed over in device dots, chunk by chunk, one
// dot per point (repeats allowed: they add nothing). Its end, and the last
// dot before the end that differs from it, are known before it is drawn.
struct DotPolyline {
    DeviceDot last;
    std::optional<DeviceDot> beforeLast;
    DeviceDot low, high;  // every dot lies in this box
    // Fills the next chunk; false once there is none.
    std::function<bool(std::vector<DeviceDot>&)> next;
};

struct Font {
    std::string name;
    double size = 9;  // points
    bool bold = false;
    bool italic = false;
};

class Surface {
public:
    Surface();
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // The toolkit attaches the device when the window exists; drawing without
    // one only moves the current point.
    void AttachDevice(SurfaceDevice* device);
    SurfaceDevice* Device() const { return device_; }
    bool HasDevice() const { return device_ != nullptr; }

    // Scale (x1, y1)-(x2, y2): left, top, right, bottom edges in user units.
    void Scale(float x1, float y1, float x2, float y2);
    void ScaleTwips();  // back to twips from the top-left corner
    void Cls();
    // Line (x1, y1)-(x2, y2); the current point moves to (x2, y2).
    void Line(float x1, float y1, float x2, float y2, std::optional<Color> color = {});
    // Line -(x2, y2): from the current point.
    void LineTo(float x2, float y2, std::optional<Color> color = {});
    // Line (x1, y1)-(x2, y2), , B: the outline of the rectangle.
    void Box(float x1, float y1, float x2, float y2, std::optional<Color> color = {});
    void PSet(float x, float y, std::optional<Color> color = {});
    // A circle of radius r (measured along x), never stretched by unequal units.
    void Circle(float x, float y, float r, std::optional<Color> color = {});
    void Print(const std::string& text);
    float TextHeight(const std::string& text) const;

    float CurrentX() const { return currentX_; }
    float CurrentY() const { return currentY_; }
    void SetCurrentX(float x) { currentX_ = x; }
    void SetCurrentY(float y) { currentY_ = y; }

    Color ForeColor() const { return foreColor_; }
    void SetForeColor(Color c) { foreColor_ = c; }
    Color BackColor() const { return backColor_; }
    void SetBackColor(Color c) { backColor_ = c; }
    const Font& GetFont() const { return font_; }
    void SetFont(const Font& f) { font_ = f; }
    std::string FontName() const { return font_.name; }
    void SetFontName(const std::string& name) { font_.name = name; }

    // User units <-> twips from the drawing area's top-left corner.
    double UserToTwipsX(double x) const;
    double UserToTwipsY(double y) const;
    double TwipsToUserX(double t) const;
    double TwipsToUserY(double t) const;

    // The mapping LineTo uses from user units to device dots (none without
    // a device).
    std::optional<DotMap> Dots() const;
    // Draws the polyline from the current point through the dots, as a batch
    // of LineTo calls to the same points would draw it, and makes (endX,
    // endY) the current point. Returns false, having drawn nothing, where the
    // device cannot take it this way; the caller then draws point by point.
    bool PolylineDots(DotPolyline& line, Color color, float endX, float endY);

    // While a batch is open the surface keeps one painter and joins runs of
    // LineTo calls into polylines, dropping points that land on the device
    // dot of the point before: a long curve then costs one call per dot.
    class Batch {
    public:
        explicit Batch(Surface& s);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        Surface& surface_;
    };

private:
    struct Painting;
    Painting& painting();
    bool LineIntoImage(float x1, float y1, float x2, float y2, Color color);
    void flushPolyline();
    void endPainting();

    SurfaceDevice* device_ = nullptr;
    float scaleLeft_ = 0, scaleTop_ = 0, scaleWidth_ = 0, scaleHeight_ = 0;
    bool userScale_ = false;
    float currentX_ = 0, currentY_ = 0;
    Color foreColor_ = kSystemWindowText;
    Color backColor_ = kSystemWindow;
    Font font_;
    int batchDepth_ = 0;
    std::unique_ptr<Painting> painting_;
};

}  // namespace pendara::drawing
