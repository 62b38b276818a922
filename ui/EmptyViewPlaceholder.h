#pragma once

#include <QString>
#include <QStyle>
#include <QWidget>

class QAbstractScrollArea;

namespace tavelle {

// What an empty list shows in its place: an icon, a title and a line of advice, centred over the
// view's viewport and following its place and size. Assistive technology reads it as a named
// part of the window, and the view's description says the same while it shows.
class EmptyViewPlaceholder : public QWidget {
    Q_OBJECT

public:
    EmptyViewPlaceholder(QAbstractScrollArea& view, const char* themeIcon,
                         QStyle::StandardPixmap fallbackIcon, const QString& title,
                         const QString& advice);

    void setVisible(bool visible) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();

    QAbstractScrollArea& view_;
    QString emptyDescription_;
};

} // namespace tavelle
