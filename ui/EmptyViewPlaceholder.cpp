/*
 * Lays an icon and two texts over a scroll area without being part of it. The widget is a sibling
 * of the view and has to place itself, so an event filter on the view and its viewport calls
 * follow() when either moves, resizes or shows. setVisible() switches it and keeps the view's
 * accessible description in step.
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
    // Beside the view, not in its viewport: a table reports only its cells to assistive
    // technology, so texts inside it would stay unread.
    : QWidget(view.parentWidget()), view_(view) {
    // Clicks reach the view beneath as if the placeholder were not there.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QVBoxLayout(this);
    auto* symbol = new QLabel(this);
    symbol->setPixmap(ui::themeIcon(themeIcon, fallbackIcon).pixmap(48));
    symbol->setAlignment(Qt::AlignCenter);
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("placeholderTitle"));
    QFont big = heading->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    heading->setFont(big);
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    auto* description = ui::secondaryLabel(advice, this);
    description->setObjectName(QStringLiteral("placeholderAdvice"));
    description->setAlignment(Qt::AlignCenter);
    layout->addStretch();
    layout->addWidget(symbol);
    layout->addWidget(heading);
    layout->addWidget(description);
    layout->addStretch();
    setAccessibleName(title);
    setAccessibleDescription(advice);
    // Who reaches the table by keyboard hears why it is empty.
    emptyDescription_ = title + QStringLiteral(". ") + advice;
    // The viewport can change alone, for example when a scroll bar appears, so watching just the
    // view would miss that.
    view.installEventFilter(this);
    view.viewport()->installEventFilter(this);
    follow();
}

// Overwrites the view's accessible description on each call and clears it on hiding, so one set
// elsewhere does not survive. On showing it also raises itself, as the sibling view could
// otherwise cover it.
void EmptyViewPlaceholder::setVisible(bool visible) {
    QWidget::setVisible(visible);
    view_.setAccessibleDescription(visible ? emptyDescription_ : QString());
    if (visible) {
        follow();
        raise();
    }
}

void EmptyViewPlaceholder::follow() {
    QWidget* viewport = view_.viewport();
    if (!parentWidget())
        return;
    // Mapping from the viewport counts the frame and headers too: a view at (10, 40) whose
    // viewport starts at (1, 25) inside it gives (11, 65).
    setGeometry(QRect(viewport->mapTo(parentWidget(), QPoint(0, 0)), viewport->size()));
}

bool EmptyViewPlaceholder::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::LayoutRequest:
        follow();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tavelle
