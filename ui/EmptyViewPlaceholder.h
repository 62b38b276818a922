#pragma once

#include <QStyle>
#include <QWidget>

class QAbstractScrollArea;

namespace tavelle {

// What an empty list shows in its place: an icon, a title and a line of advice, centred over the
// view's viewport and following its size.
class EmptyViewPlaceholder : public QWidget {
    Q_OBJECT

public:
    EmptyViewPlaceholder(QAbstractScrollArea& view, const char* themeIcon,
                         QStyle::StandardPixmap fallbackIcon, const QString& title,
                         const QString& advice);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace tavelle
