/*
 * Shows whether accessibility access is on and offers a button that opens its settings. The model
 * is told to watch from showEvent() until hideEvent(), and a change arrives through
 * hasAccessibilityChanged, which leads to showStatus(). The button itself leaves the status alone;
 * what is shown comes from the model.
 */
#include "ui/PermissionsPane.h"

#include "ui/Texts.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavelle {

PermissionsPane::PermissionsPane(PermissionsSettingsModel& model, UiActions actions,
                                 QWidget* parent)
    : QWidget(parent), model_(model), actions_(std::move(actions)) {
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(this);
    auto* form = new QFormLayout(group);
    // Keeps the button at its natural width instead of stretching it across the form.
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    // One widget holds the icon and the text, so that a single accessible name, set in
    // showStatus(), covers the pair.
    auto* value = new QWidget(group);
    value->setObjectName(QStringLiteral("accessibilityStatus"));
    auto* valueLayout = new QHBoxLayout(value);
    valueLayout->setContentsMargins(0, 0, 0, 0);
    symbol_ = new QLabel(value);
    status_ = new QLabel(value);
    valueLayout->addWidget(symbol_);
    valueLayout->addWidget(status_);
    valueLayout->addStretch();
    form->addRow(tr("Accessibility"), value);
    auto* open = new QPushButton(tr("Open Accessibility Settings"), group);
    open->setObjectName(QStringLiteral("openPrivacySettings"));
    // The empty label puts the button in the field column, under the status.
    form->addRow(QString(), open);
    layout->addWidget(group);
    auto* footer = new QVBoxLayout;
    footer->setSpacing(6);
    footer->addWidget(ui::secondaryLabel(
        tr("Tavelle needs Accessibility to replace the quote keys you press and to read the text "
           "before the cursor. That text stays in memory on your computer and is never saved or "
           "sent."),
        this));
    footer->addWidget(ui::secondaryLabel(
        tr("Accessibility is a setting of your desktop. Apps started before it was switched on "
           "may need a restart before Tavelle can read their text."),
        this));
    layout->addLayout(footer);
    layout->addStretch();
    connect(open, &QPushButton::clicked, this, [this] { actions_.openAccessibilitySettings(); });
    connect(&model_, &PermissionsSettingsModel::hasAccessibilityChanged, this,
            &PermissionsPane::showStatus);
    // The signal reports only changes, so the first status is read here.
    showStatus();
}

// The text is set before the accessible name, which is built from it: with access, the name reads
// "Accessibility: On" in English.
void PermissionsPane::showStatus() {
    const bool allowed = model_.hasAccessibility();
    // What Tavelle finds in the session, in the words of the desktop's own switch.
    status_->setText(allowed ? tr("On") : tr("Off"));
    symbol_->setPixmap((allowed ? ui::themeIcon("emblem-ok", QStyle::SP_DialogApplyButton)
                                : ui::themeIcon("dialog-warning", QStyle::SP_MessageBoxWarning))
                           .pixmap(16));
    // Read on its own, the status says what it is about.
    status_->parentWidget()->setAccessibleName(
        QStringLiteral("%1: %2").arg(tr("Accessibility"), status_->text()));
}

void PermissionsPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    model_.startWatching();
}

// Switching to another tab hides the pane as well, so watching stops then and not only when the
// window closes.
void PermissionsPane::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    model_.stopWatching();
}

} // namespace tavelle
