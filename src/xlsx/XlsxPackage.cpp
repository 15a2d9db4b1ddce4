/*
 * Reads an .xlsx workbook as a zip archive of XML parts and writes changed copies of it. The file
 * is taken whole into memory and libzip works over that buffer, so the two must live together.
 * Plain reads, the verification of the archive and the XML parsing share one size-bounded way of
 * unpacking a part. Relationships lead from the package root to the workbook part and on to its
 * sheets, styles and strings. A copy takes over the unchanged entries in packed form and pulls the
 * new ones from their producers while libzip closes the archive.
 */
#include "xlsx/XlsxPackage.h"

#include "base/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

namespace xlsx {

namespace {

QString shownPath(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Builds the error without throwing it, so that the throw stays visible at the call. Both texts go
// into one arg() call, which keeps a "%2" inside the path from being taken for a placeholder.
WorkbookError notWorkbook(const QString& path, const QString& what) {
    return WorkbookError(
        QStringLiteral("Файл «%1» не является книгой Excel (.xlsx): %2").arg(shownPath(path), what));
}

// The message belongs to the error object; the copy made here must be taken before zip_error_fini.
QString zipErrorText(zip_error_t* error) {
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

struct FileClose {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// The bytes of a workbook file. Only regular files are read, so that a device or a pipe given
// as a workbook is neither read without end nor waited on, and only up to the size a workbook
// can have, so that a huge file is not taken into memory.
QByteArray readWorkbookFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        throw WorkbookError(QStringLiteral("Файл «%1» не найден").arg(shownPath(path)));
    if (!info.isFile())
        throw WorkbookError(QStringLiteral("«%1» не является обычным файлом").arg(shownPath(path)));
    // Shared by the two size checks: one before the file is opened, one on the bytes that were
    // read.
    const auto tooLarge = [&path](qint64 size) {
        return WorkbookError(
            QStringLiteral("Файл «%1» слишком велик для книги: %2 байт, допустимо не больше %3")
                .arg(shownPath(path))
                .arg(size)
                .arg(maxWorkbookFileSize));
    };
    if (info.size() > maxWorkbookFileSize)
        throw tooLarge(info.size());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw WorkbookError(
            QStringLiteral("Не удалось открыть файл «%1»: %2").arg(shownPath(path), file.errorString()));
    QByteArray bytes = file.readAll();
    if (bytes.size() > maxWorkbookFileSize) // it grew since it was looked at
        throw tooLarge(bytes.size());
    // readAll returns what it got even when reading broke off, so a short result is recognised by
    // the error state alone.
    if (file.error() != QFileDevice::NoError)
        throw WorkbookError(
            QStringLiteral("Не удалось прочитать файл «%1»: %2").arg(shownPath(path), file.errorString()));
    return bytes;
}

// An archive over a buffer that the caller keeps alive; null with `error` set when it is no zip.
zip_t* openArchive(const QByteArray& bytes, int flags, zip_error_t* error) {
    // The 0 tells libzip not to free the buffer. It reads from the caller's bytes without a copy,
    // so they must stay unchanged and in place until the archive is closed.
    zip_source_t* source = zip_source_buffer_create(bytes.constData(), bytes.size(), 0, error);
    if (source == nullptr)
        return nullptr;
    zip_t* archive = zip_open_from_source(source, flags, error);
    // The archive takes over the source when opening succeeds; after a failure it still belongs to
    // this function.
    if (archive == nullptr)
        zip_source_free(source);
    return archive;
}

// Adds an entry to the archive; the archive takes the source, also when adding fails.
// Returns the entry's index, or -1.
zip_int64_t addEntry(zip_t* archive, const char* name, zip_source_t* data) {
    // A null `data` counts as a failed addition, so callers can pass on the result of creating a
    // source unchecked; the reason then stands in the archive's error.
    const zip_int64_t index = data != nullptr ? zip_file_add(archive, name, data, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0)
        zip_source_free(data);
    return index;
}

// The deflate level of the entries made anew. A filled sheet can be hundreds of megabytes of
// XML, which the best level takes several times longer over for a few per cent less.
constexpr zip_uint32_t madePartLevel = 1;

// Hands libzip an entry made piece by piece, while the archive is written. libzip is C code that
// an exception must not pass through: one thrown while a piece is made is kept in `failure`, the
// read fails, and the writer throws it again once libzip has given up.
class PieceSource {
public:
    // `failure` is kept by reference and shared by the sources of one write, so it must outlive
    // the archive that reads them.
    PieceSource(EntryPieces pieces, std::exception_ptr& failure)
        : pieces_(std::move(pieces)), failure_(failure) {
        zip_error_init(&error_);
    }
    ~PieceSource() { zip_error_fini(&error_); }

    // libzip's one entry point to the source; `state` is the PieceSource. Opening does not rewind,
    // so the entry can be read through once, and seeking is not among the supported commands.
    static zip_int64_t callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
        auto* source = static_cast<PieceSource*>(state);
        switch (command) {
        case ZIP_SOURCE_OPEN:
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_READ:
            return source->read(static_cast<char*>(data), length);
        case ZIP_SOURCE_STAT: // the size is known only at the end
            zip_stat_init(static_cast<zip_stat_t*>(data));
            return sizeof(zip_stat_t);
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&source->error_, data, length);
        // Once zip_source_function has succeeded, libzip owns the object and this command is where
        // it ends.
        case ZIP_SOURCE_FREE:
            delete source;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                  ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            zip_error_set(&source->error_, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

private:
    // Fills `data` with up to `length` bytes and returns their count; 0 after the last piece tells
    // libzip that the entry has ended.
    zip_int64_t read(char* data, zip_uint64_t length) {
        try {
            // Asks for pieces until the request can be met or none are left. With 5000-byte pieces
            // and a request for 8192, two pieces are made, 8192 bytes go out and 1808 wait for the
            // next read.
            while (!complete_ && static_cast<zip_uint64_t>(pending_.size() - offset_) < length) {
                // Bytes already handed out are dropped before the buffer grows, so it holds a
                // remainder and new pieces, not the whole entry.
                pending_.remove(0, offset_);
                offset_ = 0;
                // The producer appends to the buffer and returns whether more will follow; a last
                // piece may therefore come together with false.
                complete_ = !pieces_(pending_);
            }
        } catch (...) {
            failure_ = std::current_exception();
            zip_error_set(&error_, ZIP_ER_INTERNAL, 0); // the exception kept says why
            return -1;
        }
        const qsizetype count =
            std::min<qsizetype>(pending_.size() - offset_, static_cast<qsizetype>(length));
        std::memcpy(data, pending_.constData() + offset_, static_cast<std::size_t>(count));
        offset_ += count;
        return count;
    }

    EntryPieces pieces_;
    std::exception_ptr& failure_;
    zip_error_t error_;
    // Bytes made but not dropped yet; those before `offset_` have already gone to libzip.
    QByteArray pending_;
    qsizetype offset_ = 0;
    bool complete_ = false;
};

// Writes to `path` a new archive with the entries of `original` in their order, those in
// `removed` and `changed` left out and copied as they are stored, without unpacking them; then
// the entries of `changed`, made as they are written. Returns the reason it failed, or empty
// text; an exception thrown while an entry is made is thrown on.
QString writeChangedArchive(zip_t* original, const QString& path, const QList<ChangedEntry>& changed,
                            const QStringList& removed) {
    zip_error_t error;
    zip_error_init(&error);
    zip_t* archive = createArchiveFile(path, &error);
    if (archive == nullptr) {
        const QString text = zipErrorText(&error);
        zip_error_fini(&error);
        return text;
    }
    // A changed entry is left out of the copying as well, otherwise its name would occur twice in
    // the new archive.
    QStringList leftOut = removed;
    for (const ChangedEntry& entry : changed)
        leftOut.append(entry.name);
    bool added = true;
    const zip_int64_t count = zip_get_num_entries(original, 0);
    // Both loops stop at the first failure, so that the archive's error still describes it when it
    // is read below.
    for (zip_int64_t index = 0; index < count && added; ++index) {
        const char* name = zip_get_name(original, static_cast<zip_uint64_t>(index), 0);
        if (!leftOut.contains(QString::fromUtf8(name)))
            added =
                addEntry(archive, name,
                         zip_source_zip(archive, original, static_cast<zip_uint64_t>(index), 0, 0, -1)) >= 0;
    }
    std::exception_ptr failure;
    for (const ChangedEntry& entry : changed) {
        if (!added)
            break;
        // Takes a copy of the producer, so the caller's entry stays as it was. Nothing is made
        // yet: the pieces are asked for when the archive is closed.
        auto* pieces = new PieceSource(entry.pieces, failure);
        zip_source_t* source = zip_source_function(archive, &PieceSource::callback, pieces);
        // Without a source libzip will not send the free command, so the object is deleted here.
        if (source == nullptr)
            delete pieces;
        const zip_int64_t index = addEntry(archive, entry.name.toUtf8().constData(), source);
        added = index >= 0 && zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                                       ZIP_CM_DEFLATE, madePartLevel) == 0;
    }
    // Closing is what reads the sources, compresses and writes. When it fails the archive stays
    // open, so its message is taken first and then the archive is discarded, which also frees the
    // sources it holds.
    if (!added || zip_close(archive) < 0) {
        const QString text = QString::fromLocal8Bit(zip_strerror(archive));
        zip_discard(archive);
        // An exception from a producer goes before libzip's text, which would merely report an
        // internal error.
        if (failure)
            std::rethrow_exception(failure);
        return text;
    }
    return QString();
}

// Turns a relationship target into an entry name. An absolute one loses its leading slash; a
// relative one starts from the folder of the source part: "worksheets/sheet1.xml" in
// "xl/workbook.xml" gives "xl/worksheets/sheet1.xml". An empty source part stands for the package
// root.
QString resolveTarget(const QString& sourcePart, const char* target) {
    const QString decoded = QUrl::fromPercentEncoding(QByteArray(target));
    if (decoded.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(decoded.mid(1));
    const QString folder = sourcePart.left(sourcePart.lastIndexOf(QLatin1Char('/')) + 1);
    return QDir::cleanPath(folder + decoded);
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels", and the empty name of the package root
// gives "_rels/.rels".
QString relationshipsPartOf(const QString& part) {
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

struct Relationship {
    QString type; // the last segment of the type URI, e.g. "worksheet"
    QString part;
};

// The internal relationships of a part by id; a part without a relationships part has none.
QHash<QString, Relationship> relationshipsOf(const XlsxPackage& package, const QString& part) {
    QHash<QString, Relationship> relationships;
    const QString relsPart = relationshipsPartOf(part);
    if (!package.contains(relsPart))
        return relationships;
    pugi::xml_document document;
    parsePart(package, relsPart, pugi::parse_default, document);
    for (pugi::xml_node node : document.document_element().children()) {
        // An external target lies outside the package and must not be resolved to an entry name.
        if (localName(node.name()) != "Relationship" ||
            std::string_view(attributeValue(node, "TargetMode")) == "External")
            continue;
        const QString type = QString::fromUtf8(attributeValue(node, "Type"));
        // When an id is repeated, the later relationship replaces the earlier one.
        relationships.insert(QString::fromUtf8(attributeValue(node, "Id")),
                             {type.mid(type.lastIndexOf(QLatin1Char('/')) + 1),
                              resolveTarget(part, attributeValue(node, "Target"))});
    }
    return relationships;
}

// Suited to types that occur once per part: the hash has no set order, so among several of one
// type it is open which is found.
QString partOfType(const QHash<QString, Relationship>& relationships, const QString& type) {
    for (const Relationship& relationship : relationships)
        if (relationship.type == type)
            return relationship.part;
    return {};
}

// The root relationships decide where the workbook part lies; its customary name is used when they
// do not tell.
QString workbookPartOf(const XlsxPackage& package) {
    const QString part = partOfType(relationshipsOf(package, QString()), QStringLiteral("officeDocument"));
    return part.isEmpty() ? QStringLiteral("xl/workbook.xml") : part;
}

int hexDigit(char ch) {
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

// The UTF-16 unit of an escape "_xHHHH_" at `at`, or -1 when there is none there.
int escapedUnit(std::string_view text, std::size_t at) {
    // The escape is seven characters long, and this test comes first so that the indexing stays
    // within the text. "_x000D_" gives 13.
    if (at + 7 > text.size() || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_')
        return -1;
    int unit = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        const int digit = hexDigit(text[i]);
        if (digit < 0)
            return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

bool isTrue(const char* value) {
    const std::string_view text(value);
    return text == "1" || text == "true";
}

// Whether a custom number format shows a date: it has a day or year part, or a month part
// without hours or seconds (then "m" means minutes). Quoted text, escaped and padding
// characters and bracketed colours, locales and conditions are not parts of the date.
bool isDateFormatCode(std::string_view code) {
    bool date = false, month = false, time = false, quoted = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char ch = static_cast<char>(std::tolower(static_cast<unsigned char>(code[i])));
        if (quoted) {
            quoted = ch != '"';
        } else if (ch == '"') {
            quoted = true;
        } else if (ch == '\\' || ch == '_' || ch == '*') {
            // The character after one of these is a literal or padding, so it is passed over
            // unread.
            ++i;
        } else if (ch == '[') {
            // Without a closing bracket the rest of the code counts as inside and the loop ends.
            const std::size_t end = std::min(code.find(']', i), code.size());
            const std::string_view inside = code.substr(i + 1, end - i - 1);
            // Brackets holding nothing but h, m or s are an elapsed time such as "[h]"; a colour
            // such as "[Red]" has other letters and is ignored.
            time = time || (!inside.empty() && inside.find_first_not_of("hHmMsS") == std::string_view::npos);
            i = end;
        } else {
            date = date || ch == 'd' || ch == 'y';
            month = month || ch == 'm';
            time = time || ch == 'h' || ch == 's';
        }
    }
    return date || (month && !time);
}

// A code given by the workbook goes before the built-in meaning of its number. Of the built-in
// formats, 14 to 17 and 22 show a date; 18 to 21 between them show a time alone.
bool isDateFormat(int numFmtId, const std::unordered_map<int, std::string>& customCodes) {
    const auto custom = customCodes.find(numFmtId);
    if (custom != customCodes.end())
        return isDateFormatCode(custom->second);
    return (numFmtId >= 14 && numFmtId <= 17) || numFmtId == 22;
}

} // namespace

zip_t* createArchiveFile(const QString& path, zip_error_t* error) {
#ifdef Q_OS_WIN
    // Windows gets the path as UTF-16, so that names outside the local code page work.
    zip_source_t* source =
        zip_source_win32w_create(reinterpret_cast<const wchar_t*>(path.utf16()), 0, -1, error);
#else
    zip_source_t* source = zip_source_file_create(QFile::encodeName(path).constData(), 0, -1, error);
#endif
    if (source == nullptr)
        return nullptr;
    // Truncating makes libzip ignore what the file held before. As in openArchive, the source has
    // to be freed by hand when opening fails.
    zip_t* archive = zip_open_from_source(source, ZIP_CREATE | ZIP_TRUNCATE, error);
    if (archive == nullptr)
        zip_source_free(source);
    return archive;
}

WorkbookError::WorkbookError(const QString& message) : std::runtime_error(message.toStdString()) {}

XlsxPackage::XlsxPackage(const QString& path) : path_(path) {
    // Must be filled before the archive is opened over it and not be changed afterwards.
    bytes_ = readWorkbookFile(path);
    zip_error_t error;
    zip_error_init(&error);
    archive_ = openArchive(bytes_, ZIP_RDONLY, &error);
    if (archive_ == nullptr) {
        const QString text = zip_error_code_zip(&error) == ZIP_ER_NOZIP
                                 ? QStringLiteral("это не zip-архив")
                                 : QStringLiteral("zip-архив не читается (%1)").arg(zipErrorText(&error));
        // A constructor that throws gets no destructor call; the archive is null here, so the
        // error object is what remains to be cleaned up.
        zip_error_fini(&error);
        throw notWorkbook(path, text);
    }
}

XlsxPackage::~XlsxPackage() {
    // Discarding closes the archive without writing; the bytes are a member and outlive this call.
    zip_discard(archive_);
}

QStringList XlsxPackage::entryNames() const {
    QStringList names;
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t index = 0; index < count; ++index)
        names.append(QString::fromUtf8(zip_get_name(archive_, index, 0)));
    return names;
}

bool XlsxPackage::contains(const QString& entryName) const {
    return zip_name_locate(archive_, entryName.toUtf8().constData(), 0) >= 0;
}

QByteArray XlsxPackage::read(const QString& entryName) const {
    QByteArray bytes;
    readInto(entryName, [&bytes](std::size_t size) {
        bytes.resize(static_cast<qsizetype>(size));
        return bytes.data();
    });
    return bytes;
}

// Unpacks one entry into memory the caller provides. `allocate` is called once, after the entry
// was found and its size accepted, and must return room for that many bytes; the buffer stays the
// caller's, also when unpacking fails.
std::size_t XlsxPackage::readInto(const QString& entryName,
                                  const std::function<char*(std::size_t)>& allocate) const {
    const zip_int64_t index = zip_name_locate(archive_, entryName.toUtf8().constData(), 0);
    if (index < 0)
        throw notWorkbook(path_, QStringLiteral("в нём нет части «%1»").arg(entryName));
    zip_stat_t stat;
    if (zip_stat_index(archive_, index, 0, &stat) < 0 || (stat.valid & ZIP_STAT_SIZE) == 0)
        throw damaged(QStringLiteral("не определяется размер части «%1»").arg(entryName));
    // Checked before allocating, so a header that states a huge size does not cost the memory.
    if (stat.size > static_cast<zip_uint64_t>(maxPartSize))
        throw damaged(
            QStringLiteral("часть «%1» распаковывается в %2 байт, а для книги допустимо не больше %3")
                .arg(entryName)
                .arg(stat.size)
                .arg(maxPartSize));
    char* buffer = allocate(stat.size);
    std::unique_ptr<zip_file_t, FileClose> file(zip_fopen_index(archive_, index, 0));
    // Reading on past the stated size makes the archive compare the checksum of the whole entry,
    // and shows an entry that unpacks to more than its header says.
    char beyond = 0;
    // The second read must give 0, the end of the entry: 1 would mean more data than stated, and
    // -1 an error such as a wrong checksum.
    if (!file || zip_fread(file.get(), buffer, stat.size) != static_cast<zip_int64_t>(stat.size) ||
        zip_fread(file.get(), &beyond, 1) != 0)
        throw damaged(QStringLiteral("часть «%1» не распаковывается (%2)")
                          .arg(entryName, file ? QString::fromLocal8Bit(zip_file_strerror(file.get()))
                                               : QString::fromLocal8Bit(zip_strerror(archive_))));
    return stat.size;
}

// Unpacks the entries one after another for the checks in readInto, which throws at the first
// damaged one. The contents are overwritten in a shared buffer.
void XlsxPackage::verifyEntries() const {
    std::vector<char> buffer;
    for (const QString& name : entryNames())
        readInto(name, [&buffer](std::size_t size) {
            // At least one byte, so that an empty entry also gets a real address.
            buffer.resize(std::max<std::size_t>(size, 1));
            return buffer.data();
        });
}

// A producer of a single piece: it appends the bytes and says that nothing follows. It keeps them,
// so a copy of it can serve another write.
EntryPieces wholeEntry(QByteArray bytes) {
    return [bytes = std::move(bytes)](QByteArray& out) {
        out.append(bytes);
        return false;
    };
}

// Writes through the temporary path it is handed and returns the path the write reports, which
// callers should use rather than assume `outputPath`. An exception from a producer is not turned
// into a WorkbookError here.
QString XlsxPackage::writeCopy(const QString& outputPath, const QList<ChangedEntry>& changed,
                               const QStringList& removed) const {
    const base::WriteResult written =
        base::writeWholeFileAt(outputPath, base::Naming::Unused, [&](const QString& temporaryPath) {
            return writeChangedArchive(archive_, temporaryPath, changed, removed);
        });
    if (!written.error.isEmpty())
        throw WorkbookError(
            QStringLiteral("Не удалось записать книгу «%1»: %2").arg(shownPath(outputPath), written.error));
    return written.path;
}

WorkbookError XlsxPackage::damaged(const QString& what) const {
    return WorkbookError(QStringLiteral("Файл «%1» повреждён: %2").arg(shownPath(path_), what));
}

// "x:sheet" gives "sheet", so parts are read whatever prefix their writer chose. The view points
// into the argument and lives as long as it does.
std::string_view localName(const char* qualifiedName) {
    const std::string_view name(qualifiedName);
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

pugi::xml_node firstChild(const pugi::xml_node& parent, std::string_view local) {
    for (pugi::xml_node child : parent.children())
        if (child.type() == pugi::node_element && localName(child.name()) == local)
            return child;
    // A null node is harmless in pugixml: it has no children or attributes, so calls can be
    // chained without a test.
    return {};
}

// Gives an empty text, not null, for a missing attribute, so the result can go straight into a
// string_view. The prefix is ignored: "id" finds "r:id".
const char* attributeValue(const pugi::xml_node& node, std::string_view local) {
    for (pugi::xml_attribute attribute : node.attributes())
        if (localName(attribute.name()) == local)
            return attribute.value();
    return "";
}

int intAttribute(const pugi::xml_node& node, const char* name) {
    const std::string_view text = node.attribute(name).value();
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a positive number that fits an int. "12a", "-3", an overflow and a
    // missing attribute all give 0, so callers cannot tell these apart.
    return error == std::errc() && end == text.data() + text.size() && value > 0 ? value : 0;
}

// The result has one flag per "xf" of "cellXfs", in their order, because cells name their style by
// that index; skipping or reordering one would shift the styles after it.
std::vector<bool> dateStyles(const pugi::xml_node& styleSheet) {
    std::unordered_map<int, std::string> customCodes;
    for (pugi::xml_node format : firstChild(styleSheet, "numFmts").children())
        customCodes[intAttribute(format, "numFmtId")] = attributeValue(format, "formatCode");
    std::vector<bool> styles;
    for (pugi::xml_node style : firstChild(styleSheet, "cellXfs").children())
        if (localName(style.name()) == "xf")
            styles.push_back(isDateFormat(intAttribute(style, "numFmtId"), customCodes));
    return styles;
}

void parsePart(const XlsxPackage& package, const QString& partName, unsigned options,
               pugi::xml_document& document) {
    // Large sheets are parsed where they were unpacked: the document takes over the buffer.
    struct PugiFree {
        void operator()(char* buffer) const { pugi::get_memory_deallocation_function()(buffer); }
    };
    // Memory from pugixml's own allocator, since the document will free it with the matching
    // function. Until it is handed over, this pointer frees it when unpacking throws.
    std::unique_ptr<char, PugiFree> buffer;
    const std::size_t size = package.readInto(partName, [&buffer](std::size_t partSize) {
        buffer.reset(
            static_cast<char*>(pugi::get_memory_allocation_function()(std::max<std::size_t>(partSize, 1))));
        if (!buffer)
            throw std::bad_alloc();
        return buffer.get();
    });
    // From here the buffer belongs to the document, also when parsing fails. The nodes' texts lie
    // in it, so they hold no longer than the document.
    const pugi::xml_parse_result result = document.load_buffer_inplace_own(buffer.release(), size, options);
    // Lack of memory says nothing about the file, so it must not be reported as damage.
    if (result.status == pugi::status_out_of_memory)
        throw std::bad_alloc();
    if (!result)
        throw package.damaged(QStringLiteral("часть «%1» не читается как XML (%2, байт %3)")
                                  .arg(partName, QString::fromUtf8(result.description()))
                                  .arg(result.offset));
}

// The workbook part must be known first, since its relationships are resolved against its folder.
// Optional parts that are absent leave empty names in the layout.
WorkbookLayout readWorkbookLayout(const XlsxPackage& package) {
    WorkbookLayout layout;
    layout.workbookPart = workbookPartOf(package);
    layout.relationshipsPart = relationshipsPartOf(layout.workbookPart);
    pugi::xml_document workbook;
    parsePart(package, layout.workbookPart, pugi::parse_default, workbook);
    const pugi::xml_node root = workbook.document_element();
    layout.date1904 = isTrue(attributeValue(firstChild(root, "workbookPr"), "date1904"));

    const QHash<QString, Relationship> relationships = relationshipsOf(package, layout.workbookPart);
    for (pugi::xml_node sheet : firstChild(root, "sheets").children()) {
        const auto relationship = relationships.constFind(QString::fromUtf8(attributeValue(sheet, "id")));
        // The type is looked at only after the relationship was found. Sheets of other types, such
        // as chart sheets, are left out; the rest keep the workbook's order.
        if (localName(sheet.name()) == "sheet" && relationship != relationships.cend() &&
            relationship->type == QStringLiteral("worksheet"))
            layout.worksheets.append({QString::fromUtf8(attributeValue(sheet, "name")), relationship->part});
    }
    layout.sharedStringsPart = partOfType(relationships, QStringLiteral("sharedStrings"));
    layout.stylesPart = partOfType(relationships, QStringLiteral("styles"));
    layout.calcChainPart = partOfType(relationships, QStringLiteral("calcChain"));
    return layout;
}

// Replaces each "_xHHHH_" by its UTF-16 unit and keeps what only resembles one. In "a_x000D_b" the
// escape is found at 1, "a" and a carriage return are appended, and reading goes on at 8 with "b".
QString decodeEscapes(std::string_view utf8) {
    if (utf8.find("_x") == std::string_view::npos)
        return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    QString text;
    std::size_t plainFrom = 0;
    for (std::size_t at = utf8.find("_x"); at != std::string_view::npos; at = utf8.find("_x", at)) {
        const int unit = escapedUnit(utf8, at);
        if (unit < 0) {
            // Not an escape: the search goes on one character later, and the underscore stays in
            // the plain run.
            ++at;
            continue;
        }
        text += QString::fromUtf8(utf8.data() + plainFrom, static_cast<qsizetype>(at - plainFrom));
        text += QChar(static_cast<char16_t>(unit));
        // Going past the whole escape keeps its result from being read again: "_x005F_x000D_"
        // gives the plain text "_x000D_", not a carriage return.
        at += 7;
        plainFrom = at;
    }
    return text + QString::fromUtf8(utf8.data() + plainFrom, static_cast<qsizetype>(utf8.size() - plainFrom));
}

// The reverse of decodeEscapes. Control characters other than tab and line feed are escaped, and
// so is an underscore that would start an escape, so "_x000D_" becomes "_x005F_x000D_" while "a_b"
// stays as it is.
std::string encodeEscapes(const QString& text) {
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    const std::string_view view(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    std::string escaped;
    escaped.reserve(view.size());
    for (std::size_t at = 0; at < view.size(); ++at) {
        const unsigned char ch = static_cast<unsigned char>(view[at]);
        // Bytes of multi-byte characters are 0x80 and above, so they are not caught here and pass
        // unchanged.
        const bool control = ch < 0x20 && ch != '\t' && ch != '\n';
        if (control || (ch == '_' && escapedUnit(view, at) >= 0))
            escaped.append("_x00").append(1, hexDigits[ch >> 4]).append(1, hexDigits[ch & 15]).append(1, '_');
        else
            escaped += static_cast<char>(ch);
    }
    return escaped;
}

// Counts rows and columns from 1: "AB12" gives column 1 * 26 + 2 = 28 and row 12. Small letters
// are accepted. A missing half stays 0 and is no failure, so a caller that needs both must look
// for it.
bool parseCellReference(std::string_view text, CellPosition& position) {
    position = {};
    std::size_t i = 0;
    // Stopping once the limit is passed keeps the number from overflowing on a long run of
    // letters; the row is bounded likewise, and the return then refuses the text.
    for (; i < text.size() && std::isalpha(static_cast<unsigned char>(text[i])) &&
           position.column <= maxColumns;
         ++i)
        position.column =
            position.column * 26 + (std::toupper(static_cast<unsigned char>(text[i])) - 'A' + 1);
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && position.row <= maxRows;
         ++i)
        position.row = position.row * 10 + (text[i] - '0');
    return i == text.size() && position.column <= maxColumns && position.row <= maxRows;
}

// Column letters have no zero digit, hence the minus one in each step: 28 gives B, then (28 - 1) /
// 26 = 1 gives A, so "AB"; 26 gives Z alone.
std::string cellReference(int row, int column) {
    std::string letters;
    for (; column > 0; column = (column - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (column - 1) % 26));
    return letters + std::to_string(row);
}

} // namespace xlsx
