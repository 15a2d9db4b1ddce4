#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstring>
#include <span>

// A row of text cells of a fixed width, kept as one block of UTF-8 text with the cell
// offsets in front. A million records cost one allocation each instead of one string per
// cell, and copies share the block until one of them is written (copy-on-write).
//
// Block layout: one byte with the offset size (2 or 4), then width + 1 offsets into the
// text that follows them, then the text of all cells back to back.
class TextRow {
public:
    TextRow() = default;
    // A row of `width` empty cells.
    explicit TextRow(int width);
    static TextRow fromUtf8(std::span<const QByteArrayView> cells);
    static TextRow fromStrings(const QStringList& cells);

    bool isNull() const { return block_.isEmpty(); }
    int width() const;

    QByteArrayView utf8(int column) const {
        Q_ASSERT(column >= 0 && column < width());
        const qsizetype begin = offset(column);
        return QByteArrayView(block_.constData() + begin, offset(column + 1) - begin);
    }
    QString text(int column) const { return QString::fromUtf8(utf8(column)); }
    bool isEmpty(int column) const { return utf8(column).isEmpty(); }
    // The text of the cells `first` to `last` back to back, without their boundaries: one view
    // to hash a run of cells at once.
    QByteArrayView utf8Run(int first, int last) const {
        Q_ASSERT(first <= last && last < width());
        return QByteArrayView(block_.constData() + offset(first), offset(last + 1) - offset(first));
    }

    // Where the row's block lies, for asking the processor to fetch it before it is read.
    const void* blockAddress() const { return block_.constData(); }

    // Replaces one cell; the other cells keep their text.
    void setUtf8(int column, QByteArrayView value);
    void setText(int column, const QString& value) { setUtf8(column, value.toUtf8()); }

    // Bytes held by the block, for the memory figures of the benchmarks.
    qsizetype blockSize() const { return block_.size(); }

private:
    int offsetSize() const { return static_cast<unsigned char>(block_[0]); }
    // The offsets are read byte-wise: the block gives no alignment.
    qsizetype offset(int index) const {
        const char* at = block_.constData() + 1 + index * offsetSize();
        if (offsetSize() == 2) {
            quint16 value;
            std::memcpy(&value, at, 2);
            return value;
        }
        quint32 value;
        std::memcpy(&value, at, 4);
        return value;
    }

    QByteArray block_;
};
