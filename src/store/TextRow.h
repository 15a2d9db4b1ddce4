#pragma once

#include <QAtomicInt>
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstring>
#include <span>
#include <utility>

namespace store {

// A row of text cells of a fixed width, kept as one block of UTF-8 text with the cell
// offsets in front. A million records cost one allocation each instead of one string per
// cell, and copies share the block until one of them is written (copy-on-write).
//
// Block layout: the count of rows sharing it and the size of its bytes, then one byte with
// the offset size (2 or 4), width + 1 offsets into the text that follows them, and the text of
// all cells back to back. A row is one pointer: a record holds three rows, and the storage and
// the selection a million records each.
class TextRow {
public:
    TextRow() = default;
    TextRow(const TextRow& other) noexcept : block_(other.block_) { share(); }
    TextRow(TextRow&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
    TextRow& operator=(const TextRow& other) noexcept {
        TextRow copy(other);
        std::swap(block_, copy.block_);
        return *this;
    }
    TextRow& operator=(TextRow&& other) noexcept {
        std::swap(block_, other.block_);
        return *this;
    }
    ~TextRow() { release(); }

    // A row of `width` empty cells.
    explicit TextRow(int width);
    static TextRow fromUtf8(std::span<const QByteArrayView> cells);
    static TextRow fromStrings(const QStringList& cells);

    bool isNull() const { return block_ == nullptr; }
    int width() const;

    QByteArrayView utf8(int column) const {
        Q_ASSERT(column >= 0 && column < width());
        const qsizetype begin = offset(column);
        return QByteArrayView(bytes() + begin, offset(column + 1) - begin);
    }
    QString text(int column) const { return QString::fromUtf8(utf8(column)); }
    bool isEmpty(int column) const { return utf8(column).isEmpty(); }
    // The text of the cells `first` to `last` back to back, without their boundaries: one view
    // to hash a run of cells at once.
    QByteArrayView utf8Run(int first, int last) const {
        Q_ASSERT(first <= last && last < width());
        return QByteArrayView(bytes() + offset(first), offset(last + 1) - offset(first));
    }

    // Where the row's block lies, for asking the processor to fetch it before it is read.
    const void* blockAddress() const { return block_; }

    // Replaces one cell; the other cells keep their text.
    void setUtf8(int column, QByteArrayView value);
    void setText(int column, const QString& value) { setUtf8(column, value.toUtf8()); }

    // Bytes held by the block, for the memory figures of the benchmarks.
    qsizetype blockSize() const { return isNull() ? 0 : sizeof(Block) + block_->size; }

private:
    struct Block {
        QAtomicInt users;
        quint32 size; // of the bytes that follow
    };
    static Block* allocate(qsizetype size);
    void share() const {
        if (block_)
            block_->users.ref();
    }
    void release();
    // Gives the row a block of its own before it is written.
    void detach();
    const char* bytes() const { return reinterpret_cast<const char*>(block_ + 1); }
    char* bytes() { return reinterpret_cast<char*>(block_ + 1); }

    int offsetSize() const { return static_cast<unsigned char>(bytes()[0]); }
    // The offsets are read byte-wise: the block gives no alignment.
    qsizetype offset(int index) const {
        const char* at = bytes() + 1 + index * offsetSize();
        if (offsetSize() == 2) {
            quint16 value;
            std::memcpy(&value, at, 2);
            return value;
        }
        quint32 value;
        std::memcpy(&value, at, 4);
        return value;
    }

    Block* block_ = nullptr;
};

} // namespace store
