#include "import/CsvImport.h"

#include "base/Log.h"
#include "base/Progress.h"
#include "import/CsvFieldSplitter.h"
#include "import/TextDecoding.h"
#include "store/RecordTable.h"
#include "store/ValueHelpers.h"

#include <QFileInfo>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <new>
#include <vector>

namespace imports {

namespace {

const QString noHeader = QStringLiteral("Заголовок импортируемого файла не найден");
const QString noRecords = QStringLiteral(" Записи в импортируемом файле не найдены;");
// The progress and the cancel request are looked at every so many lines: often enough that
// the panel moves and a cancel is felt at once, seldom enough to cost nothing.
constexpr qsizetype progressStep = 1000;

constexpr qsizetype maxTableRows = std::numeric_limits<int>::max();

QString cannotRead(const QString& path, const TextLineReader& reader) {
    return QStringLiteral(" Не удалось прочитать файл %1: %2;").arg(path, reader.errorString());
}

QString tooManyRecords(const QString& path, qsizetype recordLines, qsizetype room) {
    return QStringLiteral(" В файле %1 строк с записями: %2, а в таблицу поместится не более %3;")
        .arg(path)
        .arg(recordLines)
        .arg(room);
}

// Turns the data lines of one file into records, by the positions its header gives.
class RecordBuilder {
public:
    RecordBuilder(const Layout& layout, QDate today) : layout_(layout), today_(today) {}

    // Finds the header fields; returns the error text of those missing, in the layout's order.
    QString findColumns(const std::vector<QByteArrayView>& header);
    // Appends the record of one data line, unless the filter passes it over; returns the
    // error text when the line cannot be read.
    QString append(const std::vector<QByteArrayView>& fields, qsizetype lineNumber,
                   store::RecordTable& table);

private:
    QString convert(const MappedField& mapped, QByteArrayView text, qsizetype lineNumber);

    const Layout& layout_;
    const QDate today_;
    std::vector<qsizetype> fieldPositions_; // per mapped field
    qsizetype filterPosition_ = -1;
    QByteArray converted_; // converted cells of the current line, back to back
};

QStringList headerNames(const std::vector<QByteArrayView>& header) {
    QStringList names;
    names.reserve(static_cast<qsizetype>(header.size()));
    for (const QByteArrayView field : header)
        names.append(QString::fromUtf8(field));
    return names;
}

// The first field equal to the name, ignoring letter case; -1 when there is none.
qsizetype positionIn(const QStringList& names, QStringView name) {
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (QString::compare(names[i], name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString RecordBuilder::findColumns(const std::vector<QByteArrayView>& header) {
    const QStringList names = headerNames(header);
    auto positionOf = [&names](QStringView name) { return positionIn(names, name); };

    QString missing;
    for (const QStringView name : layout_.requiredHeaders) {
        if (positionOf(name) < 0)
            missing += QStringLiteral(" Не найдено поле %1;").arg(name);
    }
    for (const MappedField& mapped : layout_.fields)
        fieldPositions_.push_back(positionOf(mapped.header));
    if (!layout_.filterHeader.isEmpty())
        filterPosition_ = positionOf(layout_.filterHeader);
    return missing;
}

QString missingField(qsizetype lineNumber, QStringView name) {
    return QStringLiteral(" Строка %1: нет поля %2;").arg(lineNumber).arg(name);
}

// Appends the converted text of a field to converted_; returns the error text when it cannot be converted.
QString RecordBuilder::convert(const MappedField& mapped, QByteArrayView text, qsizetype lineNumber) {
    switch (mapped.conversion) {
    case Conversion::None:
        break;
    case Conversion::Digits:
        store::appendDigits(converted_, text);
        break;
    case Conversion::DecimalComma:
        for (const char c : text)
            converted_.append(c == '.' ? ',' : c);
        break;
    case Conversion::IsoDate: {
        if (text.isEmpty())
            break;
        const std::optional<QDate> date = store::readDate(text, '-', store::DateOrder::YearMonthDay, today_);
        if (!date) {
            return QStringLiteral(" Строка %1: в поле %2 не дата в формате ГГГГ-ММ-ДД: «%3»;")
                .arg(lineNumber)
                .arg(mapped.header, QString::fromUtf8(text));
        }
        store::appendRegionalDate(converted_, *date);
        break;
    }
    }
    return QString();
}

QString RecordBuilder::append(const std::vector<QByteArrayView>& fields, qsizetype lineNumber,
                              store::RecordTable& table) {
    const auto fieldCount = static_cast<qsizetype>(fields.size());
    if (filterPosition_ >= 0) {
        if (filterPosition_ >= fieldCount)
            return missingField(lineNumber, layout_.filterHeader);
        if (fields[filterPosition_] != layout_.filterValue)
            return QString();
    }

    // The cells are gathered first and the row is built once from all of them. A field kept
    // as it stands is a view into the line; a converted one lies in converted_, whose views
    // are taken once it has stopped growing.
    std::array<QByteArrayView, storageDataColCount> cells{};
    struct ConvertedCell {
        int column;
        qsizetype begin;
        qsizetype end;
    };
    QVarLengthArray<ConvertedCell, storageDataColCount> convertedCells;
    converted_.resize(0);
    for (size_t k = 0; k < layout_.fields.size(); ++k) {
        const MappedField& mapped = layout_.fields[k];
        if (fieldPositions_[k] >= fieldCount)
            return missingField(lineNumber, mapped.header);
        const QByteArrayView field = fields[fieldPositions_[k]];
        if (mapped.conversion == Conversion::None) {
            cells[mapped.column] = field;
            continue;
        }
        const qsizetype begin = converted_.size();
        if (QString error = convert(mapped, field, lineNumber); !error.isEmpty())
            return error;
        convertedCells.append({mapped.column, begin, converted_.size()});
    }
    for (const ConvertedCell& cell : convertedCells)
        cells[cell.column] = QByteArrayView(converted_.constData() + cell.begin, cell.end - cell.begin);
    for (const FixedCell& fixed : layout_.fixedCells)
        cells[fixed.column] = fixed.value;
    // The number the renumbering will give the row, so that it finds the row already right.
    char number[16];
    const std::to_chars_result written = std::to_chars(number, number + sizeof number, table.rowCount() + 1);
    cells[Col_NomerZapisi] = QByteArrayView(number, written.ptr - number);

    table.appendRow(store::RecordRow(store::TextRow::fromUtf8(cells)));
    return QString();
}

// A line whose quoted field runs to its end: the value most likely held a line break, which
// this file layout does not allow, and the rest of the value came as the next line.
struct OpenQuote {
    qsizetype lineNumber = 0; // 0: none
    qsizetype field = -1;
};

QString unclosedQuoteError(const OpenQuote& open) {
    return QStringLiteral(" Строка %1: кавычка, открытая в поле %2, не закрыта до конца строки; перевод "
                          "строки внутри значения не допускается;")
        .arg(open.lineNumber)
        .arg(open.field + 1);
}

// The progress bar counts in int; a file of more lines than that shows its end as the maximum.
int progressPosition(qsizetype index) {
    return static_cast<int>(std::min<qsizetype>(index, std::numeric_limits<int>::max()));
}

void reportProgress(base::Progress& progress, qsizetype index, qsizetype count) {
    if (index % progressStep != 0 && index != count - 1)
        return;
    progress.throwIfCancelled();
    progress.stepWith(progressPosition(index),
                      [&] { return QStringLiteral("Обработка записи: %1 из %2").arg(index).arg(count); });
}

// Reads the header and the data lines into the table; returns the error text.
QString readRecords(const Layout& layout, const QString& path, store::RecordTable& table, QDate today,
                    base::Progress& progress, const Admission& admission) {
    TextLineReader reader(path);
    if (!reader.open())
        return cannotRead(path, reader);
    if (!admission(reader.fingerprint()))
        return QString();
    QByteArrayView line;
    if (!reader.readLine(line))
        return reader.errorString().isEmpty() ? noHeader : cannotRead(path, reader);

    CsvFieldSplitter splitter;
    RecordBuilder builder(layout, today);
    if (QString missing = builder.findColumns(splitter.split(line)); !missing.isEmpty())
        return missing;
    const qsizetype dataLines = reader.lineCount() - 1;
    // Blank lines carry no record, so they take no room in the table. The header is not blank:
    // its fields were found.
    const qsizetype recordLines = reader.nonEmptyLineCount() - 1;
    if (recordLines == 0)
        return noRecords;
    if (const qsizetype room = maxTableRows - table.rowCount(); recordLines > room)
        return tooManyRecords(path, recordLines, room);

    table.reserve(static_cast<int>(recordLines));
    progress.start(progressPosition(dataLines));
    OpenQuote lastOpenQuote;
    for (qsizetype i = 0; reader.readLine(line); ++i) {
        reportProgress(progress, i, dataLines);
        if (line.isEmpty())
            continue;
        // The header is line 1 of the file.
        const qsizetype lineNumber = i + 2;
        if (QString error = builder.append(splitter.split(line), lineNumber, table); !error.isEmpty()) {
            const OpenQuote open = splitter.unclosedQuoteField() >= 0
                                       ? OpenQuote{lineNumber, splitter.unclosedQuoteField()}
                                       : lastOpenQuote;
            return open.lineNumber > 0 ? unclosedQuoteError(open) : error;
        }
        lastOpenQuote = {splitter.unclosedQuoteField() >= 0 ? lineNumber : 0, splitter.unclosedQuoteField()};
    }
    if (!reader.errorString().isEmpty())
        return cannotRead(path, reader);
    return QString();
}

// Reads the file into the table. Whatever stops the import takes back the rows of this file,
// an exception too, so that storage never keeps part of a file. Out of memory is an error of
// the import like any other; other exceptions go on to the caller.
QString readAllOrNothing(const Layout& layout, const QString& path, store::RecordTable& table, QDate today,
                         base::Progress& progress, const Admission& admission) {
    const int rowsBefore = table.rowCount();
    QString errors;
    try {
        errors = readRecords(layout, path, table, today, progress, admission);
    } catch (const std::bad_alloc&) {
        table.truncate(rowsBefore); // gives the memory back before the message is built
        errors =
            QStringLiteral(" Недостаточно памяти, чтобы импортировать файл %1; записи файла не добавлены;")
                .arg(path);
    } catch (...) {
        table.truncate(rowsBefore);
        throw;
    }
    if (!errors.isEmpty())
        table.truncate(rowsBefore);
    return errors;
}

// A device or a pipe named as the file would be read without end or wait for a writer forever.
bool isSpecialFile(const QFileInfo& file) {
    return file.exists() && !file.isDir() && !file.isFile();
}

} // namespace

QString importFile(const Layout& layout, const QString& path, store::RecordTable& storage, QDate today,
                   base::Log& log, base::Progress& progress, const Admission& admission,
                   const QString& note) {
    base::ProgressScope progressScope(progress);
    log.heading(layout.heading.toString());
    if (!note.isEmpty())
        log.line(note);
    const QFileInfo file(path);
    if (isSpecialFile(file)) {
        log.error(QStringLiteral("Файл ") + path +
                  QStringLiteral(" не является обычным файлом, процедура импорта остановлена"));
        return QString();
    }
    if (!file.isFile()) {
        log.error(QStringLiteral("Файл ") + path +
                  QStringLiteral("не найден, процедура импорта остановлена"));
        return QString();
    }
    log.line(QStringLiteral("Начинаю импорт данных из файла ") + path);
    return readAllOrNothing(layout, path, storage, today, progress, admission);
}

LayoutRecognition recognizeLayout(const QString& path) {
    TextLineReader reader(path);
    QByteArrayView line;
    if (!reader.readFirstLine(line))
        return {nullptr, reader.errorString()};
    CsvFieldSplitter splitter;
    const QStringList names = headerNames(splitter.split(line));
    const auto shareFound = [&names](const Layout* layout) {
        const auto found = std::count_if(layout->requiredHeaders.begin(), layout->requiredHeaders.end(),
                                         [&names](QStringView name) { return positionIn(names, name) >= 0; });
        return static_cast<double>(found) / static_cast<double>(layout->requiredHeaders.size());
    };
    const std::array<const Layout*, 2> layouts = {&egissoLayout(), &sfrLayout()};
    const auto best = std::max_element(layouts.begin(), layouts.end(), [&](const Layout* a, const Layout* b) {
        return shareFound(a) < shareFound(b);
    });
    return {shareFound(*best) >= 0.5 ? *best : nullptr, QString()};
}

} // namespace imports
