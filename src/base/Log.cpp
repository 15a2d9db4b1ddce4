#include "base/Log.h"

#include "base/VisibleText.h"

namespace {
const QString ruleLine = QString(114, u'-');
}

// A line may carry text from outside (a file, a server, the command line): it is shown, never
// obeyed, and stays one line.
void Log::line(const QString& text) {
    const QString shown = visibleText(text);
    const QMutexLocker lock(&mutex_);
    lines_.append(shown);
    emit lineAdded(shown);
}

void Log::error(const QString& text) {
    const QMutexLocker lock(&mutex_);
    ++errorCount_;
    line(text);
    emit errorAdded(lines_.last());
}

int Log::errorCount() const {
    const QMutexLocker lock(&mutex_);
    return errorCount_;
}

// The four lines stay together even when another thread logs meanwhile.
void Log::heading(const QString& title) {
    together([&] {
        line(QString());
        line(ruleLine);
        line(title);
        line(ruleLine);
    });
}

void Log::together(const std::function<void()>& writeLines) {
    const QMutexLocker lock(&mutex_);
    writeLines();
}
