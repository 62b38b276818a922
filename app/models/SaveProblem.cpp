/*
 * Turns a store's failed write into a translated sentence for the pane, followed by a hint at the
 * location if the store names one.
 */
#include "app/models/SaveProblem.h"

namespace tavelle {

namespace {

// The leading space belongs to the hint, so a message without a location ends cleanly.
QString where(const QString& location) {
    return location.isEmpty()
               ? QString()
               : ' ' + SaveProblem::tr("Check that %1 can be written.").arg(location);
}

} // namespace

QString SaveProblem::of(const AppRulesStore& store) {
    if (store.isSaved())
        return {};
    return tr("Couldn’t save the app rules: they apply only until Tavelle quits.") +
           where(store.location());
}

QString SaveProblem::of(const SettingsStore& store) {
    if (store.isSaved())
        return {};
    return tr("Couldn’t save these settings: they apply only until Tavelle quits.") +
           where(store.location());
}

} // namespace tavelle
