/*
 * Carries out the program's operations on record tables: CSV files are imported into the storage,
 * completed from the reference workbooks, copied by filter into a selection, then checked,
 * summarised or exported, with the export journal guarding against sending a record twice. Public
 * operations run mostly through recorded(), which fills in the outcome's errors and warnings from
 * the log, so a log line decides what the caller sees as failed. The steps share the storage, the
 * selection, the list of imported files and the enriched flag. Enriching and a successful import
 * both empty the selection, so selecting comes after them. Checking and summarising fall back to
 * the whole storage when the selection is empty.
 */
#include "session/Session.h"

#include "base/WholeFile.h"
#include "check/CheckReport.h"
#include "export/ExportCommon.h"
#include "import/CsvImport.h"
#include "journal/JournalError.h"
#include "refs/Enrichment.h"
#include "refs/ReferenceLoading.h"
#include "store/FactKey.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <charconv>

namespace session {

namespace {
// Shared by the package and the regional export, which log it when the operator cancels.
const QString exportCancelledLine =
    QStringLiteral("Выгрузка отменена оператором, файлы и папки этой выгрузки не оставлены");

// The facts of a file's records, sorted, each once.
std::vector<store::FactKey> distinctFacts(std::vector<store::FactKey> keys) {
    // The order matters twice: std::unique drops only equal neighbours, and refusedAsSameFacts
    // hands the result to std::includes, which needs sorted ranges.
    store::sortByKey(keys, [](const store::FactKey& key) { return store::keyOrder(key); });
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

// The record's number as the storage numbered it; 0 when the cell holds none.
int recordNumberOf(const store::RecordRow& row) {
    // from_chars leaves `number` untouched when the text does not start with digits or the value
    // overflows an int, so both give 0. Reading stops at the first character that is no digit:
    // "12a" gives 12.
    const QByteArrayView text = row.utf8(Col_NomerZapisi);
    int number = 0;
    std::from_chars(text.data(), text.data() + text.size(), number);
    return number;
}

} // namespace

Session::Session(const QString& programDir, base::TimeAndChance chance, QObject* parent)
    : QObject(parent), folder_(programDir), chance_(std::move(chance)) {}

// Notes how many lines the log has, runs the use case and then attributes every error and warning
// logged since to its outcome. Calls nest: in convert each step counts its own lines, and the
// outer call overwrites the counts with those of the whole run. An exception passes through, and
// no outcome is returned then.
template <typename UseCase> auto Session::recorded(UseCase&& useCase) {
    const qsizetype from = log_.lineCount();
    auto outcome = useCase();
    outcome.errors = log_.errorsSince(from);
    outcome.warnings = log_.warningsSince(from);
    return outcome;
}

// Turns the cancellation exception into a log line and a flag. `outcome` keeps whatever `part` had
// stored in it before the exception; where `part` assigns the result of one call, a cancelled call
// leaves the outcome as it was. Other exceptions go on to the caller.
template <typename Part>
void Session::unlessCancelled(const QString& cancelledLine, base::Outcome& outcome, Part&& part) {
    try {
        part();
    } catch (const base::OperationCancelled&) {
        log_.line(cancelledLine);
        outcome.cancelled = true;
    }
}

// loadReferences counts its own log lines, but this outer count replaces them, so an error from
// opening the journal is reported as well.
base::Outcome Session::start() {
    return recorded([this] {
        logStartParameters();
        return loadReferences();
    });
}

void Session::logStartParameters() {
    log_.heading(QStringLiteral("Определение стартовых параметров"));
    log_.line(QStringLiteral("Папка приложения: ") + folder_.mainDir);
    if (!folder_.mainDirWritable)
        log_.line(
            QStringLiteral("Папка приложения закрыта для записи: экспортируемые файлы будут выгружаться "
                           "в папку документов пользователя ") +
            folder_.exportDir);
    log_.line(QStringLiteral("Путь к справочнику организаций: ") + folder_.organisationsWorkbook);
    log_.line(QStringLiteral("Путь к справочнику мер: ") + folder_.measuresWorkbook);
    log_.line(QStringLiteral("Путь куда будут выгружаться экспортируемые файлы: ") + folder_.exportDir);
    log_.line(QStringLiteral("Журнал выгрузок: ") + journal_.path());
    // The result is ignored on purpose of the flow: a journal that does not open is logged as an
    // error, and the references are loaded all the same.
    journalOpened();
}

// For callers that report the reason themselves. The package export and the summary call
// journal_.open directly instead, because they pass the reason on in a refusal or a warning.
bool Session::journalOpened() {
    const QString error = journal_.open(log_);
    if (!error.isEmpty())
        log_.error(error);
    return error.isEmpty();
}

base::Outcome Session::loadReferences() {
    return recorded([this] {
        refs::loadReferences(folder_.organisationsWorkbook, folder_.measuresWorkbook, references_, log_);
        // The filter lists are rebuilt from what references_ holds after the load, whatever the
        // load logged, so the window offers the same names the later steps work with.
        emit filterListsChanged(refs::filterItems(references_.organisations, sprOrg_Name),
                                refs::filterItems(references_.measures, sprMera_Name));
        return base::Outcome{};
    });
}

base::Outcome Session::importEgisso(const QString& path) {
    return importRecords(imports::egissoLayout(), path);
}

base::Outcome Session::importSfr(const QString& path) {
    return importRecords(imports::sfrLayout(), path);
}

// Recognises the layout from the file and hands the import to importRecords. The log count covers
// both the refusal of an unrecognised file and the import itself.
FileImportOutcome Session::importFile(const QString& path) {
    return recorded([&] {
        FileImportOutcome outcome;
        const imports::LayoutRecognition recognition = imports::recognizeLayout(path);
        // Entered before the layout is tested, so a refused file is listed too, with an empty
        // layout.
        outcome.files.push_back({path, recognition.layout});
        if (!recognition.layout) {
            refuseUnrecognised(path, recognition.readError);
            return outcome;
        }
        // Only the base part is assigned, which keeps the `files` entry made above.
        static_cast<base::Outcome&>(outcome) =
            importRecords(*recognition.layout, path,
                          QStringLiteral("Файл ") + path + QStringLiteral(" распознан как ") +
                              recognition.layout->kind.toString());
        return outcome;
    });
}

// Imports the files in the given order, adding up their records. A refused or unreadable file does
// not stop the rest, but a cancelled one does: when the second of three is cancelled, the first
// stays imported, the second is listed without records and the third is not tried.
FileImportOutcome Session::importFiles(const QStringList& paths) {
    return recorded([&] {
        FileImportOutcome all;
        if (paths.size() > 1) {
            log_.heading(QStringLiteral("Импорт нескольких файлов"));
            log_.line(QStringLiteral("Файлов к импорту: ") + QString::number(paths.size()) +
                      QStringLiteral(", они импортируются по очереди"));
        }
        for (const QString& path : paths) {
            const FileImportOutcome one = importFile(path);
            all.files.insert(all.files.end(), one.files.cbegin(), one.files.cend());
            all.records += one.records;
            // An assignment, not a comparison: the flag is carried to the total and ends the loop
            // in one step.
            if ((all.cancelled = one.cancelled))
                break;
        }
        return all;
    });
}

// Finds the plainest reason for the refusal. The order of the tests counts: a missing path would
// also fail the isFile test, and the read error comes after the cases that can be named more
// exactly. The header message is left for a file that was read but matched no layout.
void Session::refuseUnrecognised(const QString& path, const QString& readError) {
    log_.heading(QStringLiteral("Импорт данных из файла CSV"));
    const QFileInfo file(path);
    if (!file.exists()) {
        log_.error(QStringLiteral("Файл ") + path + QStringLiteral(" не найден, импорт не выполнен"));
    } else if (!file.isFile()) {
        log_.error(path + QStringLiteral(" не является файлом, импорт не выполнен"));
    } else if (file.size() == 0) {
        log_.error(QStringLiteral("Файл ") + path + QStringLiteral(" пуст, импорт не выполнен"));
    } else if (!readError.isEmpty()) {
        log_.error(QStringLiteral("Не удалось прочитать файл ") + path + QStringLiteral(": ") + readError);
    } else {
        log_.error(QStringLiteral("Файл ") + path +
                   QStringLiteral(" не импортирован: его первая строка не похожа на заголовок ни файла, "
                                  "подготовленного к загрузке в ЕГИССО (RecType;LMSZID;categoryID;…), ни "
                                  "выписки из СФР (Внутренний ГУИД ЛМСЗ;Код ОНМСЗ;…)"));
    }
}

// A file is taken whole or not at all. A file taken is numbered on from the records before it
// and empties the selection; the log ends with the errors and the row count. A file not found,
// not read or refused as imported before, and a cancelled import, change nothing, the
// selection included: the operator's selection of a moment ago is not lost to a wrong path, and
// the same payments twice in storage would go into the package twice under new record numbers.
base::Outcome Session::importRecords(const imports::Layout& layout, const QString& path,
                                     const QString& note) {
    return recorded([&] {
        base::Outcome outcome;
        std::optional<imports::FileFingerprint> fingerprint;
        bool refused = false;
        // Keeps the fingerprint for the entry made once the file is taken. `refused` lets the code
        // after the import return at once, without the closing line on the row count.
        const imports::Admission admission = [&](const imports::FileFingerprint& read) {
            fingerprint = read;
            refused = refusedAsImported(path, read);
            return !refused;
        };
        // Marks where the new file's rows begin. The record count, the first record number and the
        // cut that takes a refused file out again are all worked out from it.
        const int rowsBefore = storage_.rowCount();
        const qsizetype importLines = log_.lineCount();
        QString errors;
        unlessCancelled(QStringLiteral("Импорт файла ") + path +
                            QStringLiteral(" отменён, записи файла не добавлены"),
                        outcome, [&] {
                            errors = imports::importFile(layout, path, storage_, chance_.today(), log_,
                                                         progress_, admission, note);
                        });
        if (outcome.cancelled || refused)
            return outcome;
        // A file that is not there says so in the log itself; one that was not read returns why.
        if (errors.isEmpty() && log_.errorsSince(importLines).isEmpty()) {
            // This comparison needs the new rows in the storage, so it runs after the import and
            // undoes it: with 100 rows before and 20 added, a refusal cuts the table back to 100.
            // Nothing else has changed by then, neither the selection nor the list of imported
            // files.
            if (refusedAsSameFacts(path, rowsBefore)) {
                storage_.truncate(rowsBefore);
                return outcome;
            }
            outcome.records = storage_.rowCount() - rowsBefore;
            // New records are not completed yet.
            if (outcome.records != 0)
                enriched_ = false;
            // Row indexes start at 0 and record numbers at 1. After 100 earlier rows, a file of 20
            // records is entered with first number 101 and covers 101 to 120; refusedAsSameFacts
            // and sourceFilesOf both rely on these ranges.
            if (fingerprint)
                importedFiles_.append({*fingerprint, path, rowsBefore + 1, outcome.records});
            store::renumberRecords(storage_);
            log_.line(QStringLiteral("Записи перенумерованы"));
            emptySelection();
            emit storageChanged();
            emit fileImported(path);
        } else if (!errors.isEmpty()) {
            log_.error(QStringLiteral("Обнаружены следующие ошибки: ") + errors);
        }
        log_.line(QStringLiteral("В таблице ") + QString::number(storage_.rowCount()) +
                  QStringLiteral(" записей"));
        return outcome;
    });
}

// Looks for an earlier file with an equal fingerprint, whatever its path. The import number in the
// message is the position in importedFiles_ counted from 1, so refused files take no number.
bool Session::refusedAsImported(const QString& path, const imports::FileFingerprint& fingerprint) {
    const auto earlier =
        std::find_if(importedFiles_.cbegin(), importedFiles_.cend(),
                     [&](const ImportedFile& file) { return file.fingerprint == fingerprint; });
    if (earlier == importedFiles_.cend())
        return false;
    log_.error(QStringLiteral("Файл ") + path + QStringLiteral(" совпадает по содержимому с файлом ") +
               earlier->path + QStringLiteral(", уже импортированным в этом сеансе (импорт № ") +
               QString::number(earlier - importedFiles_.cbegin() + 1) +
               QStringLiteral("), записи файла не добавлены"));
    return true;
}

// The facts are worked out only when there is an earlier file to compare with, which there
// usually is not. Records are numbered from file to file, so an earlier file's rows begin at its
// first record number.
bool Session::refusedAsSameFacts(const QString& path, int rowsBefore) {
    // std::includes finds an empty range in any other, so without this test a file that brought no
    // records would be refused as a repeat of the first import.
    const int newRows = storage_.rowCount() - rowsBefore;
    if (newRows == 0 || importedFiles_.isEmpty())
        return false;
    const QDate today = chance_.today();
    const std::vector<store::FactKey> facts =
        distinctFacts(store::factKeys(storage_, rowsBefore, newRows, today));
    // The new file is refused when one earlier file holds all its facts: after a file with A, B
    // and C, a file with A and B is refused, and one with A, B and D is taken. Repeats inside a
    // file make no difference, since both sides are reduced to distinct facts.
    const auto earlier =
        std::find_if(importedFiles_.cbegin(), importedFiles_.cend(), [&](const ImportedFile& file) {
            // The first record number less one is the row index, 101 giving row 100. This holds as
            // long as rows of the storage are neither reordered nor removed from its middle.
            const std::vector<store::FactKey> earlierFacts =
                distinctFacts(store::factKeys(storage_, file.firstRecordNumber - 1, file.recordCount, today));
            return std::includes(earlierFacts.cbegin(), earlierFacts.cend(), facts.cbegin(), facts.cend());
        });
    if (earlier == importedFiles_.cend())
        return false;
    log_.error(QStringLiteral("Файл ") + path + QStringLiteral(" содержит те же записи, что и файл ") +
               earlier->path + QStringLiteral(", уже импортированный в этом сеансе (импорт № ") +
               QString::number(earlier - importedFiles_.cbegin() + 1) +
               QStringLiteral("), записи файла не добавлены"));
    return true;
}

// A selection made earlier does not outlast this step, so select has to come after it, as convert
// orders them. The enriched flag stays set until an import adds records.
base::Outcome Session::enrich() {
    return recorded([this] {
        refs::enrich(storage_, references_, log_);
        enriched_ = true;
        emit storageChanged();
        emit selectionChanged();
        emptySelection();
        return base::Outcome{};
    });
}

// Adds to the selection rather than replacing it. The outcome counts only the records added, so
// repeating the same filter gives 0 without an error.
base::Outcome Session::select(const store::SelectionFilter& filter) {
    return recorded([&] {
        // The normalised filter is both logged and applied, so the log shows the values that were
        // really compared.
        const store::SelectionFilter wanted = filter.normalised();
        log_.heading(QStringLiteral("Добавление данных в выборку"));
        log_.line(QStringLiteral("Формирую выборку на основе данных: ОНМСЗ: ") + wanted.organisation +
                  QStringLiteral(" Мера: ") + wanted.measure + QStringLiteral(" СНИЛС: ") + wanted.snils);
        const store::SelectionOutcome selected = store::selectRecords(storage_, wanted, selection_);
        if (selected.added == 0 && selected.alreadySelected == 0)
            log_.line(QStringLiteral("Выборка завершена: ни одна запись не подходит под условия выборки"));
        else
            log_.line(QStringLiteral("Выборка завершена, добавлено записей: ") +
                      QString::number(selected.added));
        if (selected.alreadySelected > 0)
            log_.line(QStringLiteral("Пропущено записей, уже находящихся в выборке: ") +
                      QString::number(selected.alreadySelected));
        emit selectionChanged();
        return base::Outcome{.records = selected.added};
    });
}

base::Outcome Session::clearSelection() {
    return recorded([this] {
        emptySelection();
        return base::Outcome{};
    });
}

void Session::emptySelection() {
    selection_.clear();
    emit selectionChanged();
    log_.line(store::selectionClearedLine());
}

// The export has said in the log that the selection is emptied.
void Session::emptySelectionIfAsked(const exports::ExportOutcome& outcome) {
    if (!outcome.selectionToEmpty)
        return;
    selection_.clear();
    emit selectionChanged();
}

// Answers the question put to the operator before an export. A journal that cannot be opened or
// read gives the same empty outcome as one that knows none of the records; the reason is not
// logged here.
SentBeforeOutcome Session::sentBefore() {
    SentBeforeOutcome outcome;
    if (!journal_.open(log_).isEmpty())
        return outcome; // the export says why
    try {
        const SentBefore sent = journal_.sentBefore(store::RecordKeys(selection_, chance_.today()));
        outcome.count = sent.count;
        outcome.packageFile = sent.packageFile;
        outcome.packageTime = sent.packageTime;
        outcome.correctionCount = sent.correctionCount;
        outcome.correctionPackageFile = sent.correctionPackageFile;
        outcome.correctionPackageTime = sent.correctionPackageTime;
    } catch (const journal::JournalError&) {
        // The export meets the same failure and says why.
    }
    return outcome;
}

// guardWithJournal completes the request first. A journal that fails does not end the operation
// here: its reason travels in request.refusal to the export, which reports it.
exports::PackageOutcome Session::exportPackage(const QString& supplierCode, ResendChoice resend) {
    return recorded([&] {
        exports::PackageOutcome outcome;
        exports::PackageRequest request{selection_,        references_, supplierCode,
                                        folder_.exportDir, enriched_,   &progress_};
        guardWithJournal(request, resend);
        unlessCancelled(exportCancelledLine, outcome,
                        [&] { outcome = exports::exportPackage(request, chance_, log_); });
        emptySelectionIfAsked(outcome);
        return outcome;
    });
}

// The records the journal holds back are marked, unless the operator chose to send them; the
// corrections and changed personal data it finds are named whatever the choice.
void Session::guardWithJournal(exports::PackageRequest& request, ResendChoice resend) {
    request.refusal = journal_.open(log_);
    if (!request.refusal.isEmpty())
        return;
    try {
        const auto keys = std::make_shared<const store::RecordKeys>(selection_, chance_.today());
        std::optional<qint64> refuseSentAfter;
        // When the operator sends both kinds, the journal is not asked: no row is marked and
        // refuseSentAfter stays empty.
        if (!resend.sentBefore || !resend.corrections) {
            SentBefore sent = journal_.sentBefore(*keys);
            request.pastExportLines = pastExportLines(sent, selection_, *keys, resend.corrections);
            request.sentBeforeReason = QStringLiteral("Записи уже выгружались (") + sent.packages +
                                       QStringLiteral("), в пакет не включены: ");
            // Lifts the marks the operator chose to override. With sentBefore allowed and
            // corrections not, a row marked Sent becomes None, while a row marked Corrects is
            // still held back.
            for (exports::PastExport& past : sent.rows) {
                if ((past == exports::PastExport::Sent && resend.sentBefore) ||
                    (past == exports::PastExport::Corrects && resend.corrections))
                    past = exports::PastExport::None;
            }
            // Comes after pastExportLines, which needs the marks as the journal gave them. Only
            // `rows` is moved out, so lastPackageId can still be read below.
            request.pastExports = std::move(sent.rows);
            if (!resend.sentBefore)
                refuseSentAfter = sent.lastPackageId;
        }
        // The account outlives this function inside the request, hence the shared keys and a
        // callback that captures only `this`. The source files are worked out through the callback
        // because the rows that enter the package are not known yet.
        request.account = journal_.account(
            keys, chance_, [this](const std::vector<int>& rows) { return sourceFilesOf(rows); },
            refuseSentAfter, log_);
    } catch (const journal::JournalError& error) {
        request.refusal = error.message();
    }
}

// Records are numbered on from file to file, so a record's number tells the file it came from.
QStringList Session::sourceFilesOf(const std::vector<int>& selectionRows) const {
    // The rows are read in the selection's order, not the package's, which jumps about the memory.
    std::vector<bool> inPackage(static_cast<size_t>(selection_.rowCount()));
    // Each number given must be a row of the current selection, since it is used as an index
    // unchecked.
    for (const int row : selectionRows)
        inPackage[static_cast<size_t>(row)] = true;
    std::vector<bool> used(static_cast<size_t>(importedFiles_.size()));
    for (int row = 0; row < selection_.rowCount(); ++row) {
        if (!inPackage[static_cast<size_t>(row)])
            continue;
        const int number = recordNumberOf(selection_.row(row));
        // The upper bound is exclusive: a file with first number 101 and 20 records matches 120
        // but not 121. A number of 0, from a cell without one, matches no file because first
        // numbers start at 1.
        for (qsizetype file = 0; file < importedFiles_.size(); ++file) {
            const ImportedFile& imported = importedFiles_[file];
            if (number >= imported.firstRecordNumber &&
                number < imported.firstRecordNumber + imported.recordCount)
                used[static_cast<size_t>(file)] = true;
        }
    }
    // Built in a second pass so that the paths come in import order, one for each import that
    // contributed a row.
    QStringList files;
    for (qsizetype file = 0; file < importedFiles_.size(); ++file) {
        if (used[static_cast<size_t>(file)])
            files.append(importedFiles_[file].path);
    }
    return files;
}

base::Outcome Session::exportRegional(const exports::RegionalRequest& request) {
    return recorded([&] {
        exports::ExportOutcome outcome;
        unlessCancelled(exportCancelledLine, outcome, [&] {
            outcome = exports::exportRegional({selection_,
                                               references_,
                                               enriched_,
                                               {folder_.regionalTemplate, folder_.exportDir},
                                               &progress_},
                                              request, chance_, log_);
        });
        emptySelectionIfAsked(outcome);
        // The selection flag has been acted on above, so only the base part is returned to the
        // caller.
        return base::Outcome(outcome);
    });
}

base::Outcome Session::checkRecords() {
    return recorded([this] {
        base::Outcome outcome;
        const bool wholeStorage = selection_.isEmpty();
        // Both operands are tables that live in the session, so this binds a reference and copies
        // no records.
        const store::RecordTable& records = wholeStorage ? storage_ : selection_;
        log_.heading(wholeStorage ? QStringLiteral("Проверка всех записей")
                                  : QStringLiteral("Проверка записей выборки"));
        unlessCancelled(QStringLiteral("Проверка отменена оператором, отчёт о проверке не оставлен"), outcome,
                        [&] { checkAndReport(records, outcome); });
        return outcome;
    });
}

base::Outcome Session::convert(const QString& path, const QString& supplierCode, bool checkFirst,
                               ResendChoice resend) {
    return recorded([&] {
        // Decides after each step whether the next may run. The progress object is asked as well,
        // because enrich and select do not take it and would not notice a cancel requested while
        // they ran.
        const auto goesOn = [this](base::Outcome& outcome) {
            outcome.cancelled = outcome.cancelled || progress_.cancelRequested();
            return !outcome.cancelled && !outcome.reportedError();
        };
        base::Outcome outcome = importEgisso(path);
        // Each step's outcome replaces the one before, and the chain stops at the first step that
        // was cancelled or logged an error. With checkFirst, a check that finds errors therefore
        // prevents the export. The outcome returned carries the records and files of the last step
        // run, but the error counts of the whole run.
        if (goesOn(outcome) && goesOn(outcome = enrich()) && goesOn(outcome = select({})) &&
            (!checkFirst || goesOn(outcome = checkRecords())))
            outcome = exportPackage(supplierCode, resend);
        return outcome;
    });
}

SummaryOutcome Session::summarise() {
    return recorded([this] {
        SummaryOutcome outcome;
        outcome.wholeStorage = selection_.isEmpty();
        const store::RecordTable& records = outcome.wholeStorage ? storage_ : selection_;
        // The marks are by row, so they must be asked for the very table that is summarised.
        outcome.summary =
            exports::summariseRecords(records, references_, sentBeforeOf(records), chance_.today());
        outcome.records = records.rowCount();
        log_.line((outcome.wholeStorage ? QStringLiteral("Сводка по всем записям (выборка пуста): записей ")
                                        : QStringLiteral("Сводка по записям выборки: записей ")) +
                  QString::number(outcome.records) + QStringLiteral(", строк сводки ") +
                  QString::number(outcome.summary.rows.size()) + QStringLiteral(", не войдут в пакет ") +
                  QString::number(outcome.summary.total.leftOutCount()));
        return outcome;
    });
}

// The summary can do without the journal, so a failure to open it or to get an answer becomes one
// warning, and the empty result leaves the rows unmarked.
exports::PastExports Session::sentBeforeOf(const store::RecordTable& records) {
    if (records.isEmpty())
        return {};
    QString error = journal_.open(log_);
    if (error.isEmpty()) {
        try {
            return journal_.sentBefore(store::RecordKeys(records, chance_.today())).rows;
        } catch (const journal::JournalError& failure) {
            error = failure.message();
        }
    }
    log_.warning(QStringLiteral("Записи, выгруженные ранее, не отмечены в сводке: ") + error);
    return {};
}

// A journal that cannot be opened or read gives an empty list plus a logged error; the error count
// tells this apart from a journal with no packages.
JournalListing Session::listPackages() {
    return recorded([this] {
        JournalListing listing;
        if (!journalOpened())
            return listing;
        try {
            listing.packages = journal_.packages();
        } catch (const journal::JournalError& error) {
            log_.error(error.message());
        }
        return listing;
    });
}

// A package is named by its file name, or by its path as the export's log prints it: a path of
// another folder names no package of this journal.
QString Session::packageFileName(const QString& named) const {
    if (!named.contains(u'/') && !named.contains(u'\\'))
        return named;
    const QFileInfo path(QDir::fromNativeSeparators(named));
    // exportDir ends with a separator, which cleanPath drops; absolutePath below has none, so
    // without this the two would not compare equal. A relative path is resolved against the
    // working directory.
    const QString exportFolder =
        QDir::cleanPath(QFileInfo(QDir::fromNativeSeparators(folder_.exportDir)).absoluteFilePath());
#ifdef Q_OS_WIN
    constexpr Qt::CaseSensitivity pathCase = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity pathCase = Qt::CaseSensitive;
#endif
    if (QDir::cleanPath(path.absolutePath()).compare(exportFolder, pathCase) != 0)
        throw journal::JournalError(journal::JournalError::Kind::UnknownPackage, journal_.path(), named);
    return path.fileName();
}

// The name may carry surrounding blanks or be a whole path. packageFileName is called inside the
// try because it throws the same JournalError for a path outside the export folder as the journal
// does for its own failures.
base::Outcome Session::withdrawPackage(const QString& fileName) {
    return recorded([&] {
        log_.heading(QStringLiteral("Журнал выгрузок"));
        if (!journalOpened())
            return base::Outcome{};
        try {
            const journal::PackageEntry entry =
                journal_.withdraw(packageFileName(fileName.trimmed()), chance_.now());
            log_.line(QStringLiteral("Пакет ") + entry.fileName +
                      QStringLiteral(" отмечен как отклонённый: его записи можно выгрузить снова"));
        } catch (const journal::JournalError& error) {
            log_.error(error.message());
        }
        return base::Outcome{};
    });
}

base::Outcome Session::verifyJournal() {
    return recorded([this] {
        log_.heading(QStringLiteral("Журнал выгрузок"));
        if (!journalOpened())
            return base::Outcome{};
        try {
            const QStringList problems = journal_.verify();
            if (problems.isEmpty())
                log_.line(QStringLiteral("Журнал выгрузок ") + journal_.path() +
                          QStringLiteral(" проверен: повреждений не найдено"));
            // Each problem is its own error line, so the outcome's error count is the number of
            // problems found.
            for (const QString& problem : problems)
                log_.error(QStringLiteral("Журнал выгрузок ") + journal_.path() +
                           QStringLiteral(" повреждён: ") + problem);
        } catch (const journal::JournalError& error) {
            log_.error(error.message());
        }
        return base::Outcome{};
    });
}

// The notes for the grids go out once the report is written: a cancelled check marks nothing.
void Session::checkAndReport(const store::RecordTable& records, base::Outcome& outcome) {
    // A cancelled check throws here, or later while the report is written, and skips everything
    // below, so the outcome keeps no records and no report.
    const auto problems = std::make_shared<const check::CheckOutcome>(
        check::checkRecords(records, references_, chance_.today(), enriched_, &progress_));
    const bool noProblem = problems->problems.empty() && problems->referenceProblems.empty();
    // Tested before the success line, so that records whose organisations and measures could not
    // be checked are not declared to have passed. An empty table skips this and may report 0
    // records passed.
    if (!enriched_ && !records.isEmpty())
        log_.error(
            QStringLiteral("Записи не дополнены данными из справочников, организации и меры не "
                           "проверены: сначала нажмите «Добавить данные из справочников» (шаг enrich)"));
    else if (noProblem)
        log_.line(QStringLiteral("Все записи прошли проверку: ") + QString::number(records.rowCount()));
    if (!noProblem) {
        logProblemCounts(*problems);
        const QString report = saveCheckReport(*problems, records);
        if (!report.isEmpty())
            outcome.files.append(report);
    }
    outcome.records = records.rowCount();
    emit recordProblemsFound(check::problemNotes(problems, records));
}

// Errors by kind and the records with one (an error line: the package would be wrong), then
// warnings by kind and the records with one.
void Session::logProblemCounts(const check::CheckOutcome& outcome) {
    // The index into the counts is the ProblemKind value itself. The kinds are logged as plain
    // lines, so only the totals below count as an error or a warning: errors of three kinds add
    // one error to the outcome, not three.
    const auto logKinds = [this](const std::array<int, check::problemKindCount>& counts,
                                 const QString& prefix) {
        for (int kind = 0; kind < check::problemKindCount; ++kind) {
            if (const int count = counts[kind]; count > 0) {
                QString text = prefix + check::problemText(static_cast<check::ProblemKind>(kind));
                // Runs after the prefix is joined on, so the capital falls on the first letter of
                // the whole line: on the problem's text for errors, on the prefix for warnings.
                text[0] = text[0].toUpper();
                log_.line(text + QStringLiteral(": ") + QString::number(count));
            }
        }
    };
    logKinds(outcome.errors, QString());
    if (outcome.recordsWithError > 0)
        log_.error(QStringLiteral("Записей с ошибками: ") + QString::number(outcome.recordsWithError));
    logKinds(outcome.warnings, QStringLiteral("предупреждение: "));
    if (outcome.recordsWithWarning > 0)
        log_.warning(QStringLiteral("Записей с предупреждениями: ") +
                     QString::number(outcome.recordsWithWarning));
}

// The report lies in the export folder under the run's stamp, never over an earlier one.
QString Session::saveCheckReport(const check::CheckOutcome& outcome, const store::RecordTable& records) {
    const QString folderError = base::makeFolder(folder_.exportDir);
    if (!folderError.isEmpty()) {
        log_.error(QStringLiteral("Не удалось создать папку ") + folder_.exportDir + QStringLiteral(": ") +
                   folderError);
        return QString();
    }
    base::removeAbandonedTemporaryFiles(folder_.exportDir, log_);
    const QString path =
        folder_.exportDir + QStringLiteral("Проверка_") + exports::runStamp(chance_) + QStringLiteral(".csv");
    // The path given back by the write, not the one asked for, is what goes into the log and to
    // the caller.
    const base::WriteResult written = check::writeReport(outcome, records, references_, path, &progress_);
    if (!written.error.isEmpty()) {
        log_.error(QStringLiteral("Не удалось записать файл ") + path + QStringLiteral(": ") + written.error);
        return QString();
    }
    log_.line(QStringLiteral("Отчёт о проверке: ") + written.path);
    return written.path;
}

} // namespace session
