#include "import/TextDecoding.h"

#include "base/Handoff.h"
#include "base/SideThread.h"
#include "store/ValueHelpers.h"

#include <QHashFunctions>
#include <QScopeGuard>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace imports {

namespace {

constexpr qsizetype chunkSize = 1 << 20;
// One seed for the whole run: fingerprints are only ever compared within it.
constexpr size_t fingerprintSeed = 0x7a72766c;

// Windows-1251 from 0x80 on; 0x98 is unassigned and reads as the replacement character.
constexpr std::array<char16_t, 128> windows1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410,
    0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D,
    0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A,
    0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444,
    0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};

constexpr char32_t replacementCharacter = 0xFFFD;

QString fileChanged() {
    return QStringLiteral("файл изменился во время чтения");
}

char* appendUtf8(char* out, char32_t c) {
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | (c >> 6));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (c >> 18));
        *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// The UTF-8 of every Windows-1251 byte, ASCII included, worked out once: one to three bytes,
// stored in four so that a sequence is written with one copy of fixed size.
struct Utf8Sequence {
    char bytes[4];
    int size;
};

const std::array<Utf8Sequence, 256>& windows1251Utf8() {
    static const std::array<Utf8Sequence, 256> table = [] {
        std::array<Utf8Sequence, 256> result{};
        for (size_t i = 0; i < result.size(); ++i) {
            const char32_t c = i < 0x80 ? static_cast<char32_t>(i) : windows1251High[i - 0x80];
            result[i].size = static_cast<int>(appendUtf8(result[i].bytes, c) - result[i].bytes);
        }
        return result;
    }();
    return table;
}

// Writes one sequence; the byte after it may be overwritten.
char* appendSequence(char* out, const Utf8Sequence& sequence) {
    std::memcpy(out, sequence.bytes, sizeof sequence.bytes);
    return out + sequence.size;
}

// Needs room for three bytes a byte and one more.
char* decodeWindows1251(QByteArrayView raw, char* out) {
    const std::array<Utf8Sequence, 256>& table = windows1251Utf8();
    const auto* in = reinterpret_cast<const unsigned char*>(raw.data());
    const auto* const end = in + raw.size();
    // Runs of ASCII (digits, dates, codes, separators: most of a record) are copied eight bytes
    // at a time; eight bytes with a letter among them go through the table without a branch
    // per byte, as Cyrillic and ASCII alternate within them.
    for (; end - in >= 8; in += 8) {
        quint64 eight;
        std::memcpy(&eight, in, 8);
        if ((eight & 0x8080808080808080ULL) == 0) {
            std::memcpy(out, in, 8);
            out += 8;
            continue;
        }
        for (int i = 0; i < 8; ++i)
            out = appendSequence(out, table[in[i]]);
    }
    for (; in < end; ++in)
        out = appendSequence(out, table[*in]);
    return out;
}

// The character that starts at unit `i` and how many units it takes; no units for a surrogate
// without its partner, which stands for no character.
struct Utf16Character {
    char32_t value;
    int units;
};

Utf16Character characterAt(const Utf16Units& units, qsizetype i) {
    const char32_t c = units[i];
    if (c < 0xD800 || c > 0xDFFF)
        return {c, 1};
    if (c <= 0xDBFF && i + 1 < units.size()) {
        const char32_t low = units[i + 1];
        if (low >= 0xDC00 && low <= 0xDFFF)
            return {0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00), 2};
    }
    return {replacementCharacter, 0};
}

// Where the first surrogate without its partner starts: its byte within the line, from 1;
// 0 when there is none.
qsizetype firstLoneSurrogateByte(const Utf16Units& units) {
    for (qsizetype i = 0; i < units.size();) {
        const Utf16Character c = characterAt(units, i);
        if (c.units == 0)
            return 2 * i + 1;
        i += c.units;
    }
    return 0;
}

// UTF-16 code units to UTF-8. The first pass refuses a file with a surrogate without its
// partner; should one appear since (the file changed, which fails the read at its end), it
// becomes the replacement character rather than invalid UTF-8.
char* decodeUtf16(const Utf16Units& units, char* out) {
    for (qsizetype i = 0; i < units.size();) {
        const Utf16Character c = characterAt(units, i);
        out = appendUtf8(out, c.value);
        i += std::max(c.units, 1);
    }
    return out;
}

QString damagedFile(QStringView encoding, qsizetype line, qsizetype byte) {
    return QStringLiteral("файл в кодировке %1 повреждён: строка %2, байт %3 не является частью символа")
        .arg(encoding)
        .arg(line)
        .arg(byte);
}

QString mixedEncodings(const Utf8Tally& tally) {
    return QStringLiteral("кодировка файла не определена: в нём есть и текст в UTF-8 (строка %1, байт %2), "
                          "и байты вне UTF-8 (строка %3, байт %4); сохраните весь файл в UTF-8 или в "
                          "Windows-1251")
        .arg(tally.firstTextLine)
        .arg(tally.firstTextByte)
        .arg(tally.firstBadLine)
        .arg(tally.firstBadByte);
}

// The length of the valid UTF-8 sequence of two to four bytes that starts at `p`, or 0 when
// none does: no overlong forms, no surrogates, nothing above U+10FFFF.
int multiByteSequenceLength(const unsigned char* p, qsizetype available) {
    const unsigned char lead = p[0];
    unsigned char low = 0x80; // the range of the second byte
    unsigned char high = 0xBF;
    int length = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : low;
        high = lead == 0xED ? 0x9F : high;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : low;
        high = lead == 0xF4 ? 0x8F : high;
    } else {
        return 0;
    }
    if (available < length || p[1] < low || p[1] > high)
        return 0;
    for (int i = 2; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

qsizetype countNonAsciiBytes(QByteArrayView raw) {
    qsizetype count = 0;
    for (const char c : raw)
        count += static_cast<unsigned char>(c) >> 7;
    return count;
}

} // namespace

void Utf8Tally::addLine(QByteArrayView raw, qsizetype lineNumber) {
    // Once UTF-8 text has been seen, a valid line is checked by the library at full speed.
    if (firstTextLine > 0 && raw.isValidUtf8()) {
        inSequences += countNonAsciiBytes(raw);
        return;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(raw.data());
    qsizetype lastSequenceStart = -1;
    qsizetype lastSequenceEnd = -1;
    for (qsizetype at = 0; at < raw.size();) {
        // Runs of ASCII (digits, dates, codes, separators: most of a record) go eight bytes at a time.
        if (raw.size() - at >= 8) {
            quint64 eight;
            std::memcpy(&eight, bytes + at, 8);
            if ((eight & 0x8080808080808080ULL) == 0) {
                at += 8;
                continue;
            }
        }
        if (bytes[at] < 0x80) {
            ++at;
            continue;
        }
        // Windows-1251 letters follow one another, and a letter is never a continuation byte:
        // most non-ASCII bytes of such a file are told apart here, without the full check.
        const bool continues = at + 1 < raw.size() && (bytes[at + 1] & 0xC0) == 0x80;
        if (const int length = continues ? multiByteSequenceLength(bytes + at, raw.size() - at) : 0;
            length > 0) {
            if (at == lastSequenceEnd && firstTextLine == 0) {
                firstTextLine = lineNumber;
                firstTextByte = lastSequenceStart + 1;
            }
            lastSequenceStart = at;
            lastSequenceEnd = at + length;
            inSequences += length;
            at += length;
            continue;
        }
        if (outside++ == 0) {
            firstBadLine = lineNumber;
            firstBadByte = at + 1;
        }
        ++at;
    }
}

bool Utf8Tally::mostlyInSequences() const {
    return inSequences > outside;
}

void Utf8Tally::addLater(const Utf8Tally& later, qsizetype linesBefore) {
    inSequences += later.inSequences;
    outside += later.outside;
    if (firstBadLine == 0 && later.firstBadLine > 0) {
        firstBadLine = linesBefore + later.firstBadLine;
        firstBadByte = later.firstBadByte;
    }
    if (firstTextLine == 0 && later.firstTextLine > 0) {
        firstTextLine = linesBefore + later.firstTextLine;
        firstTextByte = later.firstTextByte;
    }
}

// Decoded lines back to back, handed from the reading thread to the caller in one piece.
struct LineBatch {
    QByteArray text;
    std::vector<qsizetype> ends; // where each line ends in text

    void append(QByteArrayView line) {
        store::appendBytes(text, line);
        ends.push_back(text.size());
    }
    // Large enough that handing over costs nothing beside the lines, small enough to stay in
    // the processor's cache.
    bool full() const { return text.size() >= (256 << 10) || ends.size() >= 2048; }
    void clear() {
        text.resize(0);
        ends.clear();
    }
};

// Reads and decodes the reader's lines on a thread of its own while the caller takes the lines
// of the batch before. The thread is the only one to touch the reader's file and buffers
// until it has finished, and it stops when the reader is destroyed, read to the end or not.
class TextLineReader::ReadAhead {
public:
    explicit ReadAhead(TextLineReader& reader)
        : reader_(reader), thread_([this] { readLines(); }, base::SideThread::WithoutThread::Skip) {}
    ~ReadAhead() { batches_.close(); }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next line, valid until the next call; false at the end, when the reader's error
    // says whether it failed. What went wrong on the thread is thrown here.
    bool next(QByteArrayView& line) {
        if (!thread_.runsBeside())
            return reader_.readDecodedLine(line);
        while (nextLine_ == current_.ends.size()) {
            if (!batches_.take(current_)) {
                thread_.join();
                return false;
            }
            nextLine_ = 0;
        }
        const qsizetype begin = nextLine_ == 0 ? 0 : current_.ends[nextLine_ - 1];
        line = QByteArrayView(current_.text.constData() + begin, current_.ends[nextLine_] - begin);
        ++nextLine_;
        return true;
    }

private:
    // Hands over batches until the file ends, reading fails or the caller wants no more.
    void readLines() {
        const auto noMoreBatches = qScopeGuard([this] { batches_.close(); });
        LineBatch filling;
        QByteArrayView line;
        bool more = true;
        while (more) {
            while (!filling.full() && (more = reader_.readDecodedLine(line)))
                filling.append(line);
            if (!batches_.give(filling))
                return;
            filling.clear();
        }
    }

    TextLineReader& reader_;
    base::Handoff<LineBatch> batches_;
    LineBatch current_; // the caller's
    size_t nextLine_ = 0;
    base::SideThread thread_; // last: it starts at once and works with the members above
};

TextLineReader::TextLineReader(const QString& path) : file_(path) {}

TextLineReader::~TextLineReader() = default;

bool TextLineReader::open() {
    if (!file_.open(QIODevice::ReadOnly))
        return fail();
    sizeAtOpen_ = file_.size();
    modifiedAtOpen_ = file_.fileTime(QFileDevice::FileModificationTime);
    // Room for the longest line and a chunk after it, so the buffer never grows.
    buffer_.resize(maxLineBytes + chunkSize);
    detectByteOrderMark();
    return rewind() && scan();
}

bool TextLineReader::readFirstLine(QByteArrayView& utf8) {
    if (!file_.open(QIODevice::ReadOnly))
        return fail();
    buffer_.resize(maxLineBytes + chunkSize);
    detectByteOrderMark();
    QByteArrayView raw;
    if (!rewind() || !nextRawLine(raw))
        return false;
    if (!byteOrderMark_ && !raw.isValidUtf8())
        encoding_ = TextEncoding::Windows1251;
    utf8 = decode(raw);
    return true;
}

bool TextLineReader::fail() {
    return fail(file_.errorString());
}

bool TextLineReader::fail(const QString& reason) {
    error_ = reason;
    return false;
}

// A file written to while it is read could hand out a record cut short; the size, the time
// of the last change and the number of lines of both passes tell.
bool TextLineReader::changedSinceOpen() {
    return linesHandedOut_ != lineCount_ || file_.size() != sizeAtOpen_ ||
           file_.fileTime(QFileDevice::FileModificationTime) != modifiedAtOpen_;
}

void TextLineReader::detectByteOrderMark() {
    const QByteArray start = file_.peek(3);
    if (start.startsWith("\xEF\xBB\xBF")) {
        encoding_ = TextEncoding::Utf8;
        textStart_ = 3;
        byteOrderMark_ = true;
    } else if (start.startsWith("\xFF\xFE")) {
        encoding_ = TextEncoding::Utf16LE;
        textStart_ = 2;
        byteOrderMark_ = true;
    } else if (start.startsWith("\xFE\xFF")) {
        encoding_ = TextEncoding::Utf16BE;
        textStart_ = 2;
        byteOrderMark_ = true;
    }
}

bool TextLineReader::rewind() {
    begin_ = end_ = 0;
    atEof_ = false;
    lfCache_ = -1;
    linesHandedOut_ = 0;
    return file_.seek(textStart_) || fail();
}

// One pass over the file: counts the lines, takes the fingerprint and, without a byte-order
// mark, tells UTF-8 from Windows-1251. A multi-byte UTF-8 sequence never holds a CR or LF byte,
// so checking line by line checks the whole file. A large file is passed over in two halves at
// once; when a half meets a fault, the whole file is passed over again in one go, which names
// the fault as it lies in the file.
bool TextLineReader::scan() {
    std::optional<StretchScan> found = scanInHalves();
    if (!found) {
        found.emplace();
        if (!rewind() || !scanStretch(*found))
            return false;
    }
    lineCount_ = found->lines;
    nonEmptyLineCount_ = found->nonEmptyLines;
    // The same content always takes the same way, so its fingerprint is always the same.
    fingerprint_ = {sizeAtOpen_, found->hash};
    return (found->tally.outside == 0 || settleEncoding(found->tally)) && rewind();
}

// Passes over the lines from the current place to the read limit.
bool TextLineReader::scanStretch(StretchScan& found) {
    found.hash = fingerprintSeed;
    bool settled = encoding_ != TextEncoding::Utf8;
    qint64 tallied = 0;
    QByteArrayView raw;
    while (nextRawLine(raw)) {
        // Line by line, so that the fingerprint does not depend on how the reads fell.
        found.hash = qHashMulti(found.hash, raw);
        if (!raw.isEmpty())
            ++found.nonEmptyLines;
        if (const qsizetype bad = unitSize() == 2 ? firstLoneSurrogateByte(utf16Units(raw)) : 0; bad > 0)
            return fail(damagedFile(u"UTF-16", linesHandedOut_, bad));
        if (!settled) {
            found.tally.addLine(raw, linesHandedOut_);
            tallied += raw.size();
            // All the rest of the file, the other half included, counts as untallied.
            settled = encodingSettled(found.tally, sizeAtOpen_ - tallied);
        }
    }
    found.lines = linesHandedOut_;
    return error_.isEmpty();
}

// Where the second half of a file starts: just after the first LF from the middle on, so that
// no line break lies across the two. -1 when none lies within a line's length of the middle.
qint64 TextLineReader::secondHalfStart() {
    const qint64 middle = (textStart_ + sizeAtOpen_) / 2;
    if (!file_.seek(middle))
        return -1;
    const QByteArray window = file_.read(maxLineBytes + 1);
    const qsizetype lf = window.indexOf('\n');
    return lf < 0 ? -1 : middle + lf + 1;
}

// Both halves of a large file at once, the second on a thread of its own; nothing for a small
// file, a file in UTF-16 or when a half met a fault.
std::optional<TextLineReader::StretchScan> TextLineReader::scanInHalves() {
    constexpr qint64 halvesFrom = 16 << 20;
    if (unitSize() != 1 || sizeAtOpen_ < halvesFrom)
        return std::nullopt;
    const qint64 split = secondHalfStart();
    if (split < 0)
        return std::nullopt;

    TextLineReader secondHalf(file_.fileName());
    secondHalf.encoding_ = encoding_;
    secondHalf.byteOrderMark_ = byteOrderMark_;
    secondHalf.sizeAtOpen_ = sizeAtOpen_;
    secondHalf.textStart_ = split;
    secondHalf.buffer_.resize(buffer_.size());
    StretchScan second;
    bool secondScanned = false;
    base::SideThread secondScan([&] {
        secondScanned = secondHalf.file_.open(QIODevice::ReadOnly) && secondHalf.rewind() &&
                        secondHalf.scanStretch(second);
    });
    StretchScan first;
    readLimit_ = split;
    const bool firstScanned = rewind() && scanStretch(first);
    readLimit_ = -1;
    secondScan.join();
    if (!firstScanned || !secondScanned)
        return std::nullopt;

    StretchScan whole = first;
    whole.lines += second.lines;
    whole.nonEmptyLines += second.nonEmptyLines;
    whole.hash = qHashMulti(first.hash, second.hash);
    whole.tally.addLater(second.tally, first.lines);
    return whole;
}

// Bytes outside UTF-8 sequences in a file that is UTF-8 by its mark, or whose non-ASCII bytes
// lie mostly in valid sequences, are damage, however few: read as Windows-1251, every name would
// be garbled. Windows-1251 text forms a valid sequence only by chance, a capital letter before Ё,
// № or a guillemet, and never two back to back: a file that holds such UTF-8 text beside most of
// its bytes outside sequences is in neither encoding, and is refused rather than guessed.
bool TextLineReader::settleEncoding(const Utf8Tally& tally) {
    if (byteOrderMark_ || tally.mostlyInSequences())
        return fail(damagedFile(u"UTF-8", tally.firstBadLine, tally.firstBadByte));
    if (tally.firstTextLine > 0)
        return fail(mixedEncodings(tally));
    encoding_ = TextEncoding::Windows1251;
    return true;
}

// Whether the bytes not yet tallied can no longer change what settleEncoding decides: with a
// byte-order mark one byte outside a sequence is damage; without, once UTF-8 text has been seen
// and the rest of the file, were all of it in sequences, could not make them most, the file is
// in neither encoding. Until UTF-8 text is seen, a file that looks like Windows-1251 is looked
// through to its end for it.
bool TextLineReader::encodingSettled(const Utf8Tally& tally, qint64 untallied) const {
    if (tally.outside == 0)
        return false;
    return byteOrderMark_ || (tally.firstTextLine > 0 && tally.inSequences + untallied <= tally.outside);
}

bool TextLineReader::readLine(QByteArrayView& utf8) {
    if (!readAhead_)
        readAhead_ = std::make_unique<ReadAhead>(*this);
    return readAhead_->next(utf8);
}

bool TextLineReader::readDecodedLine(QByteArrayView& utf8) {
    QByteArrayView raw;
    if (!nextRawLine(raw)) {
        if (error_.isEmpty() && changedSinceOpen())
            fail(fileChanged());
        return false;
    }
    if (linesHandedOut_ > lineCount_)
        return fail(fileChanged());
    utf8 = decode(raw);
    return true;
}

Utf16Units TextLineReader::utf16Units(QByteArrayView raw) const {
    return {raw, encoding_ == TextEncoding::Utf16BE};
}

int TextLineReader::unitSize() const {
    return encoding_ == TextEncoding::Utf16LE || encoding_ == TextEncoding::Utf16BE ? 2 : 1;
}

bool TextLineReader::unitIs(qsizetype at, char c) const {
    switch (encoding_) {
    case TextEncoding::Utf16LE:
        return buffer_[at] == c && buffer_[at + 1] == 0;
    case TextEncoding::Utf16BE:
        return buffer_[at] == 0 && buffer_[at + 1] == c;
    default:
        return buffer_[at] == c;
    }
}

// Where the line starting at `from` ends (its CR or LF), or -1 when the buffer holds no end.
qsizetype TextLineReader::findLineEnd(qsizetype from) const {
    if (unitSize() == 2) {
        for (qsizetype at = from; at + 2 <= end_; at += 2) {
            if (unitIs(at, '\n') || unitIs(at, '\r'))
                return at;
        }
        return -1;
    }
    // memchr is much faster than a loop over the bytes; the next LF is remembered so that a
    // file of CR-only line ends is not searched to the end of the buffer for every line.
    const char* data = buffer_.constData();
    if (lfCache_ < from) {
        const void* lf = std::memchr(data + from, '\n', static_cast<size_t>(end_ - from));
        lfCache_ = lf ? static_cast<const char*>(lf) - data : end_;
    }
    const void* cr = std::memchr(data + from, '\r', static_cast<size_t>(lfCache_ - from));
    if (cr)
        return static_cast<const char*>(cr) - data;
    return lfCache_ < end_ ? lfCache_ : -1;
}

// Keeps the bytes not yet handed out at the front of the buffer and reads more after them.
// They are never more than the longest line and a line break, so a chunk always fits.
bool TextLineReader::refill() {
    const qsizetype rest = end_ - begin_;
    std::memmove(buffer_.data(), buffer_.constData() + begin_, static_cast<size_t>(rest));
    begin_ = 0;
    end_ = rest;
    lfCache_ = -1;
    qint64 room = buffer_.size() - end_;
    if (readLimit_ >= 0)
        room = std::min(room, readLimit_ - file_.pos());
    const qint64 read = room > 0 ? file_.read(buffer_.data() + end_, room) : 0;
    if (read < 0)
        return fail();
    atEof_ = read == 0;
    end_ += read;
    return true;
}

bool TextLineReader::failLineTooLong() {
    return fail(QStringLiteral("строка %1 длиннее %2 байт, в файле с записями таких строк не бывает")
                    .arg(linesHandedOut_ + 1)
                    .arg(maxLineBytes));
}

// Hands out the line of `length` bytes at begin_; the next one starts at `next`.
bool TextLineReader::takeLine(qsizetype length, qsizetype next, QByteArrayView& raw) {
    if (length > maxLineBytes)
        return failLineTooLong();
    raw = QByteArrayView(buffer_.constData() + begin_, length);
    begin_ = next;
    ++linesHandedOut_;
    return true;
}

bool TextLineReader::nextRawLine(QByteArrayView& raw) {
    const int unit = unitSize();
    for (;;) {
        const qsizetype at = findLineEnd(begin_);
        if (at >= 0) {
            qsizetype next = at + unit;
            if (unitIs(at, '\r')) {
                if (next + unit > end_ && !atEof_) {
                    // Whether an LF follows this CR is in the next chunk.
                    if (at - begin_ > maxLineBytes)
                        return failLineTooLong();
                    if (!refill())
                        return false;
                    continue;
                }
                if (next + unit <= end_ && unitIs(next, '\n'))
                    next += unit;
            }
            return takeLine(at - begin_, next, raw);
        }
        if (end_ - begin_ > maxLineBytes)
            return failLineTooLong();
        if (atEof_) {
            // The last line without a line break. A byte left over from UTF-16 is the half of
            // a character whose other half is lost: the file is damaged.
            const qsizetype size = end_ - begin_;
            if (size % unit != 0)
                return fail(damagedFile(u"UTF-16", linesHandedOut_ + 1, size));
            return size > 0 && takeLine(size, end_, raw);
        }
        if (!refill())
            return false;
    }
}

QByteArrayView TextLineReader::decode(QByteArrayView raw) {
    // A UTF-8 file was found valid by the first pass; a change since then fails at its end.
    if (encoding_ == TextEncoding::Utf8)
        return raw;
    // Windows-1251 takes at most 3 bytes a byte in UTF-8 (and its decoder one byte of room
    // more), UTF-16 at most 3 bytes a unit.
    const qsizetype needed = 3 * raw.size() + 1;
    if (decoded_.size() < needed)
        decoded_.resize(needed);
    char* out = decoded_.data();
    const char* end = encoding_ == TextEncoding::Windows1251 ? decodeWindows1251(raw, out)
                                                             : decodeUtf16(utf16Units(raw), out);
    return QByteArrayView(out, end - out);
}

} // namespace imports
