#include "ui/Texts.h"

#include "app/state/AppIdentity.h"

#include <QApplication>
#include <QPalette>

// The icons built into the library; a static library registers them on request.
static void initResources() {
    static const bool done = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    (void)done;
}

namespace tavelle::ui {

QLabel* secondaryLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Disabled, QPalette::WindowText));
    label->setPalette(palette);
    return label;
}

QLabel* problemLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setVisible(false);
    return label;
}

void showProblem(QLabel* label, const QString& problem) {
    label->setText(problem);
    label->setVisible(!problem.isEmpty());
}

QIcon themeIcon(const char* themeName, QStyle::StandardPixmap fallback) {
    const QString name = QString::fromLatin1(themeName);
    if (QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    return QApplication::style()->standardIcon(fallback);
}

QIcon appIcon() {
    initResources();
    return QIcon::fromTheme(QString::fromLatin1(tavelleBundleIdentifier.data(),
                                                qsizetype(tavelleBundleIdentifier.size())),
                            QIcon(QStringLiteral(":/tavelle/tavelle.svg")));
}

} // namespace tavelle::ui
