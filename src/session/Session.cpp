#include "session/Session.h"

#include "import/CsvImport.h"
#include "refs/Enrichment.h"
#include "refs/ReferenceLoading.h"

Session::Session(const QString& programDir, TimeAndChance chance, QObject* parent)
    : QObject(parent), folder_(programDir), chance_(std::move(chance)) {}

template <typename UseCase> bool Session::reportsNoError(UseCase&& useCase) {
    const int errorsBefore = log_.errorCount();
    useCase();
    return log_.errorCount() == errorsBefore;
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
}

bool Session::loadReferences() {
    return reportsNoError([this] {
        refs::loadReferences(folder_.organisationsWorkbook, folder_.measuresWorkbook, references_, log_);
        emit filterListsChanged(refs::filterItems(references_.organisations, sprOrg_Name),
                                refs::filterItems(references_.measures, sprMera_Name));
    });
}

bool Session::importEgisso(const QString& path) {
    return importRecords(csvimport::egissoLayout(), path);
}

bool Session::importSfr(const QString& path) {
    return importRecords(csvimport::sfrLayout(), path);
}

// A file is taken whole or not at all. Whatever came of it, the records are then numbered
// anew, the selection is emptied and the log ends with the errors and the row count.
bool Session::importRecords(const csvimport::Layout& layout, const QString& path) {
    return reportsNoError([&] {
        const QString errors =
            csvimport::importFile(layout, path, storage_, chance_.today(), log_, progress_);
        renumberRecords(storage_);
        log_.line(QStringLiteral("Записи перенумерованы"));
        clearSelection();
        emit storageChanged();
        if (!errors.isEmpty())
            log_.error(QStringLiteral("Обнаружены следующие ошибки: ") + errors);
        log_.line(QStringLiteral("В таблице ") + QString::number(storage_.rowCount()) +
                  QStringLiteral(" записей"));
        emit logTabRequested();
    });
}

bool Session::enrich() {
    return reportsNoError([this] {
        refs::enrich(storage_, references_, log_);
        emit storageChanged();
        emit selectionChanged();
        emit logTabRequested();
        clearSelection();
    });
}

bool Session::select(const SelectionFilter& filter) {
    const SelectionFilter wanted = filter.normalised();
    log_.heading(QStringLiteral("Добавление данных в выборку"));
    log_.line(QStringLiteral("Формирую выборку на основе данных: ОНМСЗ: ") + wanted.organisation +
              QStringLiteral(" Мера: ") + wanted.measure + QStringLiteral(" СНИЛС: ") + wanted.snils);
    const int added = selectRecords(storage_, wanted, selection_);
    log_.line(QStringLiteral("Выборка завершена, добавлено записей: ") + QString::number(added));
    emit selectionChanged();
    emit logTabRequested();
    return true;
}

void Session::clearSelection() {
    selection_.clear();
    emit selectionChanged();
    log_.line(QStringLiteral("Выборка записей очищена"));
    emit logTabRequested();
}

package::PackageOutcome Session::exportPackage(const QString& supplierCode) {
    const package::PackageOutcome outcome =
        package::exportPackage({selection_, references_, supplierCode, folder_.exportDir}, chance_, log_,
                               [this] { clearSelection(); });
    emit logTabRequested();
    return outcome;
}

bool Session::exportRegional(const RegionalRequest& request) {
    return reportsNoError([&] {
        regional::exportRegional(selection_, request, {folder_.regionalTemplate, folder_.exportDir}, chance_,
                                 log_, [this] { clearSelection(); });
        emit logTabRequested();
    });
}
