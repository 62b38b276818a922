/*
 * Shows a welcome window whose content follows its model. The constructor lays out the lasting
 * parts: symbol, title, an empty grid, one main button and a hint. showState then fills them and
 * runs again on every change the model signals, so no view state is kept here beyond the widgets.
 * A press of the main button goes to the model first, and its answer picks what the window does
 * next. The model is told to watch when the window is shown and to stop when it closes.
 */
#include "ui/WelcomeWindow.h"

#include "ui/Texts.h"
#include "ui/WindowAccessibility.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavelle {

// Builds only the frame; texts, icons and rows come from showState at the end. The model is held
// by reference, so it must outlive the window.
WelcomeWindow::WelcomeWindow(WelcomeModel& model, UiActions actions, QWidget* parent)
    : QWidget(parent), model_(model), actions_(std::move(actions)) {
    // Done before anything can ask for the window's accessible interface, because Qt keeps the
    // interface it first creates for an object.
    ui::reportAsWindow(*this);
    setObjectName(QStringLiteral("welcome"));
    setWindowTitle(tr("Welcome to Tavelle"));
    setWindowIcon(ui::appIcon());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(44, 36, 44, 32);
    layout->setSpacing(32);

    auto* header = new QVBoxLayout;
    header->setSpacing(14);
    symbol_ = new QLabel(this);
    symbol_->setAlignment(Qt::AlignCenter);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("welcomeTitle"));
    title_->setAlignment(Qt::AlignCenter);
    QFont big = title_->font();
    big.setPointSizeF(big.pointSizeF() * 2);
    big.setBold(true);
    title_->setFont(big);
    header->addWidget(symbol_);
    header->addWidget(title_);
    layout->addLayout(header);

    features_ = new QWidget(this);
    grid_ = new QGridLayout(features_);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(16);
    grid_->setVerticalSpacing(22);
    // This 32, the horizontal spacing of 16 and the side margins of 44 return in addFeature's
    // width sum: change them together.
    grid_->setColumnMinimumWidth(0, 32);
    grid_->setColumnStretch(1, 1);
    layout->addWidget(features_);

    auto* actionsLayout = new QVBoxLayout;
    actionsLayout->setSpacing(12);
    primary_ = new QPushButton(this);
    primary_->setDefault(true);
    primary_->setAutoDefault(true);
    primary_->setMinimumHeight(36);
    hint_ = ui::secondaryLabel(QString(), this);
    hint_->setAlignment(Qt::AlignCenter);
    actionsLayout->addWidget(primary_);
    actionsLayout->addWidget(hint_);
    layout->addLayout(actionsLayout);

    // The model decides what a press means at that moment, not the label on the button. For
    // askForAccess nothing is opened here, as the press has already reached the model.
    connect(primary_, &QPushButton::clicked, this, [this] {
        switch (model_.pressPrimary()) {
        case WelcomeModel::Primary::askForAccess:
            break;
        case WelcomeModel::Primary::openPrivacySettings:
            actions_.openAccessibilitySettings();
            break;
        case WelcomeModel::Primary::openKeyboardSettings:
            actions_.openKeyboardSettings();
            break;
        case WelcomeModel::Primary::close:
            close();
            break;
        }
    });
    connect(&model_, &WelcomeModel::changed, this, &WelcomeWindow::showState);
    // The width has to be set before showState, because addFeature reads width() to size its
    // texts. The size constraint then lets the layout fix the window to its content, so the user
    // cannot resize it.
    setFixedWidth(460);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    showState();
}

// Fills one grid row: the icon in column 0, the heading above its description in column 1, and
// extra, if given, below them. Adding extra to the layout makes it a child of the row's text
// widget, so it is deleted with the row.
void WelcomeWindow::addFeature(int row, const QIcon& icon, const QString& title,
                               const QString& description, QWidget* extra) {
    auto* symbol = new QLabel(features_);
    symbol->setPixmap(icon.pixmap(24));
    symbol->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    auto* text = new QWidget(features_);
    auto* stack = new QVBoxLayout(text);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(3);
    auto* heading = new QLabel(title, text);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    stack->addWidget(heading);
    // With a window width of 460 the description gets 460 - 88 - 32 - 16 = 324 pixels.
    auto* body = ui::secondaryLabel(description, text);
    // A fixed width lets the wrapped text take the height it needs.
    body->setFixedWidth(width() - 2 * 44 - 32 - 16);
    stack->addWidget(body);
    // A row without a control carries its whole text as one accessible name, heading first, then a
    // full stop and the description.
    if (extra)
        stack->addWidget(extra, 0, Qt::AlignLeft);
    else
        text->setAccessibleName(title + QStringLiteral(". ") + description);
    grid_->addWidget(symbol, row, 0);
    grid_->addWidget(text, row, 1);
}

// Adds the row with the button that turns accessibility on. The button starts without a parent and
// gets one in addFeature. showState calls this just for an input method session with accessibility
// off.
void WelcomeWindow::addAccessibilityOffer(int row) {
    // Switching accessibility on changes a lasting desktop setting: only on the user's word.
    auto* turnOn = new QPushButton(tr("Turn On Accessibility…"));
    turnOn->setObjectName(QStringLiteral("welcomeTurnOnAccessibility"));
    turnOn->setFlat(true);
    turnOn->setCursor(Qt::PointingHandCursor);
    turnOn->setStyleSheet(QStringLiteral("QPushButton { color: palette(link); }"));
    // Queued: the change rebuilds the rows, this button among them.
    connect(
        turnOn, &QPushButton::clicked, this, [this] { model_.turnOnAccessibility(); },
        Qt::QueuedConnection);
    addFeature(row,
               ui::themeIcon("preferences-desktop-accessibility", QStyle::SP_MessageBoxInformation),
               tr("Per-App Rules Need Accessibility"),
               tr("With your desktop’s accessibility off, Tavelle cannot tell your apps apart: "
                  "per-app rules do not apply, and all apps share one remembered language. "
                  "Where an app gives the input method no text, Tavelle reads the field’s text "
                  "over it too. Apps started before may need a restart."),
               turnOn);
}

// Rebuilds the rows from nothing and sets every text anew, so it can run at any time and in any
// order of model changes.
void WelcomeWindow::showState() {
    // takeAt returns null once the grid is empty, which ends the loop. A layout item does not own
    // its widget, so both are deleted; a row's labels and button go with their text widget, at
    // once.
    while (QLayoutItem* item = grid_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const bool inputMethod = model_.isInputMethodSession();
    // An input method session never gets the "You're All Set" view, even when the model reports
    // access: it keeps the rows on adding the input source.
    const bool access = model_.hasAccess() && !inputMethod;
    symbol_->setPixmap(
        (access ? ui::themeIcon("emblem-ok", QStyle::SP_DialogApplyButton) : ui::appIcon())
            .pixmap(56));
    title_->setText(access ? tr("You’re All Set") : tr("Welcome to Tavelle"));
    // Counting up keeps optional rows from leaving gaps. In an input method session with
    // accessibility off and smart quotes on, the offer takes row 3, the privacy row 4 and the
    // doubled quotes row 5; with accessibility on, the last two move up to 3 and 4.
    int row = 0;
    if (!access) {
        addFeature(row++, ui::themeIcon("insert-text", QStyle::SP_FileDialogContentsView),
                   tr("Beautiful Quotes"),
                   tr("„Hallo“ in German, “Hello” in English, and plain quotes wherever you write "
                      "code."));
        addFeature(row++, ui::themeIcon("applications-other", QStyle::SP_FileDialogListView),
                   tr("Made for Your Apps"), tr("Choose quotes and language for each app."));
        if (inputMethod) {
            addFeature(row++, ui::themeIcon("input-keyboard", QStyle::SP_ComputerIcon),
                       tr("Add Tavelle as an Input Source"),
                       tr("GNOME: Settings › Keyboard › Input Sources › + › your language › "
                          "“… (Tavelle)”; switch sources with Super+Space.\nKDE Plasma: "
                          "System Settings › Virtual Keyboard › “Tavelle”."));
            if (!model_.isAccessibilityOn())
                addAccessibilityOffer(row++);
            addFeature(row++, ui::themeIcon("computer", QStyle::SP_ComputerIcon),
                       tr("Stays on Your Computer"),
                       tr("Tavelle types through its input source. What you type is never "
                          "saved or sent."));
        } else {
            addFeature(row++,
                       ui::themeIcon("preferences-desktop-accessibility",
                                     QStyle::SP_MessageBoxInformation),
                       tr("Uses Accessibility"),
                       tr("Tavelle needs your desktop’s accessibility switched on. What you "
                          "type is never saved or sent."));
        }
    } else {
        // The icon it points to is Tavelle's own, in the panel.
        addFeature(row++, ui::appIcon(), tr("In Your Panel"),
                   tr("Switch the language or turn quotes off for an app, any time."));
    }
    // Independent of access, so this row can end either view.
    if (model_.smartQuotesOn()) {
        auto* keyboard = new QPushButton(tr("Open Keyboard Settings"));
        keyboard->setObjectName(QStringLiteral("welcomeKeyboardSettings"));
        keyboard->setFlat(true);
        keyboard->setCursor(Qt::PointingHandCursor);
        keyboard->setStyleSheet(QStringLiteral("QPushButton { color: palette(link); }"));
        connect(keyboard, &QPushButton::clicked, this, [this] { actions_.openKeyboardSettings(); });
        addFeature(row++, ui::themeIcon("dialog-information", QStyle::SP_MessageBoxInformation),
                   tr("Avoid Doubled Quotes"),
                   tr("Some apps replace quotes by themselves, which clashes with Tavelle. Turn "
                      "that off in them (LibreOffice: Tools > AutoCorrect Options > Localized "
                      "Options) and in any input method you use."),
                   keyboard);
    }
    // The cases match those of the click handler in the constructor; a new value needs a case in
    // both, or the button keeps its former label here. The object name tells closing apart from
    // the three steps that lead on.
    switch (model_.primary()) {
    case WelcomeModel::Primary::close:
        primary_->setText(tr("Close"));
        primary_->setObjectName(QStringLiteral("welcomeClose"));
        break;
    case WelcomeModel::Primary::askForAccess:
        // It changes a lasting desktop setting: the button says so.
        primary_->setText(tr("Turn On Accessibility"));
        primary_->setObjectName(QStringLiteral("welcomeContinue"));
        break;
    case WelcomeModel::Primary::openPrivacySettings:
        primary_->setText(tr("Open Accessibility Settings"));
        primary_->setObjectName(QStringLiteral("welcomeContinue"));
        break;
    case WelcomeModel::Primary::openKeyboardSettings:
        primary_->setText(tr("Open Keyboard Settings"));
        primary_->setObjectName(QStringLiteral("welcomeContinue"));
        break;
    }
    if (!inputMethod)
        hint_->setText(tr("Switch on accessibility (assistive technologies) there. This window "
                          "notices by itself."));
    else if (model_.isInputMethodServing())
        hint_->setText(tr("Add a Tavelle input source there and switch to it."));
    else
        hint_->setText(tr("Tavelle cannot reach IBus now: its input sources appear once the "
                          "IBus daemon runs."));
    // The text above is set even when it stays hidden. Outside an input method session the hint
    // appears only after the user has asked and while access is still lacking; in one it is always
    // shown.
    hint_->setVisible(inputMethod || (!access && model_.hasAsked()));
    // Fits the window to the new rows at once, whether they grew or shrank.
    adjustSize();
}

// Qt also sends show events when a minimized window is restored, so startWatching can be called
// again without a stop in between.
void WelcomeWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    model_.startWatching();
}

// Also reached from the main button, whose close case calls close().
void WelcomeWindow::closeEvent(QCloseEvent* event) {
    model_.stopWatching();
    QWidget::closeEvent(event);
}

void WelcomeWindow::keyPressEvent(QKeyEvent* event) {
    // Return is the primary button's, wherever the focus is.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A plain QWidget lacks QDialog's handling of a default button, so the key is passed on
        // here, once the focused child has left it unhandled. click() takes the same path as the
        // mouse.
        primary_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tavelle
