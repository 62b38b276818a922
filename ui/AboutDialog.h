#pragma once

#include <QDialog>

namespace tavelle {

// Tavelle's icon at 128 pixels, its name, version and what it does.
class AboutDialog : public QDialog {
    Q_OBJECT

public:
    explicit AboutDialog(QWidget* parent = nullptr);
};

} // namespace tavelle
