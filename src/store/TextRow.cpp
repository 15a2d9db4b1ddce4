/*
 * Builds, copies and rewrites the single block behind a row. Construction ends in fromUtf8, which
 * measures the cells, picks the offset size and writes offsets and text in one pass. A write of
 * equal length goes into the existing block once detach has made it unshared; another length
 * builds a new block. Rows sharing the old block keep their text either way.
 */
#include "store/TextRow.h"

#include <QVarLengthArray>

#include <cstring>
#include <limits>
#include <new>

namespace store {

namespace {

// Offsets of two bytes suffice for every realistic row; longer rows switch to four.
int offsetSizeFor(qsizetype headerAndText) {
    return headerAndText <= 0xFFFF ? 2 : 4;
}

void writeOffset(char* at, int size, qsizetype value) {
    if (size == 2) {
        const quint16 v = static_cast<quint16>(value);
        std::memcpy(at, &v, 2);
    } else {
        const quint32 v = static_cast<quint32>(value);
        std::memcpy(at, &v, 4);
    }
}

} // namespace

TextRow::Block* TextRow::allocate(qsizetype size) {
    // The block keeps its size in 32 bits, so a larger row is refused here instead of being cut
    // short.
    if (size > std::numeric_limits<quint32>::max())
        throw std::bad_alloc();
    auto* block = static_cast<Block*>(::operator new(sizeof(Block) + static_cast<size_t>(size)));
    new (block) Block{QAtomicInt(1), static_cast<quint32>(size)};
    return block;
}

void TextRow::release() {
    if (block_ && !block_->users.deref()) {
        block_->~Block();
        ::operator delete(block_);
    }
    block_ = nullptr;
}

// A count of one means no other row can see the write. Otherwise the bytes are copied before this
// row gives up its share, so a failed allocation leaves it unchanged.
void TextRow::detach() {
    if (!block_ || block_->users.loadAcquire() == 1)
        return;
    Block* own = allocate(block_->size);
    std::memcpy(reinterpret_cast<char*>(own + 1), bytes(), block_->size);
    release();
    block_ = own;
}

TextRow::TextRow(int width) {
    const QVarLengthArray<QByteArrayView, 64> cells(width, QByteArrayView());
    *this = fromUtf8(cells);
}

TextRow TextRow::fromUtf8(std::span<const QByteArrayView> cells) {
    const int width = static_cast<int>(cells.size());
    qsizetype textSize = 0;
    for (const QByteArrayView& cell : cells)
        textSize += cell.size();
    // Two-byte offsets are tried first. Cells "ab", "" and "c" give a header of 1 + 4 * 2 = 9 and
    // the offsets 9, 11, 11, 12, counted from the size byte.
    int size = 2;
    qsizetype header = 1 + (width + 1) * size;
    if (offsetSizeFor(header + textSize) == 4) {
        size = 4;
        header = 1 + (width + 1) * size;
    }

    TextRow row;
    row.block_ = allocate(header + textSize);
    char* data = row.bytes();
    data[0] = static_cast<char>(size);
    qsizetype at = header;
    for (int column = 0; column < width; ++column) {
        writeOffset(data + 1 + column * size, size, at);
        const QByteArrayView cell = cells[column];
        if (!cell.isEmpty())
            std::memcpy(data + at, cell.data(), cell.size());
        at += cell.size();
    }
    // The closing offset lets the last cell find its end like the others.
    writeOffset(data + 1 + width * size, size, at);
    return row;
}

TextRow TextRow::fromStrings(const QStringList& cells) {
    QList<QByteArray> utf8;
    utf8.reserve(cells.size());
    for (const QString& cell : cells)
        utf8.append(cell.toUtf8());
    QVarLengthArray<QByteArrayView, 64> views(utf8.begin(), utf8.end());
    return fromUtf8(views);
}

// The width isn't stored: the first offset equals the header's length, so 9 with two-byte offsets
// gives (9 - 1) / 2 - 1 = 3.
int TextRow::width() const {
    if (isNull())
        return 0;
    const qsizetype firstText = offset(0);
    return static_cast<int>((firstText - 1) / offsetSize()) - 1;
}

void TextRow::setUtf8(int column, QByteArrayView value) {
    const int count = width();
    Q_ASSERT(column >= 0 && column < count);
    const qsizetype begin = offset(column);
    if (offset(column + 1) - begin == value.size()) {
        // Same length: the offsets stay, only the bytes change (in a block of its own).
        const QByteArray newValue = value.toByteArray();
        detach();
        std::memcpy(bytes() + begin, newValue.constData(), newValue.size());
        return;
    }
    // Rebuild from copies of the cells: `value` may point into this very block.
    const QByteArray newValue = value.toByteArray();
    const TextRow oldRow = *this;
    QVarLengthArray<QByteArrayView, 64> cells(count);
    for (int i = 0; i < count; ++i)
        cells[i] = i == column ? QByteArrayView(newValue) : oldRow.utf8(i);
    *this = fromUtf8(cells);
}

} // namespace store
