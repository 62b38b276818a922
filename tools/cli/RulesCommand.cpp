#include "app/state/AppRulesStore.h"
#include "app/state/RulesFile.h"
#include "tools/cli/Commands.h"

#include <QString>
#include <ostream>

namespace tavelle::cli {

// rules check FILE: what an import of FILE would bring, or why it would be refused.
int runRules(const Invocation& invocation) {
    const auto& args = invocation.arguments;
    if (args.size() != 2 || args[0] != "check") {
        invocation.err << "usage: tavelle-cli rules check FILE\n";
        return 2;
    }
    const auto result = RulesFile::read(QString::fromStdString(args[1]));
    if (auto problem = result.problem()) {
        invocation.out << rawValue(*problem) << ": " << RulesFile::message(*problem).toStdString()
                       << '\n';
        return 1;
    }
    invocation.out << AppRulesStore::exportText(result.rules()) << '\n';
    return 0;
}

} // namespace tavelle::cli
