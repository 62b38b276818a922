#pragma once

#include "app/state/AppRulesStore.h"
#include "app/state/SettingsStore.h"

#include <QCoreApplication>
#include <QString>

namespace tavelle {

// What a pane says while a store's last write failed: the change holds only until Tavelle
// quits. Empty while everything is saved.
class SaveProblem {
    Q_DECLARE_TR_FUNCTIONS(tavelle::SaveProblem)

public:
    static QString of(const AppRulesStore& store);
    static QString of(const SettingsStore& store);
};

} // namespace tavelle
