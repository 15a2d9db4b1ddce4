/*
 * Builds the two steps that dump the session's record tables, all records or the selection, as
 * CSV. Both hand their table to dumpRecordTable, which makes the complete text in memory before it
 * touches the target, then writes it to standard output or replaces the named file. A failed file
 * write throws OperationError, so the step returns its Outcome with the target's name after a
 * successful dump.
 */
#include "cli/CliSteps.h"

#include "base/OperationError.h"
#include "base/WholeFile.h"
#include "cli/ConsoleText.h"
#include "config/ProgramConstants.h"
#include "session/Session.h"
#include "store/RecordTable.h"
#include "store/ValueHelpers.h"

namespace cli {

namespace {

// Separators go before each column but the first, so N columns give N-1 of them and no trailing
// one. A table without rows still yields the caption line. recordCaptions must hold at least
// storageDataColCount entries, in the table's column order.
QByteArray dumpText(const store::RecordTable& table) {
    QByteArray out;
    for (int column = 0; column < storageDataColCount; ++column) {
        if (column > 0)
            out.append(';');
        store::appendCsvField(out, recordCaptions[column].toUtf8(), ';');
    }
    out.append('\n');
    for (int row = 0; row < table.rowCount(); ++row) {
        for (int column = 0; column < storageDataColCount; ++column) {
            if (column > 0)
                out.append(';');
            store::appendCsvField(out, table.cellUtf8(row, column), ';');
        }
        out.append('\n');
    }
    return out;
}

// Writes a record table as ';'-separated UTF-8 text, captions first ("-" is standard output).
void dumpRecordTable(const store::RecordTable& table, const QString& target) {
    const QByteArray text = dumpText(table);
    if (target == standardOutputName) {
        writeToStandardOutput(text);
        return;
    }
    // The user named the file: it is replaced, but only by a complete dump.
    const base::WriteResult written = base::writeWholeFile(
        target, base::Naming::Exact, [&text](QFileDevice& file) { return base::writeAll(file, text); });
    // The two-argument arg() fills both places in one pass, so a "%2" inside the file name is not
    // taken for a placeholder.
    if (!written.error.isEmpty())
        throw base::OperationError(
            QStringLiteral("Не удалось записать файл %1: %2").arg(target, written.error));
}

// value(0) gives an empty string for an empty list, so this can be asked without a file;
// "dump-storage -" gives true, "dump-storage out.csv" false.
bool dumpsToStandardOutput(const StepArguments& args) {
    return args.files.value(0) == standardOutputName;
}

} // namespace

CliStep dumpStorageStep() {
    return {
        .name = QStringLiteral("dump-storage"),
        .fileCount = 1,
        .usage = QStringLiteral(
            "dump-storage ФАЙЛ|-            записать таблицу всех записей в CSV («-» - стандартный вывод)"),
        .run =
            [](session::Session& session, const StepArguments& args) {
                // files[0] exists here: with fileCount 1 the command line is refused when the file
                // is missing.
                dumpRecordTable(session.storage(), args.files[0]);
                return base::Outcome{.files = {args.files[0]}};
            },
        .writesToStandardOutput = dumpsToStandardOutput};
}

CliStep dumpSelectionStep() {
    return {.name = QStringLiteral("dump-selection"),
            .fileCount = 1,
            .usage = QStringLiteral(
                "dump-selection ФАЙЛ|-          записать выборку в CSV («-» - стандартный вывод)"),
            .run =
                [](session::Session& session, const StepArguments& args) {
                    dumpRecordTable(session.selection(), args.files[0]);
                    return base::Outcome{.files = {args.files[0]}};
                },
            .writesToStandardOutput = dumpsToStandardOutput};
}

} // namespace cli
