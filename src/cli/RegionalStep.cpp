#include "cli/CliSteps.h"
#include "export/RegionalExport.h"
#include "session/Session.h"

namespace cli {

namespace {

// "1", "2", ...: the numbers of the sum choices, as --sum takes them.
QStringList sumChoiceNumbers() {
    QStringList numbers;
    for (int number = 1; number <= exports::regionalSumChoiceCount; ++number)
        numbers.append(QString::number(number));
    return numbers;
}

} // namespace

// export-regional --region CODE --sum 1|2|3|4: the regional measures workbooks of the selection,
// with the region code and the sum choice set as the window's controls would hold them. The
// command line has checked that --sum is one of the choices before the step runs.
CliStep exportRegionalStep() {
    const QString sumOption = QStringLiteral("--sum");
    const QString regionOption = QStringLiteral("--region");
    return {.name = QStringLiteral("export-regional"),
            .options = {regionOption, sumOption},
            .requiredOptions = {regionOption, sumOption},
            .usage =
                QStringLiteral("export-regional --region КОД --sum 1|2|3|4   заполнить шаблон региональных "
                               "мер по организациям и мерам (сумма: 1 - сумма, 2 - сумма-эквивалент, 3 - их "
                               "произведение, 4 - не ставить)"),
            .run =
                [=](session::Session& session, const StepArguments& args) {
                    return session.exportRegional(
                        {args.options.value(regionOption),
                         exports::regionalSumChoice(args.options.value(sumOption).toInt())});
                },
            .optionChoices = {{sumOption, sumChoiceNumbers()}}};
}

} // namespace cli
