/*
 * Builds the two steps that change the session's selection. Each returned CliStep carries a lambda
 * that the command line runs later, so building a step touches no session; the work and its
 * outcome come from the Session methods.
 */
#include "cli/CliSteps.h"
#include "session/Session.h"

namespace cli {

// select [--org NAME] [--mera NAME] [--snils SNILS]: adds the matching records to the selection;
// a filter left out filters nothing.
CliStep selectStep() {
    return {.name = QStringLiteral("select"),
            .options = {QStringLiteral("--org"), QStringLiteral("--mera"), QStringLiteral("--snils")},
            .usage = QStringLiteral("select [--org НАЗВАНИЕ] [--mera НАЗВАНИЕ] [--snils СНИЛС]   добавить "
                                    "подходящие записи в выборку "
                                    "(каждую запись - один раз)"),
            .run = [](session::Session& session, const StepArguments& args) {
                // The three values are passed by position: organisation, measure, SNILS. All are
                // strings, so a swapped pair would still compile and filter the wrong column.
                return session.select({args.options.value(QStringLiteral("--org")),
                                       args.options.value(QStringLiteral("--mera")),
                                       args.options.value(QStringLiteral("--snils"))});
            }};
}

CliStep clearStep() {
    return {.name = QStringLiteral("clear"),
            .usage = QStringLiteral("clear                          очистить выборку"),
            .run = [](session::Session& session, const StepArguments&) { return session.clearSelection(); }};
}

} // namespace cli
