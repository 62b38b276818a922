#pragma once

#include "app/models/WelcomeModel.h"
#include "ui/UiActions.h"

#include <QStyle>
#include <QWidget>

class QGridLayout;
class QLabel;
class QPushButton;

namespace tavelle {

// Greets a user without access, leads through switching it on and turns into "You're All Set"
// by itself.
class WelcomeWindow : public QWidget {
    Q_OBJECT

public:
    WelcomeWindow(WelcomeModel& model, UiActions actions, QWidget* parent = nullptr);

    QPushButton* primaryButton() const { return primary_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showState();
    void addAccessibilityOffer(int row);
    void addFeature(int row, const QIcon& icon, const QString& title, const QString& description,
                    QWidget* extra = nullptr);

    WelcomeModel& model_;
    UiActions actions_;
    QLabel* symbol_;
    QLabel* title_;
    QWidget* features_;
    QGridLayout* grid_;
    QPushButton* primary_;
    QLabel* hint_;
};

} // namespace tavelle
