#include "import/CsvImport.h"

#include "base/Log.h"
#include "base/Progress.h"
#include "import/CsvFieldSplitter.h"
#include "import/TextDecoding.h"
#include "store/RecordTable.h"
#include "store/ValueHelpers.h"

#include <QFileInfo>
#include <QVarLengthArray>

#include <array>
#include <charconv>
#include <vector>

namespace csvimport {
namespace {

const QString noHeader = QStringLiteral("Заголовок импортируемого файла не найден");
const QString noRecords = QStringLiteral(" Записи в импортируемом файле не найдены;");
// The progress display is moved on every so many lines: a repaint per line of a million
// lines would cost more than the import itself.
constexpr qsizetype progressStep = 1000;

QString cannotRead(const TextLineReader& reader) {
    return QStringLiteral(" Не удалось прочитать файл: %1;").arg(reader.errorString());
}

// The window hides its progress panel however the import ends.
// Turns the data lines of one file into records, by the positions its header gives.
class RecordBuilder {
public:
    RecordBuilder(const Layout& layout, QDate today) : layout_(layout), today_(today) {}

    // Finds the header fields; returns the error text of those missing, in the layout's order.
    QString findColumns(const std::vector<QByteArrayView>& header);
    // Appends the record of one data line, unless the filter passes it over; returns the
    // error text when the line cannot be read.
    QString append(const std::vector<QByteArrayView>& fields, qsizetype lineNumber, RecordTable& table);

private:
    QString convert(const MappedField& mapped, QByteArrayView text, qsizetype lineNumber);

    const Layout& layout_;
    const QDate today_;
    std::vector<qsizetype> fieldPositions_; // per mapped field
    qsizetype filterPosition_ = -1;
    QByteArray converted_; // converted cells of the current line, back to back
};

QString RecordBuilder::findColumns(const std::vector<QByteArrayView>& header) {
    QStringList names;
    names.reserve(static_cast<qsizetype>(header.size()));
    for (const QByteArrayView field : header)
        names.append(QString::fromUtf8(field));
    // The first field equal to the name, ignoring letter case; -1 when there is none.
    auto positionOf = [&names](QStringView name) -> qsizetype {
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (QString::compare(names[i], name, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    };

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
        values::appendDigits(converted_, text);
        break;
    case Conversion::DecimalComma:
        for (const char c : text)
            converted_.append(c == '.' ? ',' : c);
        break;
    case Conversion::IsoDate: {
        if (text.isEmpty())
            break;
        const std::optional<QDate> date =
            values::readDate(text, '-', values::DateOrder::YearMonthDay, today_);
        if (!date) {
            return QStringLiteral(" Строка %1: в поле %2 не дата в формате ГГГГ-ММ-ДД: «%3»;")
                .arg(lineNumber)
                .arg(mapped.header, QString::fromUtf8(text));
        }
        values::appendRegionalDate(converted_, *date);
        break;
    }
    }
    return QString();
}

QString RecordBuilder::append(const std::vector<QByteArrayView>& fields, qsizetype lineNumber,
                              RecordTable& table) {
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

    table.appendRow(RecordRow(TextRow::fromUtf8(cells)));
    return QString();
}

void reportProgress(Progress& progress, qsizetype index, qsizetype count) {
    if (index % progressStep == 0 || index == count - 1)
        progress.step(static_cast<int>(index), QStringLiteral("Обработка записи: ") + QString::number(index));
}

// Reads the header and the data lines into storageData; returns the error text.
QString readRecords(const Layout& layout, const QString& path, RecordTable& storage, QDate today,
                    Progress& progress) {
    TextLineReader reader(path);
    if (!reader.open())
        return cannotRead(reader);
    QByteArrayView line;
    if (!reader.readLine(line))
        return reader.errorString().isEmpty() ? noHeader : cannotRead(reader);

    CsvFieldSplitter splitter;
    RecordBuilder builder(layout, today);
    if (QString missing = builder.findColumns(splitter.split(line)); !missing.isEmpty())
        return missing;
    const qsizetype dataLines = reader.lineCount() - 1;
    if (dataLines == 0)
        return noRecords;

    storage.reserve(static_cast<int>(dataLines));
    progress.start(static_cast<int>(dataLines));
    bool anyRecordLine = false;
    for (qsizetype i = 0; reader.readLine(line); ++i) {
        reportProgress(progress, i, dataLines);
        if (line.isEmpty())
            continue; // a blank line carries no record
        anyRecordLine = true;
        // The header is line 1 of the file.
        if (QString error = builder.append(splitter.split(line), i + 2, storage); !error.isEmpty())
            return error;
    }
    if (!reader.errorString().isEmpty())
        return cannotRead(reader);
    return anyRecordLine ? QString() : noRecords;
}

} // namespace

QString importFile(const Layout& layout, const QString& path, RecordTable& storage, QDate today, Log& log,
                   Progress& progress) {
    ProgressScope progressScope(progress);
    log.heading(layout.heading.toString());
    if (!QFileInfo(path).isFile()) {
        log.error(QStringLiteral("Файл ") + path + QStringLiteral("не найден, процедура импорта остановлена"));
        return QString();
    }
    log.line(QStringLiteral("Начинаю импорт данных из файла ") + path);
    const int rowsBefore = storage.rowCount();
    const QString errors = readRecords(layout, path, storage, today, progress);
    if (!errors.isEmpty())
        storage.truncate(rowsBefore);
    return errors;
}

} // namespace csvimport
