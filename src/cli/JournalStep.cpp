/*
 * Defines the journal step, which does one of three things: withdraws a package, verifies the
 * journal or lists the packages. The first two return the session's Outcome directly; the listing
 * is built as CSV text in memory by listText and written to standard output in one call. The
 * step's writesToStandardOutput predicate has to agree with the branches in run, since it decides
 * where the log goes.
 */
#include "cli/CliSteps.h"
#include "cli/ConsoleText.h"
#include "session/Session.h"
#include "store/ValueHelpers.h"

namespace cli {

namespace {

const QString withdrawOption = QStringLiteral("--withdraw");
const QString verifyFlag = QStringLiteral("--verify");

// An invalid QDateTime gives an empty string, so its field stays blank.
QString shownTime(const QDateTime& time) {
    return time.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

// Takes one line's fields in order and ends it with a bare newline; the fields "a", "b" become
// "a;b".
void appendLine(QByteArray& out, const QStringList& fields) {
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out.append(';');
        store::appendCsvField(out, fields[i].toUtf8(), ';');
    }
    out.append('\n');
}

// The packages, newest first: captions, then one line a package.
QByteArray listText(const std::vector<journal::PackageEntry>& packages) {
    // The captions and the values below are matched by position alone: a column added to one list
    // needs its partner at the same place in the other. No packages give the caption line by
    // itself. Several source files are joined with ", " into one field, so the column count stays
    // the same.
    QByteArray out;
    appendLine(out,
               {QStringLiteral("Дата"), QStringLiteral("Файл"), QStringLiteral("Папка"),
                QStringLiteral("Код поставщика"), QStringLiteral("Решений"), QStringLiteral("Выплат"),
                QStringLiteral("Связанных лиц"), QStringLiteral("Записей"), QStringLiteral("Учётная запись"),
                QStringLiteral("Версия программы"), QStringLiteral("Состояние"), QStringLiteral("SHA-256"),
                QStringLiteral("Исходные файлы")});
    for (const journal::PackageEntry& entry : packages)
        appendLine(out, {shownTime(entry.writtenAt), entry.fileName, entry.folder, entry.supplierCode,
                         QString::number(entry.decisions), QString::number(entry.payments),
                         QString::number(entry.relatedPersons), QString::number(entry.recordCount),
                         entry.account, entry.programVersion, session::packageStateText(entry), entry.sha256,
                         entry.sourceFiles.join(QStringLiteral(", "))});
    return out;
}

} // namespace

// journal [--withdraw FILE] [--verify]: the export journal's packages on standard output, or a
// rejected package marked withdrawn, or SQLite's check of the journal.
CliStep journalStep() {
    return {.name = QStringLiteral("journal"),
            .options = {withdrawOption},
            .usage = QStringLiteral("journal [--withdraw ФАЙЛ] [--verify]  список пакетов журнала выгрузок; "
                                    "отметить пакет как отклонённый; проверить журнал"),
            .run =
                [](session::Session& session, const StepArguments& args) {
                    // Withdrawal is tested first, so with both options given the journal is not
                    // verified.
                    if (args.options.contains(withdrawOption))
                        return session.withdrawPackage(args.options.value(withdrawOption));
                    if (args.options.contains(verifyFlag))
                        return session.verifyJournal();
                    const session::JournalListing listing = session.listPackages();
                    // On an error nothing is written, not even captions, so a failed read cannot
                    // pass for an empty journal; the error travels in the returned Outcome.
                    if (!listing.reportedError())
                        writeToStandardOutput(listText(listing.packages));
                    return base::Outcome(listing);
                },
            .flags = {verifyFlag},
            .writesToStandardOutput =
                [](const StepArguments& args) {
                    // True for the plain listing alone: "journal --verify" gives false, as it
                    // prints no data.
                    return !args.options.contains(withdrawOption) && !args.options.contains(verifyFlag);
                }};
}

} // namespace cli
