#include "base/Log.h"

namespace {
const QString ruleLine = QString(114, u'-');
}

void Log::line(const QString& text) {
    lines_.append(text);
    emit lineAdded(text);
}

void Log::error(const QString& text) {
    ++errorCount_;
    line(text);
}

void Log::heading(const QString& title) {
    line(QString());
    line(ruleLine);
    line(title);
    line(ruleLine);
}
