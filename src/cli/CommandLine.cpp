#include "cli/CommandLine.h"

#include "base/VisibleText.h"
#include "base/WholeFile.h"
#include "cli/ConsoleText.h"

#include <QFileInfo>

#include <algorithm>
#include <numeric>
#include <vector>

namespace cli {

namespace {

const QString helpHint = QStringLiteral(" Справка: tarvolin-cli --help");
const QString homeOption = QStringLiteral("--home");
// A supplier code is a short registry number; a longer value is a slip of pasting.
constexpr qsizetype maxSupplierCodeLength = 20;
// Options whose value goes into the export or names a file: without it the step has nothing to
// write or ask, or nowhere to write.
const QStringList optionsThatNeedAValue = {QStringLiteral("--supplier"), QStringLiteral("--region"),
                                           QStringLiteral("--url"), QStringLiteral("--to")};
// Edits that make a slip of typing, such as two letters swapped.
constexpr qsizetype maxTypingSlips = 2;
// The options of the whole run, which stand anywhere on the line.
const QStringList globalOptions = {homeOption, QStringLiteral("--help"), QStringLiteral("--version")};

bool asksForUsage(const QString& arg) {
    return arg == QStringLiteral("--help") || arg == QStringLiteral("-h");
}

// "--name=value" becomes "--name", "value"; every other argument stays as it is.
QStringList splitOptionValues(const QStringList& args) {
    QStringList split;
    for (const QString& arg : args) {
        const qsizetype equals = arg.indexOf(u'=');
        if (arg.startsWith(QStringLiteral("--")) && equals > 2)
            split << arg.first(equals) << arg.sliced(equals + 1);
        else
            split << arg;
    }
    return split;
}

// How many single-character edits turn one text into the other.
qsizetype editDistance(const QString& from, const QString& to) {
    std::vector<qsizetype> previous(static_cast<size_t>(to.size()) + 1);
    std::iota(previous.begin(), previous.end(), 0);
    for (qsizetype i = 1; i <= from.size(); ++i) {
        std::vector<qsizetype> current{i};
        for (qsizetype j = 1; j <= to.size(); ++j) {
            const qsizetype replaced = previous[j - 1] + (from[i - 1] == to[j - 1] ? 0 : 1);
            current.push_back(std::min({previous[j] + 1, current[j - 1] + 1, replaced}));
        }
        previous.swap(current);
    }
    return previous.back();
}

QString closestOf(const QString& typed, const QStringList& known) {
    return *std::min_element(known.begin(), known.end(), [&](const QString& a, const QString& b) {
        return editDistance(typed, a) < editDistance(typed, b);
    });
}

// What a mistyped option was most likely meant to be, with the hint to the help.
QString closestOptionHint(const QString& typed, const QStringList& known) {
    return QStringLiteral("; возможно, ") + closestOf(typed, known) + u'.' + helpHint;
}

// An argument that stands where a step or a file is expected but is written like an option.
bool looksLikeOption(const QString& arg) {
    return arg.size() > 1 && arg.startsWith(u'-');
}

const CliStep* findStep(const QString& name) {
    for (const CliStep& step : cliSteps()) {
        if (step.name == name)
            return &step;
    }
    return nullptr;
}

QString unknownStepError(const QString& name) {
    QStringList names;
    for (const CliStep& step : cliSteps())
        names.append(step.name);
    return QStringLiteral("Неизвестный шаг «") + name + QStringLiteral("»; возможно, имелся в виду «") +
           closestOf(name, names) + QStringLiteral("».") + helpHint;
}

// Why an option's value cannot be used, or empty. Blanks alone are no value: the export would
// refuse them only after the import.
QString optionValueError(const QString& option, const QString& value) {
    if (optionsThatNeedAValue.contains(option) && value.trimmed().isEmpty())
        return QStringLiteral("не указано значение ") + option + u'.';
    const qsizetype length = value.trimmed().size();
    if (option == QStringLiteral("--supplier") && length > maxSupplierCodeLength)
        return QStringLiteral("код поставщика длиннее ") + QString::number(maxSupplierCodeLength) +
               QStringLiteral(" знаков: указано ") + QString::number(length) + u'.';
    return QString();
}

// The checks of a step's arguments once they are all read. Returns the error, or empty.
QString checkArguments(const CliStep& step, const StepArguments& arguments) {
    const QString prefix = step.name + QStringLiteral(": ");
    if (arguments.files.size() < step.fileCount)
        return prefix + QStringLiteral("не указан файл.") + helpHint;
    for (auto choice = step.optionChoices.cbegin(); choice != step.optionChoices.cend(); ++choice) {
        const auto given = arguments.options.constFind(choice.key());
        if (given != arguments.options.cend() && !choice.value().contains(given.value()))
            return prefix + choice.key() + QStringLiteral(" принимает ") + choice.value().join(u'|') +
                   QStringLiteral(", а не ") + given.value() + u'.' + helpHint;
    }
    for (const QString& required : step.requiredOptions) {
        if (!arguments.options.contains(required))
            return prefix + QStringLiteral("не указан параметр ") + required + u'.' + helpHint;
    }
    return QString();
}

// Reads one step and what it takes, starting at args[at]; moves `at` past it. The step's files
// and options come in any order, up to the next argument that is neither.
QString parseStep(const QStringList& args, qsizetype& at, QList<PlannedStep>& steps) {
    const CliStep* step = findStep(args[at]);
    if (!step)
        return unknownStepError(args[at]);
    PlannedStep planned{step, {}};
    const QString prefix = step->name + QStringLiteral(": ");
    for (++at; at < args.size(); ++at) {
        const QString& arg = args[at];
        const bool known = step->flags.contains(arg) || step->options.contains(arg);
        if (known && planned.arguments.options.contains(arg))
            return prefix + QStringLiteral("параметр ") + arg + QStringLiteral(" указан дважды.") + helpHint;
        if (step->flags.contains(arg)) {
            planned.arguments.options.insert(arg, QString());
        } else if (step->options.contains(arg)) {
            if (++at >= args.size())
                return prefix + QStringLiteral("не указано значение ") + arg + u'.' + helpHint;
            if (const QString error = optionValueError(arg, args[at]); !error.isEmpty())
                return prefix + error + helpHint;
            planned.arguments.options.insert(arg, args[at]);
        } else if (arg.startsWith(QStringLiteral("--"))) {
            // An option of the whole run mistyped after a step is meant for the run.
            const QStringList accepted = step->options + step->flags + globalOptions;
            if (step->options.isEmpty() && step->flags.isEmpty() &&
                editDistance(arg, closestOf(arg, accepted)) > maxTypingSlips)
                return prefix + QStringLiteral("шаг не принимает параметров, а указан ") + arg + u'.' +
                       helpHint;
            return prefix + QStringLiteral("неизвестный параметр ") + arg + closestOptionHint(arg, accepted);
        } else if (planned.arguments.files.size() < step->fileCount) {
            planned.arguments.files.append(arg);
        } else {
            break;
        }
    }
    const QString error = checkArguments(*step, planned.arguments);
    if (error.isEmpty())
        steps.append(planned);
    return error;
}

// Why the program cannot work in the folder, or empty: the references are read and the
// exports written there, so it must be a folder that the system can reach.
QString homeFolderError(const QString& home) {
    if (const QString tooLong = base::pathTooLongReason(home); !tooLong.isEmpty())
        return QStringLiteral("папка программы недоступна: ") + tooLong + u'.';
    const QFileInfo folder(home);
    if (!folder.exists())
        return QStringLiteral("папка программы «") + home + QStringLiteral("» не найдена.");
    if (!folder.isDir())
        return QStringLiteral("«") + home + QStringLiteral("» - не папка.");
    return QString();
}

// Takes `--home DIR` out of the arguments, wherever it stands. Returns the error, or empty.
QString takeHome(QStringList& args, QString& home) {
    bool taken = false;
    for (qsizetype at = args.indexOf(homeOption); at >= 0; at = args.indexOf(homeOption, at)) {
        if (at + 1 >= args.size() || args[at + 1].isEmpty())
            return homeOption + QStringLiteral(": не указана папка программы.") + helpHint;
        if (taken)
            return homeOption + QStringLiteral(": папка программы указана дважды.") + helpHint;
        home = args[at + 1];
        taken = true;
        args.remove(at, 2);
    }
    const QString folderError = taken ? homeFolderError(home) : QString();
    return folderError.isEmpty() ? QString() : homeOption + QStringLiteral(": ") + folderError + helpHint;
}

// A byte that is not UTF-8 reaches the program as U+FFFD (on Windows, an unpaired surrogate):
// such a value would be written into a package or looked up as a file name as something else
// than what was typed.
QString undecodableArgumentError(const QStringList& args) {
    for (qsizetype at = 0; at < args.size(); ++at) {
        if (args[at].contains(QChar::ReplacementCharacter) || !args[at].isValidUtf16())
            return QStringLiteral("Аргумент ") + QString::number(at + 1) +
                   QStringLiteral(" командной строки содержит байты не в кодировке UTF-8.") + helpHint;
    }
    return QString();
}

} // namespace

CommandLine parseCommandLine(const QStringList& programArgs) {
    CommandLine line;
    line.error = undecodableArgumentError(programArgs.mid(1));
    if (!line.error.isEmpty())
        return line;
    QStringList args = splitOptionValues(programArgs.mid(1));
    if (std::any_of(args.begin(), args.end(), asksForUsage)) {
        line.request = CommandLine::Request::ShowUsage;
        return line;
    }
    if (args.contains(QStringLiteral("--version"))) {
        line.request = CommandLine::Request::ShowVersion;
        return line;
    }
    line.error = takeHome(args, line.home);
    if (!line.error.isEmpty())
        return line;
    if (!args.isEmpty() && args.first() == QStringLiteral("help")) {
        line.request = CommandLine::Request::ShowUsage;
        return line;
    }
    for (qsizetype at = 0; at < args.size() && line.error.isEmpty();) {
        if (looksLikeOption(args[at]))
            line.error = QStringLiteral("Неизвестный параметр ") + args[at] +
                         closestOptionHint(args[at], globalOptions);
        else
            line.error = parseStep(args, at, line.steps);
    }
    if (line.error.isEmpty() && line.steps.isEmpty())
        line.error = QStringLiteral("Не указан ни один шаг.") + helpHint;
    return line;
}

QStringList usageLines() {
    QStringList lines{
        QStringLiteral("Использование: tarvolin-cli [--home ПАПКА] ШАГ [ШАГ ...]"),
        QStringLiteral("Шаги выполняются по порядку над одной и той же таблицей записей и выборкой."),
        QStringLiteral("Параметры пишутся как --имя значение или --имя=значение, до или после файла шага."),
        QString(),
        QStringLiteral("Шаги:"),
    };
    for (const CliStep& step : cliSteps())
        lines.append(QStringLiteral("  ") + step.usage);
    lines << QString()
          << QStringLiteral(
                 "  --home ПАПКА   папка программы: в ней лежат справочники, в неё пишутся выгрузки;")
          << QStringLiteral(
                 "                 по умолчанию папка, где лежит tarvolin-cli; может стоять в любом "
                 "месте строки")
          << QStringLiteral("  --help, -h, help   эта справка;  --version   версия программы") << QString()
          << QStringLiteral("Журнал выводится в стандартный вывод, ошибки командной строки и сбои - в поток "
                            "ошибок. Когда шаг выводит в стандартный вывод данные (dump-storage -, "
                            "dump-selection -, journal, summary без --to или с --to -), журнал выводится в "
                            "поток ошибок, чтобы данные стояли в выводе одни.")
          << QStringLiteral("Код выхода: 0 - без ошибок; 1 - шаг сообщил об ошибке в журнале; 2 - ошибка в "
                            "командной строке; 3 - шаг прерван сбоем (в том числе записью в закрытый канал "
                            "или на полный диск); 130 - прерван по Ctrl+C.");
    return lines;
}

bool CommandLine::writesToStandardOutput() const {
    return std::any_of(steps.cbegin(), steps.cend(), [](const PlannedStep& planned) {
        return planned.step->writesToStandardOutput &&
               planned.step->writesToStandardOutput(planned.arguments);
    });
}

void printLine(FILE* stream, const QString& line) {
    writeText(stream, base::visibleText(line).toUtf8() + '\n');
}

} // namespace cli
