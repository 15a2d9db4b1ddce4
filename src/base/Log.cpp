#include "base/Log.h"

#include "base/VisibleText.h"

#include <algorithm>

namespace base {

namespace {
const QString ruleLine = QString(114, u'-');

QStringList linesSince(const QStringList& lines, const QList<qsizetype>& marked, qsizetype from) {
    QStringList found;
    for (auto at = std::lower_bound(marked.cbegin(), marked.cend(), from); at != marked.cend(); ++at)
        found.append(lines[*at]);
    return found;
}
} // namespace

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
    errorLines_.append(lines_.size());
    line(text);
    emit errorAdded(lines_.last());
}

void Log::warning(const QString& text) {
    const QMutexLocker lock(&mutex_);
    warningLines_.append(lines_.size());
    line(text);
}

qsizetype Log::lineCount() const {
    const QMutexLocker lock(&mutex_);
    return lines_.size();
}

int Log::errorCount() const {
    const QMutexLocker lock(&mutex_);
    return static_cast<int>(errorLines_.size());
}

QStringList Log::errorsSince(qsizetype from) const {
    const QMutexLocker lock(&mutex_);
    return linesSince(lines_, errorLines_, from);
}

QStringList Log::warningsSince(qsizetype from) const {
    const QMutexLocker lock(&mutex_);
    return linesSince(lines_, warningLines_, from);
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

} // namespace base
