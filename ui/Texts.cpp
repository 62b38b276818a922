/*
 * Makes labels and icons in a common style. Secondary labels get a colour computed from their
 * palette and checked with contrastRatio(), while problem labels start hidden and are switched by
 * showProblem(). Icons are looked for in the desktop theme first, then in the style or the
 * built-in resources.
 */
#include "ui/Texts.h"

#include "app/state/AppIdentity.h"

#include <QApplication>
#include <QPalette>
#include <algorithm>
#include <cmath>

// The icons built into the library; a static library registers them on request.
static void initResources() {
    // The static local makes the registration run once, however often an icon is asked for.
    // Q_INIT_RESOURCE cannot be used inside a namespace, so this function stands outside.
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
    // Given without a colour group, the colour applies to active, inactive and disabled alike.
    palette.setColor(QPalette::WindowText, secondaryTextColor(palette));
    label->setPalette(palette);
    return label;
}

// Channels are made linear before they are weighted, and max and min make the order of the
// arguments irrelevant. Black and white give 1.05 / 0.05 = 21, equal colours 1.
double contrastRatio(const QColor& a, const QColor& b) {
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor secondaryTextColor(const QPalette& palette) {
    // Between the text and the window colour, as far towards the window as stays readable.
    const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    // Stays the plain text colour if even the first step is too faint. Steps of 5% go halfway at
    // most: black on white still passes at 45% with about 4.8 and stops at 50% with about 4.0.
    QColor best = text;
    for (int step = 1; step <= 10; ++step) {
        const double t = step * 0.05;
        const QColor mixed =
            QColor::fromRgbF(float(text.redF() + (window.redF() - text.redF()) * t),
                             float(text.greenF() + (window.greenF() - text.greenF()) * t),
                             float(text.blueF() + (window.blueF() - text.blueF()) * t));
        if (contrastRatio(mixed, window) < 4.5)
            break;
        best = mixed;
    }
    return best;
}

QLabel* problemLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    // Shows the message literally, so angle brackets in it are not taken as markup.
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
    // Must come before the fallback below, which is read from these resources.
    initResources();
    return QIcon::fromTheme(
        QString::fromLatin1(tavelleDesktopID.data(), qsizetype(tavelleDesktopID.size())),
        QIcon(QStringLiteral(":/tavelle/tavelle.svg")));
}

QIcon pausedAppIcon() {
    // The disabled look is stored as the normal state of a new icon, so it shows without anyone
    // asking for the disabled mode.
    const QIcon icon = appIcon();
    QIcon paused;
    for (int size : {16, 22, 24, 32, 48, 64})
        paused.addPixmap(icon.pixmap(size, QIcon::Disabled));
    return paused;
}

} // namespace tavelle::ui
