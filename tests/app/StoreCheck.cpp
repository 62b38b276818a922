// Reads a store file as a new launch would and prints the sequence numbers of its settings
// and its rules, or "corrupt" when either cannot be read back.
#include "app/state/AppRulesStore.h"
#include "app/state/IniFileDefaults.h"
#include "app/state/SettingsStore.h"

#include <QCoreApplication>
#include <cstdio>
#include <string>

using namespace tavelle;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    IniFileDefaults defaults(QString::fromLocal8Bit(argv[1]));
    const auto settingsBytes = defaults.data(SettingsStore::key);
    const auto rulesBytes = defaults.data(AppRulesStore::key);
    const auto settings = settingsBytes ? SettingsStore::decode(*settingsBytes) : std::nullopt;
    const auto rules = rulesBytes ? AppRulesStore::decode(*rulesBytes) : std::nullopt;
    int rulesSequence = -1;
    if (rules)
        for (const auto& [id, rule] : *rules)
            if (id.rfind("seq.", 0) == 0)
                rulesSequence = std::atoi(id.c_str() + 4);
    // Absent is a value too: the one before the very first write.
    const bool brokenSettings = settingsBytes && !settings;
    const bool brokenRules = rulesBytes && (!rules || rules->size() != 61 || rulesSequence < 0);
    if (brokenSettings || brokenRules) {
        std::printf("corrupt\n");
        return 1;
    }
    const std::string shownSettings = settings ? std::to_string(settings->minimumLetters) : "-";
    const std::string shownRules = rules ? std::to_string(rulesSequence) : "-";
    std::printf("%s %s\n", shownSettings.c_str(), shownRules.c_str());
    return 0;
}
