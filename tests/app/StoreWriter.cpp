// Changes the stored settings and rules in a loop through the real stores, telling on
// standard output which change it begins and which it has finished. The kill test stops it
// at random moments and checks the stored file.
#include "app/state/AppRulesStore.h"
#include "app/state/IniFileDefaults.h"
#include "app/state/SettingsStore.h"

#include <QCoreApplication>
#include <cstdio>

using namespace tavelle;

// A value the size of a real set of rules, so that a kill often lands inside a write.
AppRules rulesFor(int sequence) {
    AppRules rules;
    for (int i = 0; i < 60; ++i)
        rules["org.example.App" + std::to_string(i)] =
            AppRule{QuoteMode(i % 4), i % 3 ? std::optional(QuoteLanguage(i % 2)) : std::nullopt,
                    i % 2 == 0};
    rules["seq." + std::to_string(sequence)] = AppRule::standard();
    return rules;
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: store-writer FILE\n");
        return 2;
    }
    auto defaults = std::make_shared<IniFileDefaults>(QString::fromLocal8Bit(argv[1]));
    SettingsStore settings(defaults);
    AppRulesStore rules(defaults);
    int sequence = settings.detection().minimumLetters;
    for (;;) {
        ++sequence;
        std::printf("begin %d\n", sequence);
        std::fflush(stdout);
        settings.modify([&](DetectionSettings& s) { s.minimumLetters = sequence; });
        rules.setRules(rulesFor(sequence));
        std::printf("done %d\n", sequence);
        std::fflush(stdout);
    }
}
