#pragma once
// An object made at its first use and never destroyed. Qt's platform plugins
// call exit() when the display goes, and an object that holds windows or
// other Qt resources, destroyed then by the exit handlers, would touch Qt's
// own globals after they are gone. A normal end closes every window first.

namespace pendara::toolkit {

template <class T>
T& Lifelong() {
    static T& object = *new T;
    return object;
}

}  // namespace pendara::toolkit
