#pragma once
// Device dots and what takes a polyline of them: the one-dot lines of long
// curves are drawn in whole dots of the device, past the paint engine.

#include <optional>

namespace pendara::drawing {

struct DeviceDot {
    int x = 0;
    int y = 0;
    friend bool operator==(DeviceDot a, DeviceDot b) { return a.x == b.x && a.y == b.y; }
    friend bool operator!=(DeviceDot a, DeviceDot b) { return !(a == b); }
};

// Takes a polyline's points in order, repeats already left out. Both ends
// are known from the start: a polyline whose last point is its first is
// closed, and how its first segment is drawn depends on its last one.
// beforeLast is the point before the last, if there are more than two.
class DotSink {
public:
    virtual ~DotSink() = default;
    virtual void Begin(DeviceDot first, DeviceDot last, std::optional<DeviceDot> beforeLast) = 0;
    virtual void LineTo(DeviceDot to) = 0;
    virtual void Finish() = 0;
};

}  // namespace pendara::drawing
