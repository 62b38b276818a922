#pragma once

#include <QIcon>
#include <QLabel>
#include <QString>
#include <QStyle>

namespace tavelle::ui {

// A wrapped footer or hint in the dimmed style of secondary text.
QLabel* secondaryLabel(const QString& text, QWidget* parent = nullptr);
// A problem the user must see (a change that could not be saved): full contrast, hidden while
// its text is empty (see showProblem).
QLabel* problemLabel(QWidget* parent = nullptr);
void showProblem(QLabel* label, const QString& problem);
// A theme icon, else the style's own of that kind, so that every desktop shows one.
QIcon themeIcon(const char* themeName, QStyle::StandardPixmap fallback);
// Tavelle's own icon: the installed one, else the one built into the program.
QIcon appIcon();

} // namespace tavelle::ui
