/*
 * Prints the stored detection settings and app rules as one JSON object, along with the location
 * they came from. runSettings picks the defaults store from the arguments, then the environment,
 * then the standard one, and stops if that store cannot be read. Both values then go through
 * loaded(), which decodes them with the matching store's own decode function or falls back to the
 * defaults. Notes go to the error stream, so standard output holds JSON alone.
 */
#include "app/state/AppRulesStore.h"
#include "app/state/IniFileDefaults.h"
#include "app/state/JsonText.h"
#include "app/state/LaunchEnvironment.h"
#include "app/state/SettingsStore.h"
#include "tools/cli/Commands.h"

#include <QProcessEnvironment>
#include <cstring>
#include <ostream>

namespace tavelle::cli {

namespace {

// What a store would load from the value under key: decoded, or the defaults with a note.
template <class Decode>
Json loaded(const UserDefaults& defaults, const char* key, Decode decode, Json fallback,
            std::ostream& err) {
    const QString name = QString::fromLatin1(key);
    // Three ways lead to the fallback: data that does not decode, a value that is not data, and no
    // value at all. Only the last is silent.
    if (auto bytes = defaults.data(name)) {
        if (auto value = decode(*bytes))
            return toJson(*value);
        err << "note: the stored \"" << key << "\" cannot be read; the program uses the defaults\n";
    } else if (defaults.value(name).isValid()) {
        err << "note: \"" << key << "\" holds no data; the program uses the defaults\n";
    }
    return fallback;
}

} // namespace

// settings show [--suite NAME]: the stored detection settings and rules, read only. The suite
// is not emptied here, unlike at a launch of the program.
int runSettings(const Invocation& invocation) {
    const auto& args = invocation.arguments;
    std::optional<QString> suite;
    // "--suite NAME" arrives as two arguments and "--suite=NAME" as one, hence the sizes 3 and 2.
    if (args.size() == 3 && args[0] == "show" && args[1] == "--suite")
        suite = QString::fromStdString(args[2]);
    else if (args.size() == 2 && args[0] == "show" && args[1].starts_with("--suite="))
        suite = QString::fromStdString(args[1].substr(std::strlen("--suite=")));
    else if (args.size() != 1 || args[0] != "show") {
        invocation.err << "usage: tavelle-cli settings show [--suite NAME]\n";
        return 2;
    }
    if (!suite)
        suite = LaunchEnvironment::from(QProcessEnvironment::systemEnvironment()).defaultsSuite;

    std::unique_ptr<IniFileDefaults> defaults;
    if (suite) {
        defaults = IniFileDefaults::suite(*suite);
        if (!defaults) {
            invocation.err << "tavelle-cli: \"" << suite->toStdString()
                           << "\" cannot name a defaults suite\n";
            return 1;
        }
    } else {
        defaults = IniFileDefaults::standard();
    }

    // Checked before anything is printed, so a failed run leaves standard output empty.
    if (auto problem = defaults->readProblem()) {
        invocation.err << "tavelle-cli settings: " << problem->toStdString()
                       << "; the program would start from the defaults\n";
        return 1;
    }

    Json shown = Json::object();
    shown["location"] = defaults->location().toStdString();
    // The fallbacks differ: a full set of default settings here, but an empty object for the
    // rules.
    shown["detectionSettings"] = loaded(*defaults, SettingsStore::key, SettingsStore::decode,
                                        toJson(DetectionSettings()), invocation.err);
    shown["appRules"] = loaded(*defaults, AppRulesStore::key, AppRulesStore::decode, Json::object(),
                               invocation.err);
    invocation.out << jsonText::prettySorted(shown) << '\n';
    return 0;
}

} // namespace tavelle::cli
