#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

// How the text of an input file is encoded. A byte-order mark names UTF-8 or UTF-16; a file
// without one is UTF-8 when all of it is valid UTF-8, and Windows-1251 otherwise.
enum class TextEncoding { Utf8, Windows1251, Utf16LE, Utf16BE };

// Reads a text file line by line as UTF-8, whatever its encoding. The file is streamed in
// chunks and decoded one line at a time, so a file of a million records never lies in
// memory as a whole, let alone as UTF-16.
//
// A line ends at CR LF, LF or CR; a line break at the very end makes no empty last line.
class TextLineReader {
public:
    explicit TextLineReader(const QString& path);

    // Opens the file, reads its byte-order mark and passes over it once to settle the
    // encoding and count the lines. False when the file cannot be read (see errorString).
    bool open();
    TextEncoding encoding() const { return encoding_; }
    qsizetype lineCount() const { return lineCount_; }

    // The next line as UTF-8, valid until the next call. False at the end of the file or
    // when reading failed (errorString() then says why).
    bool readLine(QByteArrayView& utf8);
    QString errorString() const { return error_; }

private:
    bool fail();
    bool rewind();
    bool refill();
    bool nextRawLine(QByteArrayView& raw);
    qsizetype findLineEnd(qsizetype from) const;
    int unitSize() const;
    bool unitIs(qsizetype at, char c) const;
    void detectByteOrderMark();
    bool scan();
    QByteArrayView decode(QByteArrayView raw);

    QFile file_;
    TextEncoding encoding_ = TextEncoding::Utf8;
    qint64 textStart_ = 0;  // bytes of the byte-order mark
    bool utf8Valid_ = true; // a UTF-8 file held only valid sequences
    qsizetype lineCount_ = 0;
    QString error_;

    QByteArray buffer_; // raw bytes; [begin_, end_) not yet handed out
    qsizetype begin_ = 0;
    qsizetype end_ = 0;
    mutable qsizetype lfCache_ = -1; // the next LF at or after begin_, or end_ when none
    bool atEof_ = false;
    QByteArray decoded_; // the current line as UTF-8
};
