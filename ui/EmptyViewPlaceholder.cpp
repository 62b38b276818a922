/*
 * Lays an icon, a heading and advice over a scroll view's viewport. The constructor sets the first
 * size, and an event filter on the viewport keeps it matching from then on.
 */
#include "ui/EmptyViewPlaceholder.h"

#include "ui/Texts.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace tavelle {

EmptyViewPlaceholder::EmptyViewPlaceholder(QAbstractScrollArea& view, const char* themeIcon,
                                           QStyle::StandardPixmap fallbackIcon,
                                           const QString& title, const QString& advice)
    : QWidget(view.viewport()) {
    auto* layout = new QVBoxLayout(this);
    auto* symbol = new QLabel(this);
    symbol->setPixmap(ui::themeIcon(themeIcon, fallbackIcon).pixmap(48));
    symbol->setAlignment(Qt::AlignCenter);
    auto* heading = new QLabel(title, this);
    QFont big = heading->font();
    // Scales the label's own font, so a 10 point font gives a 14 point heading.
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    heading->setFont(big);
    heading->setAlignment(Qt::AlignCenter);
    auto* description = ui::secondaryLabel(advice, this);
    description->setAlignment(Qt::AlignCenter);
    layout->addStretch();
    layout->addWidget(symbol);
    layout->addWidget(heading);
    layout->addWidget(description);
    layout->addStretch();
    setGeometry(view.viewport()->rect());
    // The viewport has no layout that would resize this child, so its events are watched instead.
    view.viewport()->installEventFilter(this);
}

bool EmptyViewPlaceholder::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
        setGeometry(static_cast<QWidget*>(watched)->rect());
    // The event is passed on, so the viewport still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

} // namespace tavelle
