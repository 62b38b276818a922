/*
 * Builds three groups of settings controls and keeps them in step with a GeneralSettingsModel. A
 * user's change goes from a widget signal to a model setter; the model's change signals lead to
 * showLogin(), showDetection() or showUpdates(), which copy its state back into the widgets. The
 * constructor makes the widgets first and then calls all three once. Most handlers listen to
 * signals that only user input raises; the language list has no such signal, so its refresh blocks
 * signals instead.
 */
#include "ui/GeneralPane.h"

#include "app/models/DecisionText.h"
#include "ui/Texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

namespace tavelle {

GeneralPane::GeneralPane(GeneralSettingsModel& model, UiActions actions, QWidget* parent)
    : QWidget(parent), model_(model), actions_(std::move(actions)) {
    auto* layout = new QVBoxLayout(this);

    auto* login = new QGroupBox(this);
    auto* loginLayout = new QVBoxLayout(login);
    launchAtLogin_ = new QCheckBox(tr("Open at Login"), login);
    launchAtLogin_->setObjectName(QStringLiteral("launchAtLogin"));
    approval_ =
        ui::secondaryLabel(tr("Allow Tavelle in your desktop’s startup applications."), login);
    problem_ = ui::secondaryLabel({}, login);
    loginLayout->addWidget(launchAtLogin_);
    loginLayout->addWidget(approval_);
    loginLayout->addWidget(problem_);
    layout->addWidget(login);
    // Unlike toggled, clicked does not fire on setChecked(), so showLogin() can set the box
    // without calling the model again.
    connect(launchAtLogin_, &QCheckBox::clicked, this, [this](bool on) {
        model_.setLaunchesAtLogin(on);
        showLogin(); // after a failure the box shows the real state again
    });
    connect(&model_, &GeneralSettingsModel::loginChanged, this, &GeneralPane::showLogin);

    auto* language = new QGroupBox(tr("Language"), this);
    auto* form = new QFormLayout(language);
    written_ = new QListWidget(language);
    written_->setObjectName(QStringLiteral("writtenLanguages"));
    written_->setAccessibleName(tr("Languages You Write"));
    for (QuoteLanguage each : allCases<QuoteLanguage>()) {
        auto* item = new QListWidgetItem(decisionText::ruleLanguageWord(each), written_);
        // The enum value travels with the row, so the handlers need not know the row order.
        // Without ItemIsSelectable a row can be checked but not highlighted.
        item->setData(Qt::UserRole, int(each));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    }
    // At most five rows show before the list scrolls. The height is taken from the first row, so
    // the rows must exist by now: rows of 20 pixels and a frame of 1 give 20 * 5 + 2 = 102.
    written_->setMaximumHeight(written_->sizeHintForRow(0) * 5 + 2 * written_->frameWidth());
    form->addRow(tr("Languages You Write"), written_);
    // Connected after the rows are filled, because setting their data and flags emits itemChanged
    // too. The model has the last word: showDetection() reads back what it kept, so a refused
    // change restores the tick.
    connect(written_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        model_.setWritesIn(QuoteLanguage(item->data(Qt::UserRole).toInt()),
                           item->checkState() == Qt::Checked);
        showDetection(); // the last language stays checked
    });
    fallback_ = new QComboBox(language);
    fallback_->setObjectName(QStringLiteral("fallbackLanguage"));
    form->addRow(tr("Language When Unsure"), fallback_);
    keyboardLayout_ = new QCheckBox(tr("Use Keyboard Layout Language"), language);
    keyboardLayout_->setObjectName(QStringLiteral("useKeyboardLayout"));
    form->addRow(keyboardLayout_);
    sticky_ = new QComboBox(language);
    sticky_->setObjectName(QStringLiteral("stickyMinutes"));
    // The number is kept as item data, so the handler does not have to parse the translated text.
    for (int minutes : GeneralSettingsModel::stickyChoices)
        sticky_->addItem(tr("%1 min").arg(minutes), minutes);
    form->addRow(tr("Keep a Window’s Language For"), sticky_);
    auto* request = new QPushButton(tr("Request Another Language…"), language);
    request->setObjectName(QStringLiteral("requestLanguage"));
    request->setFlat(true);
    request->setCursor(Qt::PointingHandCursor);
    request->setStyleSheet(
        QStringLiteral("QPushButton { color: palette(link); text-align: left; }"));
    form->addRow(request);
    form->addRow(ui::secondaryLabel(
        tr("Tavelle reads the language from the text you type, among the languages you write. "
           "When there’s too little text, it uses the window’s last language, then this language. "
           "A keyboard layout for one of your languages other than German and English comes "
           "before your system’s languages; a German or English layout counts only when none "
           "of your system’s languages is one you write."),
        language));
    layout->addWidget(language);
    // Only the user's own choice emits activated, so refilling the box in showDetection() writes
    // nothing to the model. The -1 of the system language entry becomes nullopt here.
    connect(fallback_, &QComboBox::activated, this, [this](int index) {
        const int chosen = fallback_->itemData(index).toInt();
        model_.setFallbackLanguage(chosen < 0 ? std::nullopt
                                              : std::optional(QuoteLanguage(chosen)));
    });
    connect(keyboardLayout_, &QCheckBox::clicked, this,
            [this](bool on) { model_.setUseKeyboardLayout(on); });
    connect(sticky_, &QComboBox::activated, this,
            [this](int index) { model_.setStickyMinutes(sticky_->itemData(index).toInt()); });
    connect(request, &QPushButton::clicked, this, [this] {
        // When no requestLanguage action is set, the model's address is opened instead.
        if (actions_.requestLanguage)
            actions_.requestLanguage();
        else
            actions_.openUrl(GeneralSettingsModel::requestLanguageUrl());
    });
    connect(&model_, &GeneralSettingsModel::detectionChanged, this, &GeneralPane::showDetection);

    auto* updates = new QGroupBox(tr("Updates"), this);
    auto* updatesLayout = new QVBoxLayout(updates);
    // Without a feed checks_ and downloads_ stay null, which showUpdates() takes as its sign to do
    // nothing.
    if (model_.hasUpdateFeed()) {
        checks_ = new QCheckBox(tr("Check for Updates Automatically"), updates);
        checks_->setObjectName(QStringLiteral("checksForUpdates"));
        downloads_ = new QCheckBox(tr("Download and Install Updates Automatically"), updates);
        downloads_->setObjectName(QStringLiteral("downloadsUpdates"));
        updatesLayout->addWidget(checks_);
        updatesLayout->addWidget(downloads_);
        updatesLayout->addWidget(ui::secondaryLabel(
            tr("Tavelle asks %1 about once a day whether there’s a new version. It sends nothing "
               "else.")
                .arg(model_.updateHost()),
            updates));
        connect(checks_, &QCheckBox::clicked, this,
                [this](bool on) { model_.setChecksForUpdates(on); });
        connect(downloads_, &QCheckBox::clicked, this,
                [this](bool on) { model_.setDownloadsUpdates(on); });
        connect(&model_, &GeneralSettingsModel::updatesChanged, this, &GeneralPane::showUpdates);
    } else {
        // A build without a release feed cannot check; the toggles would do nothing.
        auto* none = ui::secondaryLabel(
            tr("This copy of Tavelle does not look for updates by itself. New versions come "
               "with your system’s software updates."),
            updates);
        none->setObjectName(QStringLiteral("updatesUnavailable"));
        updatesLayout->addWidget(none);
    }
    layout->addWidget(updates);
    layout->addStretch();

    ui::addSaveProblem(this, layout, model_, &GeneralSettingsModel::saveProblemChanged);
    // The signals connected above report only later changes, so the state at opening is read here.
    // showLogin() and showDetection() test no pointers and must come after their widgets are made.
    showLogin();
    showDetection();
    showUpdates();
}

// Runs on the model's signal and after each click, and reads everything anew. The approval hint
// and the problem text take no room in the layout while hidden.
void GeneralPane::showLogin() {
    launchAtLogin_->setChecked(model_.launchesAtLogin());
    approval_->setVisible(model_.loginNeedsApproval());
    problem_->setText(model_.loginProblem());
    problem_->setVisible(!model_.loginProblem().isEmpty());
}

void GeneralPane::showDetection() {
    const std::vector<QuoteLanguage> languages = model_.languages();
    {
        // setCheckState() emits itemChanged, whose handler writes to the model and calls this
        // method again; blocking the signals prevents that loop. The block ends with the inner
        // scope.
        const QSignalBlocker quiet(written_);
        for (int row = 0; row < written_->count(); ++row) {
            QListWidgetItem* item = written_->item(row);
            const bool writes =
                std::ranges::find(languages, QuoteLanguage(item->data(Qt::UserRole).toInt())) !=
                languages.end();
            item->setCheckState(writes ? Qt::Checked : Qt::Unchecked);
        }
    }
    // Refilled each time, as the choices come from the model and may have changed. An unset
    // fallback looks up -1 and finds row 0, the system language; a language that is not among the
    // choices is not found, and the box stays blank.
    fallback_->clear();
    fallback_->addItem(tr("System Language"), -1);
    for (QuoteLanguage choice : model_.fallbackChoices())
        fallback_->addItem(decisionText::ruleLanguageWord(choice), int(choice));
    const auto language = model_.fallbackLanguage();
    fallback_->setCurrentIndex(fallback_->findData(language ? int(*language) : -1));
    keyboardLayout_->setChecked(model_.useKeyboardLayout());
    // A stored value that is none of the choices marks none.
    sticky_->setCurrentIndex(sticky_->findData(model_.stickyMinutes()));
}

// The download box can be used only while automatic checks are on, but it keeps showing its own
// stored value when greyed out.
void GeneralPane::showUpdates() {
    if (!checks_)
        return;
    checks_->setChecked(model_.checksForUpdates());
    downloads_->setChecked(model_.downloadsUpdates());
    downloads_->setEnabled(model_.checksForUpdates());
}

} // namespace tavelle
