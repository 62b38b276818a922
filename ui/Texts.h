#pragma once

#include <QColor>
#include <QIcon>
#include <QLabel>
#include <QPalette>
#include <QString>
#include <QStyle>

namespace tavelle::ui {

// A wrapped footer or hint in the secondary style: set apart from the main text, still readable
// (at least 4.5:1 against the window).
QLabel* secondaryLabel(const QString& text, QWidget* parent = nullptr);
// The WCAG contrast ratio of two colours, 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);
// The secondary text colour for that palette: readable against its window colour.
QColor secondaryTextColor(const QPalette& palette);
// A problem the user must see (a change that could not be saved): full contrast, hidden while
// its text is empty (see showProblem).
QLabel* problemLabel(QWidget* parent = nullptr);
void showProblem(QLabel* label, const QString& problem);
// A theme icon, else the style's own of that kind, so that every desktop shows one.
QIcon themeIcon(const char* themeName, QStyle::StandardPixmap fallback);
// Tavelle's own icon: the installed one, else the one built into the program.
QIcon appIcon();
// The same, dimmed: Tavelle types no quotes now.
QIcon pausedAppIcon();

} // namespace tavelle::ui
