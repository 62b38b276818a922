#pragma once

#include "app/state/SettingsStore.h"

#include <QObject>

namespace tavelle {

// The Advanced pane: the detection thresholds and the debug log, read from and written to the
// settings store; no state of its own.
class AdvancedSettingsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(int minimumLetters READ minimumLetters WRITE setMinimumLetters NOTIFY changed)
    Q_PROPERTY(
        double minimumConfidence READ minimumConfidence WRITE setMinimumConfidence NOTIFY changed)
    Q_PROPERTY(bool keepsDebugLog READ keepsDebugLog WRITE setKeepsDebugLog NOTIFY changed)
    Q_PROPERTY(QString saveProblem READ saveProblem NOTIFY saveProblemChanged)

public:
    static constexpr int lettersMinimum = 5, lettersMaximum = 100, lettersStep = 5;
    static constexpr double confidenceMinimum = 0.5, confidenceMaximum = 0.95,
                            confidenceStep = 0.05;

    explicit AdvancedSettingsModel(SettingsStore& store, QObject* parent = nullptr);

    int minimumLetters() const { return store_.detection().minimumLetters; }
    // Limited to 5…100.
    void setMinimumLetters(int letters);
    double minimumConfidence() const { return store_.detection().minimumConfidence; }
    // Limited to 0.5…0.95.
    void setMinimumConfidence(double confidence);
    bool keepsDebugLog() const { return store_.detection().keepsDebugLog; }
    void setKeepsDebugLog(bool on);
    // Why the settings shown are not saved; empty while they are.
    QString saveProblem() const;

Q_SIGNALS:
    // Any of the store's settings changed.
    void changed();
    void saveProblemChanged();

private:
    SettingsStore& store_;
};

} // namespace tavelle
