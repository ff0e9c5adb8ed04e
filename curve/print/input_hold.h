#pragma once
// Input the windows must not act on while a print is being made or sent.

#include <QObject>

namespace pendara::print {

// Keeps input from the windows while it lives: clicks and keys go nowhere,
// as under a modal window, while painting, timers and close boxes go on.
// A window that owns another (a dialog being opened over it) keeps its
// close box too.
class InputHold final : public QObject {
public:
    InputHold();
    ~InputHold() override;

    // How many events it has kept from the windows.
    int Held() const { return held_; }

protected:
    bool eventFilter(QObject* target, QEvent* event) override;

private:
    static bool Holds(QObject* target, QEvent* event);
    int held_ = 0;
};

// At the end of a print: the clicks and keys that came while it was made or
// sent are dropped, and so are the repeats of a key held down through it,
// until a key is pressed anew. A new press prints again.
void DropInputSoFar();

}  // namespace pendara::print
