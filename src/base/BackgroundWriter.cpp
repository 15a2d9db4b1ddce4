#include "base/BackgroundWriter.h"

#include "base/SideThread.h"
#include "base/WholeFile.h"

#include <QFileDevice>
#include <QThread>

namespace files {

BackgroundWriter::BackgroundWriter(QFileDevice& file) : file_(file) {
    thread_.reset(QThread::create([this] { writeHandedPieces(); }));
    writesItself_ = !startedThread(*thread_);
}

BackgroundWriter::~BackgroundWriter() {
    {
        const QMutexLocker lock(&mutex_);
        stopping_ = true;
        changed_.wakeAll();
    }
    thread_->wait();
}

bool BackgroundWriter::write(QByteArray& piece) {
    if (writesItself_) {
        failed_ = failed_ || !writeAll(file_, piece);
        piece.resize(0);
        return !failed_;
    }
    QMutexLocker lock(&mutex_);
    while (writing_)
        changed_.wait(&mutex_);
    if (failed_)
        return false;
    handed_.swap(piece);
    writing_ = true;
    changed_.wakeAll();
    return true;
}

bool BackgroundWriter::finish() {
    QMutexLocker lock(&mutex_);
    while (writing_)
        changed_.wait(&mutex_);
    return !failed_;
}

void BackgroundWriter::writeHandedPieces() {
    QMutexLocker lock(&mutex_);
    for (;;) {
        while (!writing_ && !stopping_)
            changed_.wait(&mutex_);
        if (!writing_)
            return;
        lock.unlock();
        const bool written = writeAll(file_, handed_);
        handed_.resize(0);
        lock.relock();
        failed_ = failed_ || !written;
        writing_ = false;
        changed_.wakeAll();
    }
}

} // namespace files
