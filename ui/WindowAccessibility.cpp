/*
 * Gives marked top-level widgets an accessible interface with the window role, through a Qt
 * factory that reads the mark from a dynamic property.
 */
#include "ui/WindowAccessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace tavelle::ui {

namespace {

constexpr const char* marker = "tavelleReportsAsWindow";

QAccessibleInterface* windowInterface(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget && widget->isWindow() && widget->property(marker).toBool())
        return new QAccessibleWidget(widget, QAccessible::Window);
    // Null leaves the object to Qt's other factories.
    return nullptr;
}

} // namespace

void reportAsWindow(QWidget& window) {
    // Runs on the first call only, so further windows install no second factory.
    static const bool installed = [] {
        QAccessible::installFactory(windowInterface);
        return true;
    }();
    (void)installed;
    window.setProperty(marker, true);
}

} // namespace tavelle::ui
