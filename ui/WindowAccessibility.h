#pragma once

class QWidget;

namespace tavelle::ui {

// Tavelle's windows are plain widgets, which assistive technology would take for a part of a
// window ("filler"): reported as windows, a screen reader names them when they come up.
void reportAsWindow(QWidget& window);

} // namespace tavelle::ui
