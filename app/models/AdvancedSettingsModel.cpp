/*
 * Passes the detection settings straight through to the store: the setters edit them inside
 * modify, with the two thresholds limited there or just before. No setter emits a signal itself;
 * views hear of a change through the store's own signals, relayed by the constructor.
 */
#include "app/models/AdvancedSettingsModel.h"

#include "app/models/SaveProblem.h"

#include <algorithm>

namespace tavelle {

AdvancedSettingsModel::AdvancedSettingsModel(SettingsStore& store, QObject* parent)
    : QObject(parent), store_(store) {
    connect(&store_, &SettingsStore::detectionChanged, this, &AdvancedSettingsModel::changed);
    connect(&store_, &SettingsStore::savedChanged, this,
            &AdvancedSettingsModel::saveProblemChanged);
}

void AdvancedSettingsModel::setMinimumLetters(int letters) {
    store_.modify([&](DetectionSettings& d) {
        d.minimumLetters = std::clamp(letters, lettersMinimum, lettersMaximum);
    });
}

// Every comparison with NaN is false, so only the negated test catches it; "confidence <=
// confidenceMinimum" would let it through.
void AdvancedSettingsModel::setMinimumConfidence(double confidence) {
    // A NaN from a broken caller counts as the lowest value.
    if (!(confidence > confidenceMinimum))
        confidence = confidenceMinimum;
    store_.modify([&](DetectionSettings& d) {
        // Only the upper end is left to limit: 0.99 becomes 0.95, while 0.3 has already become
        // 0.5.
        d.minimumConfidence = std::min(confidence, confidenceMaximum);
    });
}

void AdvancedSettingsModel::setKeepsDebugLog(bool on) {
    store_.modify([&](DetectionSettings& d) { d.keepsDebugLog = on; });
}

QString AdvancedSettingsModel::saveProblem() const {
    return SaveProblem::of(store_);
}

} // namespace tavelle
