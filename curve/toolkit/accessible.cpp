/*
 * Gives Qt accessibility interfaces for widgets that carry a role property. SetAccessibleRole
 * stores the role and has Factory installed once; when Qt asks about a widget, Factory reads the
 * role and makes the matching interface, or returns null and leaves Qt to look further. A window's
 * interface lists its controls and then its drawing, which is no widget and so is registered by
 * hand.
 */
#include "curve/toolkit/accessible.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QVariant>

#include "curve/toolkit/form_widget.h"

namespace pendara::toolkit {
namespace {

constexpr char kRoleProperty[] = "pendaraAccessibleRole";

// A missing property also reads as 0, which is Window, so callers that need to tell the two apart
// test isValid first.
AccessibleRole RoleOf(const QObject* object) {
    return static_cast<AccessibleRole>(object->property(kRoleProperty).toInt());
}

bool IsDecoration(const QObject* object) {
    const QVariant role = object->property(kRoleProperty);
    return role.isValid() && static_cast<AccessibleRole>(role.toInt()) == AccessibleRole::Decoration;
}

// A window's drawing (its AutoRedraw image, where the window unit describes
// it), as a graphic: the last child of its window.
class DrawingAccessible final : public QAccessibleInterface {
public:
    explicit DrawingAccessible(FormWidget* window) : window_(window) {}
    bool isValid() const override { return window_ != nullptr; }
    // No QObject stands behind the drawing, so Qt cannot look it up by object; FormAccessible
    // finds it by its registered id.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return window_ ? window_->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(window_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (!window_) return {};
        if (t == QAccessible::Name) return window_->drawingName;
        if (t == QAccessible::Description) return window_->drawingDescription;
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        // Screen coordinates, as accessibility rectangles are; the drawing counts as covering the
        // whole window.
        return window_ ? QRect(window_->mapToGlobal(QPoint(0, 0)), window_->size()) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::Graphic; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.invisible = !window_ || !window_->isVisible();
        return s;
    }

private:
    // Becomes null when the window is destroyed. An interface may outlive its window, so the
    // methods that read it test for null first.
    QPointer<FormWidget> window_;
};

// A form's window: a frame named by its caption. Its children are its
// controls, without the rectangle shapes, and its drawing where it has one.
class FormAccessible final : public QAccessibleWidget {
public:
    explicit FormAccessible(FormWidget* w) : QAccessibleWidget(w, QAccessible::Window) {}
    ~FormAccessible() override {
        // Registering handed the drawing to Qt's cache, so it is removed there by its id. Zero
        // means none was ever asked for.
        if (drawingId_) QAccessible::deleteAccessibleInterface(drawingId_);
    }
    int childCount() const override { return static_cast<int>(controls().size()) + (hasDrawing() ? 1 : 0); }
    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> shown = controls();
        if (index >= 0 && index < shown.size()) return QAccessible::queryAccessibleInterface(shown[index]);
        // The drawing's index is the number of controls: with three, 0 to 2 are controls, 3 is the
        // drawing, and -1 or 4 gives null. childCount and indexOfChild have to keep to the same
        // order.
        return index == shown.size() && hasDrawing() ? drawing() : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        // Tested before the controls because the drawing's object() is null, which the search
        // below could not match.
        if (drawingId_ && child == QAccessible::accessibleInterface(drawingId_)) return static_cast<int>(controls().size());
        return static_cast<int>(controls().indexOf(qobject_cast<QWidget*>(child->object())));
    }

private:
    FormWidget* formWidget() const { return static_cast<FormWidget*>(widget()); }
    bool hasDrawing() const { return !formWidget()->drawingName.isEmpty(); }
    // Built anew on each call, in the order of the widget's children, so an index holds only until
    // a control is added, removed or restacked.
    QList<QWidget*> controls() const {
        QList<QWidget*> out;
        for (QObject* o : widget()->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            // A child that is a window of its own is no control of this one. Hidden controls stay
            // in the list, so showing or hiding one does not shift the others' indexes.
            if (w && !w->isWindow() && !IsDecoration(w)) out.push_back(w);
        }
        return out;
    }
    QAccessibleInterface* drawing() const {
        // Made on the first request and then kept, so that each query gets the same interface,
        // which indexOfChild's comparison relies on. The id is mutable because Qt's queries are
        // const.
        if (!drawingId_) drawingId_ = QAccessible::registerAccessibleInterface(new DrawingAccessible(formWidget()));
        return QAccessible::accessibleInterface(drawingId_);
    }
    mutable QAccessible::Id drawingId_ = 0;
};

// An option button drawn as a push button: a radio button of its
// container's group, checked while it is pressed in.
class OptionAccessible final : public QAccessibleWidget {
public:
    explicit OptionAccessible(QAbstractButton* b) : QAccessibleWidget(b, QAccessible::RadioButton) {}
    QString text(QAccessible::Text t) const override {
        // Qt would name a button in a frame after the frame's caption.
        if (t == QAccessible::Name && button()->accessibleName().isEmpty()) return button()->text();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = button()->isChecked();
        return s;
    }
    // The base class offers no press, so it is added here, in first place, and doAction must
    // handle it before passing other actions on.
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString& action) override {
        // click() acts as the user's own click does, with the button's signals, and does nothing
        // while the button is disabled.
        if (action == pressAction()) return button()->click();
        QAccessibleWidget::doAction(action);
    }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

QAccessibleInterface* Factory(const QString&, QObject* object) {
    auto* w = qobject_cast<QWidget*>(object);
    // Qt asks about objects of every kind; one without a role is not for this factory.
    if (!w || !w->property(kRoleProperty).isValid()) return nullptr;
    // The casts below are unchecked: Window may be set only on a FormWidget and RadioButton only
    // on a QAbstractButton.
    switch (RoleOf(w)) {
    case AccessibleRole::Window:
        return new FormAccessible(static_cast<FormWidget*>(w));
    case AccessibleRole::RadioButton:
        return new OptionAccessible(static_cast<QAbstractButton*>(w));
    case AccessibleRole::Graphic:
        return new QAccessibleWidget(w, QAccessible::Graphic);
    case AccessibleRole::Decoration:
        return nullptr;  // left out of its window's children
    }
    return nullptr;
}

}  // namespace

void SetAccessibleRole(QWidget* widget, AccessibleRole role) {
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
    // Qt keeps the interface it has made for an object, so the role should be set before the
    // widget is first queried. A later change still reaches IsDecoration, which reads the property
    // each time.
    widget->setProperty(kRoleProperty, static_cast<int>(role));
}

}  // namespace pendara::toolkit
