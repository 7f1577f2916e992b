/*
 * Tags widgets with dynamic properties for role, kind and progress value. It installs, once, a
 * factory that Qt asks for each widget's accessible interface. The factory reads the tags and
 * builds one of five interface classes, or returns nothing for untagged widgets. Mark writes the
 * tags and drops any interface Qt has already cached, so that the next query comes back through
 * the factory. SetKitProgressValue stores the percent in a property that the progress interface
 * reads, and it announces the change.
 */
#include "gui/kit/KitAccessible.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QWidget>

namespace {
// The setters write these property names on the widget, and the factory reads them back.
constexpr const char* kRoleProperty = "dovrexAccessibleRole";
constexpr const char* kKindProperty = "dovrexAccessibleKind";
constexpr const char* kValueProperty = "dovrexAccessibleValue";

// What the factory makes for a widget beside its role.
enum class Kind { Control = 0, Decoration, Holder, Progress, StatusLine };

Kind KindOf(const QObject* object) {
    return static_cast<Kind>(object->property(kKindProperty).toInt());
}

class KitControlAccessible : public QAccessibleWidget {
public:
    KitControlAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        // Press goes first in the list, so it is the default action for buttons and menu items
        // only.
        if (role() == QAccessible::Button || role() == QAccessible::MenuItem)
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& actionName) override {
        // Any other action, or a press on a disabled widget, goes to the base handling.
        if (actionName != pressAction() || !widget()->isEnabled())
            return QAccessibleWidget::doAction(actionName);
        // A Space press and release are sent directly to the widget, one after the other.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QApplication::sendEvent(widget(), &press);
        QApplication::sendEvent(widget(), &release);
    }
};

class KitDecorationAccessible : public QAccessibleWidget {
public:
    explicit KitDecorationAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Graphic) {}
    // Marking the state invisible, together with an empty text, keeps assistive tools from
    // presenting it.
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        return state;
    }
    QString text(QAccessible::Text) const override { return {}; }
};

class KitHolderAccessible : public QAccessibleWidget {
public:
    KitHolderAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    // Children are collected again on every call, so the count, child and indexOfChild all follow
    // the current set of direct children.
    int childCount() const override { return static_cast<int>(Children().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> children = Children();
        if (index < 0 || index >= children.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(children.at(index));
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child == nullptr || !child->object() || !child->object()->isWidgetType())
            return -1;
        // Gives -1 when the widget is not among the shown children.
        return static_cast<int>(Children().indexOf(static_cast<QWidget*>(child->object())));
    }

private:
    QList<QWidget*> Children() const {
        QList<QWidget*> shown;
        for (QWidget* child : widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!child->isWindow() && KindOf(child) != Kind::Decoration)
                shown.append(child);
        return shown;
    }
};

class KitProgressAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit KitProgressAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::ProgressBar) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return QString::number(currentValue().toInt()) + '%';
        return QAccessibleWidget::text(t);
    }
    // Reads 0 while SetKitProgressValue has never been called.
    QVariant currentValue() const override { return widget()->property(kValueProperty).toInt(); }
    void setCurrentValue(const QVariant&) override {}  // it shows work done, nobody sets it
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }
};

class KitStatusLineAccessible : public QAccessibleWidget {
public:
    explicit KitStatusLineAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::StatusBar) {}
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        const QString shown = static_cast<QLabel*>(widget())->text();
        // The name follows the label's current text, so each new text is what assistive tools
        // read.
        return shown.isEmpty() ? QStringLiteral("Status") : shown;
    }
};

// The class name is ignored. Returning nullptr leaves the object to Qt's other factories.
QAccessibleInterface* KitFactory(const QString&, QObject* object) {
    if (object == nullptr || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    const QVariant role = object->property(kRoleProperty);
    // Decoration, Progress and StatusLine use fixed roles; only Holder and Control read the role
    // property.
    switch (KindOf(object)) {
        case Kind::Decoration:
            return new KitDecorationAccessible(widget);
        case Kind::Holder:
            return new KitHolderAccessible(widget, static_cast<QAccessible::Role>(role.toInt()));
        case Kind::Progress:
            return new KitProgressAccessible(widget);
        case Kind::StatusLine:
            if (auto* label = qobject_cast<QLabel*>(widget))
                return new KitStatusLineAccessible(label);
            return nullptr;
        case Kind::Control:
            break;
    }
    // A widget that was never marked has no role property, so it is left to Qt.
    if (!role.isValid())
        return nullptr;
    return new KitControlAccessible(widget, static_cast<QAccessible::Role>(role.toInt()));
}

void Mark(QWidget* widget, Kind kind, QAccessible::Role role) {
    // A function-local static runs its initializer once, so the factory is installed on the first
    // Mark only.
    static const bool installed = [] {
        QAccessible::installFactory(KitFactory);
        return true;
    }();
    (void)installed;
    widget->setProperty(kRoleProperty, static_cast<int>(role));
    widget->setProperty(kKindProperty, static_cast<int>(kind));
    // Qt makes a widget's interface as soon as anything about it changes (its text, say) and
    // keeps it; one made before the role was known is dropped, so the next one takes the role.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget);
        made &&
        (made->role() != role || dynamic_cast<QAccessibleWidget*>(made) == nullptr || kind != Kind::Control))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}
}  // namespace

void SetKitRole(QWidget* widget, QAccessible::Role role, const QString& name) {
    Mark(widget, Kind::Control, role);
    widget->setAccessibleName(name);
}

void SetKitDecoration(QWidget* widget) {
    Mark(widget, Kind::Decoration, QAccessible::Graphic);
}

void SetKitHolder(QWidget* widget, QAccessible::Role role, const QString& name) {
    Mark(widget, Kind::Holder, role);
    widget->setAccessibleName(name);
}

void SetKitProgress(QWidget* widget, const QString& name) {
    Mark(widget, Kind::Progress, QAccessible::ProgressBar);
    widget->setAccessibleName(name);
}

void SetKitProgressValue(QWidget* widget, int percent) {
    // isValid matters on the first call: an unset property also reads as 0, so
    // SetKitProgressValue(w, 0) would otherwise send nothing.
    if (widget->property(kValueProperty).toInt() == percent && widget->property(kValueProperty).isValid())
        return;
    widget->setProperty(kValueProperty, percent);
    QAccessibleValueChangeEvent changed(widget, percent);
    // The value change is sent only after the property holds the new percent, so currentValue
    // already gives it.
    QAccessible::updateAccessibility(&changed);
}

void SetKitStatusLine(QLabel* label) {
    // QLabel sends each new text as a change of name while it has no name of its own.
    label->setAccessibleName(QString());
    Mark(label, Kind::StatusLine, QAccessible::StatusBar);
}
