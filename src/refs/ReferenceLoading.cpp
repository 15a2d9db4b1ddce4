#include "refs/ReferenceLoading.h"

#include "base/Log.h"
#include "base/WholeFile.h"
#include "config/ProgramConstants.h"
#include "store/RecordTable.h"
#include "store/ReferenceRowOf.h"
#include "xlsx/XlsxReader.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <new>
#include <vector>

namespace refs {

namespace {

// Both references hold the name in their first column and the key that records are matched by in
// their second.
constexpr int nameCell = 0;
constexpr int keyCell = 1;
static_assert(sprOrg_Name == nameCell && sprMera_Name == nameCell);
static_assert(sprOrg_Egisso_CodeONMSZ == keyCell && sprMera_Egisso_LMSZ_Id == keyCell);

// One reference workbook and the way its sheet becomes its table and its log lines.
struct ReferenceWorkbook {
    QString sheetName;
    QString title; // "Справочник организаций", as the log names it
    QString loadingText;
    // A sheet row is taken only when its name (first column) and its key (second column) are
    // filled; what they are, for the errors that name such a cell.
    QString nameCaption;
    QString keyName;
    // Measures name every empty row among the errors; organisations pass over empty rows.
    bool reportsEmptyRows;
    // The line above the list of loaded rows, and the text of one row in that list.
    QString (*summaryLine)(int rowCount);
    QString (*rowLine)(const store::TextRow& row);
    // The warning about rows that share a name: the rows' codes are put in place of %2.
    QString sharedNameText;
    QString (*rowCodes)(const store::TextRow& row);
};

QString organisationRowLine(const store::TextRow& row) {
    static const std::array<QString, 7> labels = {
        QStringLiteral(" | ЕГИССО: "),    QStringLiteral(" | ЕЦП_РУВ: "),  QStringLiteral(" | ЕЦП_ИНН: "),
        QStringLiteral(" | ЕЦП_КПП: "),   QStringLiteral(" | ЕЦП_ОГРН: "), QStringLiteral(" | ЕЦП_ОКТМО: "),
        QStringLiteral(" | ЕЦП_РЕГИОН: ")};
    QString line = row.text(sprOrg_Name);
    for (int cell = sprOrg_Egisso_CodeONMSZ; cell <= sprOrg_ECP_REGION; ++cell)
        line += labels[cell - sprOrg_Egisso_CodeONMSZ] + row.text(cell);
    return line;
}

QString measureRowLine(const store::TextRow& row) {
    return row.text(sprMera_Name) + QStringLiteral(" | ЕГИССО_ИдентификаторЛМСЗ: ") +
           row.text(sprMera_Egisso_LMSZ_Id) + QStringLiteral(" | Краткое название меры в ЕЦП: ") +
           row.text(sprMera_ECP_Name);
}

QString organisationCodes(const store::TextRow& row) {
    return QStringLiteral("ЕГИССО: ") + row.text(sprOrg_Egisso_CodeONMSZ) + QStringLiteral(", ЕЦП_РУВ: ") +
           row.text(sprOrg_ECP_CodeRUV);
}

QString measureCodes(const store::TextRow& row) {
    return QStringLiteral("ЕГИССО_ИдентификаторЛМСЗ: ") + row.text(sprMera_Egisso_LMSZ_Id) +
           QStringLiteral(", ЕЦП_КодЛМСЗ: ") + row.text(sprMera_ECP_KodLMSZ);
}

// The two rows are two organisations (or measures), and the exports keep them apart; but a clerk
// who sees the name alone, in the filter list or a report, cannot tell which is meant.
QString sharedNameText(const QString& ofWhat) {
    return QStringLiteral("Одно название «%1» у нескольких ") + ofWhat +
           QStringLiteral(" справочника (%2): их записи выгружаются раздельно, в сводке и в выгрузке "
                          "региональных мер к названию добавлен код");
}

const ReferenceWorkbook& organisations() {
    static const ReferenceWorkbook workbook{QStringLiteral("Спр_ОрганизацииЕгиссоЕЦП"),
                                            QStringLiteral("Справочник организаций"),
                                            QStringLiteral("Загрузка данных об организациях из справочника "),
                                            QStringLiteral("название организации"),
                                            QStringLiteral("код ОНМСЗ"),
                                            false,
                                            [](int rowCount) {
                                                return QStringLiteral("Все в справочнике ") +
                                                       QString::number(rowCount) +
                                                       QStringLiteral(" организаций");
                                            },
                                            organisationRowLine,
                                            sharedNameText(QStringLiteral("организаций")),
                                            organisationCodes};
    return workbook;
}

const ReferenceWorkbook& measures() {
    static const ReferenceWorkbook workbook{QStringLiteral("Спр_МерыЕгиссоЕЦП"),
                                            QStringLiteral("Справочник мер"),
                                            QStringLiteral("Загрузка данных о мерах из справочника "),
                                            QStringLiteral("название меры"),
                                            QStringLiteral("идентификатор ЛМСЗ"),
                                            true,
                                            [](int rowCount) {
                                                return QStringLiteral("Всего в справочнике ") +
                                                       QString::number(rowCount) + QStringLiteral(" мер");
                                            },
                                            measureRowLine,
                                            sharedNameText(QStringLiteral("мер")),
                                            measureCodes};
    return workbook;
}

bool isEmptyRow(const QStringList& cells) {
    return std::all_of(cells.cbegin(), cells.cend(), [](const QString& cell) { return cell.isEmpty(); });
}

// Which of the name and the key the row lacks, or an empty text when it has both.
QString missingCell(const ReferenceWorkbook& workbook, const QStringList& cells, int sheetRow) {
    const QString* what[] = {&workbook.nameCaption, &workbook.keyName};
    for (int column = 0; column < 2; ++column) {
        // A sheet whose used range is narrower than the columns read has nothing in the columns
        // beyond it: they count as empty rather than failing the whole start.
        if (cells.value(column).isEmpty())
            return QStringLiteral("пустая ячейка %1 (%2)")
                .arg(QString::fromStdString(xlsx::cellReference(sheetRow, column + 1)), *what[column]);
    }
    return QString();
}

// "1E+308", "-1,5e3", ",5E2": a number in exponent form, as a spreadsheet shows a long code.
// Read by hand rather than with a regular expression: this runs on the window's worker thread, and
// a regular expression used there keeps the program from ending under Wine.
bool isExponentForm(QStringView text) {
    qsizetype at = 0;
    const auto skipSign = [&] {
        if (at < text.size() && (text[at] == u'+' || text[at] == u'-'))
            ++at;
    };
    const auto digits = [&] {
        const qsizetype from = at;
        while (at < text.size() && text[at].isDigit())
            ++at;
        return at - from;
    };
    skipSign();
    const qsizetype whole = digits();
    qsizetype fraction = 0;
    if (at < text.size() && text[at] == u',') {
        ++at;
        fraction = digits();
    }
    if (whole == 0 && fraction == 0)
        return false;
    if (at >= text.size() || (text[at] != u'E' && text[at] != u'e'))
        return false;
    ++at;
    skipSign();
    return digits() > 0 && at == text.size();
}

// "nan", "-inf", "+Infinity": what a spreadsheet writes for a number that is none.
bool isNotANumber(QStringView text) {
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-'))
        text = text.sliced(1);
    for (const QStringView word : {u"nan", u"inf", u"infinity"}) {
        if (text.compare(word, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Why a key can never be a key of the records, or an empty text when it can be one. Records carry
// their keys as the text of the imported file, so any text may be a key, a leading space included;
// but a control character (a damaged cell, or one escaped as _x0000_) is never part of one, and a
// number shown in exponent form or as not-a-number has lost the digits of the code it was typed as.
QString keyFault(const QString& key) {
    for (const QChar ch : key)
        if (ch.category() == QChar::Other_Control)
            return QStringLiteral("содержит управляющий символ U+%1")
                .arg(QString::number(ch.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0')));
    if (isExponentForm(key))
        return QStringLiteral("«%1» — число в экспоненциальной записи, цифры кода потеряны").arg(key);
    if (isNotANumber(key))
        return QStringLiteral("«%1» — не число и не код").arg(key);
    return {};
}

// Appends the accepted data rows in sheet order; returns the errors found among the rows.
QString fillTable(const ReferenceWorkbook& workbook, const QList<QStringList>& rectangle,
                  store::ReferenceTable& table) {
    table.clear();
    QString errors;
    const auto skipped = [&errors](qsizetype r, const QString& why) {
        errors += QStringLiteral(" Ошибка добавления строки ") + QString::number(r + 1) +
                  QStringLiteral(": ") + why;
    };
    for (qsizetype r = 1; r < rectangle.size(); ++r) {
        const QStringList& cells = rectangle[r];
        if (isEmptyRow(cells)) {
            if (workbook.reportsEmptyRows)
                skipped(r, QStringLiteral("пустая строка"));
            continue;
        }
        if (const QString missing = missingCell(workbook, cells, int(r + 1)); !missing.isEmpty()) {
            skipped(r, missing);
            continue;
        }
        const QString fault = keyFault(cells[keyCell]);
        if (fault.isEmpty())
            table.appendRow(cells.mid(0, table.width()));
        else
            errors += QStringLiteral(" Ошибка в ячейке %1 листа %2: %3 %4")
                          .arg(QString::fromStdString(xlsx::cellReference(int(r + 1), keyCell + 1)),
                               workbook.sheetName, workbook.keyName, fault);
    }
    return errors;
}

// The closing lines of a load: what the table holds, or the errors (also when nothing was taken).
void logOutcome(const ReferenceWorkbook& workbook, const store::ReferenceTable& table, const QString& errors,
                base::Log& log) {
    if (!errors.isEmpty() || table.rowCount() == 0) {
        log.error(QStringLiteral("Найдены ошибки: ") + errors);
        return;
    }
    log.line(workbook.summaryLine(table.rowCount()));
    for (int i = 0; i < table.rowCount(); ++i)
        log.line(QString::number(i + 1) + QStringLiteral(") ") + workbook.rowLine(table.row(i)));
}

// One warning for each name that several rows share, with the codes that tell the rows apart.
void warnOfSharedNames(const ReferenceWorkbook& workbook, const store::ReferenceTable& table,
                       base::Log& log) {
    for (const std::vector<int>& rows : store::rowsSharingNames(table, nameCell)) {
        QStringList codes;
        for (const int row : rows)
            codes.append(workbook.rowCodes(table.row(row)));
        log.warning(workbook.sharedNameText.arg(table.cell(rows.front(), nameCell),
                                                codes.join(QStringLiteral("; "))));
    }
}

void takeSheet(const ReferenceWorkbook& workbook, const QList<QStringList>& rectangle,
               store::ReferenceTable& table, base::Log& log) {
    const QString errors = fillTable(workbook, rectangle, table);
    logOutcome(workbook, table, errors, log);
    warnOfSharedNames(workbook, table, log);
}

// Why the workbook cannot be opened: it is not there, or its path is too long for the system,
// which hides a file that is there. Empty when it exists.
QString unreachableText(const ReferenceWorkbook& workbook, const QString& path) {
    if (QFileInfo::exists(path))
        return QString();
    const QString tooLong = base::pathTooLongReason(path);
    const QString reason =
        tooLong.isEmpty() ? QStringLiteral(" не найден") : QStringLiteral(" недоступен: ") + tooLong;
    return workbook.title + reason + QStringLiteral(", загрузка данных из справочника отменена");
}

// A workbook that is missing or cannot be read leaves its table empty and says why in the log;
// the start goes on with the other reference.
void loadWorkbook(const ReferenceWorkbook& workbook, const QString& path, store::ReferenceTable& table,
                  base::Log& log) {
    table.clear();
    if (const QString unreachable = unreachableText(workbook, path); !unreachable.isEmpty()) {
        logOutcome(workbook, table, unreachable, log);
        return;
    }
    log.line(QString());
    log.line(workbook.loadingText + path);
    log.line(QStringLiteral("Открытие файла..."));
    log.line(QStringLiteral("Отключение сообщений Excel..."));
    log.line(QStringLiteral("Открытие книги..."));
    log.line(QStringLiteral("Открытие листа ") + workbook.sheetName + QStringLiteral("..."));
    try {
        takeSheet(workbook, xlsx::readSheetRectangle(path, workbook.sheetName), table, log);
    } catch (const xlsx::WorkbookError& error) {
        logOutcome(workbook, table, QString::fromUtf8(error.what()), log);
    } catch (const std::bad_alloc&) {
        table.clear();
        logOutcome(
            workbook, table,
            QStringLiteral("Недостаточно памяти для чтения книги «%1»").arg(QDir::toNativeSeparators(path)),
            log);
    }
}

} // namespace

QStringList filterItems(const store::ReferenceTable& table, int nameCell) {
    QStringList items{allItemsText.toString()};
    items.reserve(table.rowCount() + 1);
    for (int i = 0; i < table.rowCount(); ++i)
        items.append(table.cell(i, nameCell));
    return items;
}

void takeOrganisations(const QList<QStringList>& rectangle, store::ReferenceTable& table, base::Log& log) {
    takeSheet(organisations(), rectangle, table, log);
}

void takeMeasures(const QList<QStringList>& rectangle, store::ReferenceTable& table, base::Log& log) {
    takeSheet(measures(), rectangle, table, log);
}

void loadReferences(const QString& organisationsPath, const QString& measuresPath,
                    store::References& references, base::Log& log) {
    log.line(QString());
    log.heading(QStringLiteral("Загрузка данных из различных справочников"));
    loadWorkbook(organisations(), organisationsPath, references.organisations, log);
    loadWorkbook(measures(), measuresPath, references.measures, log);
}

} // namespace refs
