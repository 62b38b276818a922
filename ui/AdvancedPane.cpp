#include "ui/AdvancedPane.h"

#include "app/models/DecisionText.h"
#include "ui/Texts.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tavelle {

namespace {

// Shows the confidence as the locale writes a percentage.
class PercentSpinBox final : public QDoubleSpinBox {
public:
    using QDoubleSpinBox::QDoubleSpinBox;
    QString textFromValue(double value) const override {
        return decisionText::percent(value, locale());
    }
    // Reads back what textFromValue shows: only the digits count, as whole percents, so "85 %"
    // gives 85 and then 0.85. Text without digits gives 0, which the spin box then brings into its
    // range.
    double valueFromText(const QString& text) const override {
        QString digits = text;
        digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
        return digits.toDouble() / 100;
    }
    // The base class expects a plain number and would refuse the percent sign. Accepting
    // everything leaves the reading to valueFromText.
    QValidator::State validate(QString&, int&) const override { return QValidator::Acceptable; }
};

} // namespace

AdvancedPane::AdvancedPane(AdvancedSettingsModel& model, UiActions actions, QWidget* parent)
    : QWidget(parent), model_(model), actions_(std::move(actions)) {
    auto* layout = new QVBoxLayout(this);
    auto* detection = new QGroupBox(tr("Language Detection"), this);
    auto* form = new QFormLayout(detection);
    // The stepper shows its value itself.
    lettersLabel_ = new QLabel(tr("Minimum Letters"), detection);
    letters_ = new QSpinBox(detection);
    letters_->setObjectName(QStringLiteral("minimumLetters"));
    letters_->setRange(AdvancedSettingsModel::lettersMinimum,
                       AdvancedSettingsModel::lettersMaximum);
    letters_->setSingleStep(AdvancedSettingsModel::lettersStep);
    letters_->setButtonSymbols(QAbstractSpinBox::PlusMinus);
    letters_->setAccessibleName(lettersLabel_->text());
    form->addRow(lettersLabel_, letters_);
    confidence_ = new PercentSpinBox(detection);
    confidence_->setObjectName(QStringLiteral("minimumConfidence"));
    confidence_->setDecimals(2);
    confidence_->setRange(AdvancedSettingsModel::confidenceMinimum,
                          AdvancedSettingsModel::confidenceMaximum);
    confidence_->setSingleStep(AdvancedSettingsModel::confidenceStep);
    confidence_->setButtonSymbols(QAbstractSpinBox::PlusMinus);
    confidence_->setAccessibleName(tr("Minimum Confidence"));
    form->addRow(tr("Minimum Confidence"), confidence_);
    form->addRow(ui::secondaryLabel(
        tr("Tavelle trusts the detected language from this many letters and this confidence on. "
           "With less, it uses the window’s last language."),
        detection));
    layout->addWidget(detection);

    auto* troubleshooting = new QGroupBox(tr("Troubleshooting"), this);
    auto* second = new QVBoxLayout(troubleshooting);
    keepsLog_ = new QCheckBox(tr("Keep a Debug Log"), troubleshooting);
    keepsLog_->setObjectName(QStringLiteral("keepsDebugLog"));
    auto* show = new QPushButton(tr("Show Debug Log"), troubleshooting);
    show->setObjectName(QStringLiteral("showDebugLog"));
    second->addWidget(keepsLog_);
    second->addWidget(show, 0, Qt::AlignLeft);
    second->addWidget(ui::secondaryLabel(
        tr("The debug log shows the app, the rule and the language for each quote, never what "
           "you type. Show Debug Log lists the quotes since Tavelle started; the system journal "
           "keeps them too (journalctl --user -t tavelle)."),
        troubleshooting));
    layout->addWidget(troubleshooting);
    layout->addStretch();

    connect(letters_, &QSpinBox::valueChanged, this,
            [this](int value) { model_.setMinimumLetters(value); });
    connect(confidence_, &QDoubleSpinBox::valueChanged, this,
            [this](double value) { model_.setMinimumConfidence(value); });
    connect(keepsLog_, &QCheckBox::clicked, this, [this](bool on) { model_.setKeepsDebugLog(on); });
    connect(show, &QPushButton::clicked, this, [this] { actions_.showDebugLog(); });
    connect(&model_, &AdvancedSettingsModel::changed, this, &AdvancedPane::showValues);
    // Above everything: what is shown may not outlive Tavelle.
    auto* saveProblem = ui::problemLabel(this);
    saveProblem->setObjectName(QStringLiteral("saveProblem"));
    layout->insertWidget(0, saveProblem);
    const auto showSaveProblem = [this, saveProblem] {
        ui::showProblem(saveProblem, model_.saveProblem());
    };
    connect(&model_, &AdvancedSettingsModel::saveProblemChanged, saveProblem, showSaveProblem);
    showSaveProblem();
    showValues();
}

void AdvancedPane::showValues() {
    const QSignalBlocker lettersBlocker(letters_), confidenceBlocker(confidence_);
    letters_->setValue(model_.minimumLetters());
    confidence_->setValue(model_.minimumConfidence());
    keepsLog_->setChecked(model_.keepsDebugLog());
}

} // namespace tavelle
