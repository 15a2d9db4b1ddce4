#pragma once

#include "import/FileFingerprint.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QFile>
#include <QString>

#include <memory>
#include <optional>

namespace imports {

// How the text of an input file is encoded. A byte-order mark names UTF-8 or UTF-16. A file
// without one is UTF-8 when most of its non-ASCII bytes lie in valid UTF-8 sequences, and any
// byte outside them is damage; it is Windows-1251 when most of them do not and no UTF-8 text
// (two multi-byte sequences back to back) stands among them. A damaged file, a file that fits
// neither, and UTF-16 with a byte left over or a surrogate without its partner are not read.
enum class TextEncoding { Utf8, Windows1251, Utf16LE, Utf16BE };

// The code units of a UTF-16 line in its byte order.
struct Utf16Units {
    QByteArrayView raw;
    bool bigEndian;

    qsizetype size() const { return raw.size() / 2; }
    char32_t operator[](qsizetype i) const {
        const auto first = static_cast<unsigned char>(raw[2 * i]);
        const auto second = static_cast<unsigned char>(raw[2 * i + 1]);
        return bigEndian ? (first << 8 | second) : (second << 8 | first);
    }
};

// How the non-ASCII bytes of a file fall into valid UTF-8 sequences and bytes outside them,
// where the first byte outside a sequence stands, and where UTF-8 text is first seen: two
// multi-byte sequences back to back, which Windows-1251 text never forms (lines and bytes
// within them from 1; 0 for none).
struct Utf8Tally {
    qint64 inSequences = 0;
    qint64 outside = 0;
    qsizetype firstBadLine = 0;
    qsizetype firstBadByte = 0;
    qsizetype firstTextLine = 0;
    qsizetype firstTextByte = 0;

    void addLine(QByteArrayView raw, qsizetype lineNumber);
    // The tally of the lines after `linesBefore` lines, added to this one of the lines before.
    void addLater(const Utf8Tally& later, qsizetype linesBefore);
    bool mostlyInSequences() const;
};

// Reads a text file line by line as UTF-8, whatever its encoding. The file is streamed in
// chunks and decoded one line at a time, so a file of a million records never lies in
// memory as a whole, let alone as UTF-16. After the first pass the lines are read and decoded
// on a thread of their own, a batch ahead of the caller, which meanwhile makes records of the
// lines before: reading takes about a third of an import's time.
//
// A line ends at CR LF, LF or CR; a line break at the very end makes no empty last line.
// No line is longer than maxLineBytes: a file without line breaks is refused, not held whole.
class TextLineReader {
public:
    static constexpr qsizetype maxLineBytes = 1 << 20;

    explicit TextLineReader(const QString& path);
    ~TextLineReader();
    TextLineReader(const TextLineReader&) = delete;
    TextLineReader& operator=(const TextLineReader&) = delete;

    // Opens the file, reads its byte-order mark and passes over it once to settle the
    // encoding and count the lines. False when the file cannot be read, is damaged or
    // holds a line that is too long (see errorString).
    bool open();
    // Instead of open(): reads the first line alone, for a look at a file's header without a
    // pass over all of it. Its encoding is told by the byte-order mark, or else by that line:
    // UTF-8 when it is valid UTF-8, Windows-1251 when not. False when the file cannot be read
    // or holds no line (errorString() is then empty).
    bool readFirstLine(QByteArrayView& utf8);
    TextEncoding encoding() const { return encoding_; }
    qsizetype lineCount() const { return lineCount_; }
    qsizetype nonEmptyLineCount() const { return nonEmptyLineCount_; }
    // What tells this file's content from another's, worked out in the same pass.
    const FileFingerprint& fingerprint() const { return fingerprint_; }

    // The next line as UTF-8, valid until the next call. False at the end of the file or
    // when reading failed (errorString() then says why). A file that changed since open()
    // fails at its end, so a reader never takes its lines for the whole file.
    bool readLine(QByteArrayView& utf8);
    QString errorString() const { return error_; }

private:
    class ReadAhead;

    bool readDecodedLine(QByteArrayView& utf8);
    bool fail();
    bool fail(const QString& reason);
    bool changedSinceOpen();
    bool settleEncoding(const Utf8Tally& tally);
    bool encodingSettled(const Utf8Tally& tally, qint64 untallied) const;
    bool failLineTooLong();
    bool takeLine(qsizetype length, qsizetype next, QByteArrayView& raw);
    bool rewind();
    bool refill();
    bool nextRawLine(QByteArrayView& raw);
    qsizetype findLineEnd(qsizetype from) const;
    int unitSize() const;
    Utf16Units utf16Units(QByteArrayView raw) const;
    bool unitIs(qsizetype at, char c) const;
    void detectByteOrderMark();
    // What one pass over a stretch of the file found; line numbers count from its start.
    struct StretchScan {
        qsizetype lines = 0;
        qsizetype nonEmptyLines = 0;
        size_t hash = 0; // of the lines in order
        Utf8Tally tally;
    };
    bool scan();
    bool scanStretch(StretchScan& found);
    std::optional<StretchScan> scanInHalves();
    qint64 secondHalfStart();
    QByteArrayView decode(QByteArrayView raw);

    QFile file_;
    TextEncoding encoding_ = TextEncoding::Utf8;
    qint64 textStart_ = 0; // where the reading starts: after the byte-order mark, or where a half starts
    bool byteOrderMark_ = false;
    qint64 readLimit_ = -1; // no byte from here on is read; -1: to the end
    qint64 sizeAtOpen_ = 0;
    QDateTime modifiedAtOpen_;
    qsizetype lineCount_ = 0;
    qsizetype nonEmptyLineCount_ = 0;
    FileFingerprint fingerprint_;
    qsizetype linesHandedOut_ = 0; // since the last rewind
    QString error_;

    QByteArray buffer_; // raw bytes; [begin_, end_) not yet handed out
    qsizetype begin_ = 0;
    qsizetype end_ = 0;
    mutable qsizetype lfCache_ = -1; // the next LF at or after begin_, or end_ when none
    bool atEof_ = false;
    QByteArray decoded_; // the current line as UTF-8
    std::unique_ptr<ReadAhead> readAhead_;
};

} // namespace imports
