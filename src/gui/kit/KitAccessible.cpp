#include "gui/kit/KitAccessible.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {
constexpr const char* kRoleProperty = "dovrexAccessibleRole";

class KitControlAccessible : public QAccessibleWidget {
public:
    KitControlAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (role() == QAccessible::Button || role() == QAccessible::MenuItem)
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& actionName) override {
        if (actionName != pressAction() || !widget()->isEnabled())
            return QAccessibleWidget::doAction(actionName);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QApplication::sendEvent(widget(), &press);
        QApplication::sendEvent(widget(), &release);
    }
};

QAccessibleInterface* KitFactory(const QString&, QObject* object) {
    if (object == nullptr || !object->isWidgetType())
        return nullptr;
    const QVariant role = object->property(kRoleProperty);
    if (!role.isValid())
        return nullptr;
    return new KitControlAccessible(static_cast<QWidget*>(object),
                                    static_cast<QAccessible::Role>(role.toInt()));
}
}  // namespace

void SetKitRole(QWidget* widget, QAccessible::Role role, const QString& name) {
    static const bool installed = [] {
        QAccessible::installFactory(KitFactory);
        return true;
    }();
    (void)installed;
    widget->setProperty(kRoleProperty, static_cast<int>(role));
    // Qt makes a widget's interface as soon as anything about it changes (its text, say) and
    // keeps it; one made before the role was known is dropped, so the next one takes the role.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget);
        made && made->role() != role)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    widget->setAccessibleName(name);
}
