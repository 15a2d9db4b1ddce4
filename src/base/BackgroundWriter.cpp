#include "base/BackgroundWriter.h"

#include "base/Sha256.h"
#include "base/WholeFile.h"

#include <QFileDevice>

#include <algorithm>

namespace base {

BackgroundWriter::BackgroundWriter(QFileDevice& file, Sha256* digest)
    : file_(file), digest_(digest),
      thread_([this] { writeHandedPieces(); }, SideThread::WithoutThread::Skip) {}

BackgroundWriter::~BackgroundWriter() {
    pieces_.close();
}

bool BackgroundWriter::write(QByteArray& piece) {
    if (thread_.runsBeside())
        return pieces_.give(piece);
    failed_ = failed_ || !writeNow(piece);
    return !failed_;
}

// A piece is digested and written a slice at a time, so that the write copies bytes the digest
// has just brought into the cache instead of reading the whole piece from memory a second time.
bool BackgroundWriter::writeNow(QByteArray& piece) {
    constexpr qsizetype sliceSize = 256 << 10;
    bool written = true;
    for (qsizetype at = 0; written && at < piece.size(); at += sliceSize) {
        const QByteArrayView slice = QByteArrayView(piece).sliced(at, std::min(sliceSize, piece.size() - at));
        if (digest_)
            digest_->addData(slice);
        written = writeAll(file_, slice);
    }
    written = written && file_.flush();
    if (written) {
        startWritingToDisk(file_, writtenBytes_, piece.size());
        writtenBytes_ += piece.size();
    }
    piece.resize(0);
    return written;
}

bool BackgroundWriter::finish() {
    pieces_.close();
    thread_.join();
    return !failed_;
}

// Each piece is written where it was handed over, so that there are only ever two pieces, the
// caller's and this one. A failed write closes the hand-off, so that the caller's next piece is
// refused.
void BackgroundWriter::writeHandedPieces() {
    const auto writePiece = [this](QByteArray& piece) { failed_ = !writeNow(piece); };
    while (!failed_ && pieces_.takeInPlace(writePiece)) {
    }
    if (failed_)
        pieces_.close();
}

} // namespace base
