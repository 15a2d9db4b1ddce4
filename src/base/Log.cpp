#include "base/Log.h"

#include "base/VisibleText.h"

namespace {
const QString ruleLine = QString(114, u'-');
}

// A line may carry text from outside (a file, a server, the command line): it is shown, never
// obeyed, and stays one line.
void Log::line(const QString& text) {
    const QString shown = visibleText(text);
    lines_.append(shown);
    emit lineAdded(shown);
}

void Log::error(const QString& text) {
    ++errorCount_;
    line(text);
    emit errorAdded(lines_.last());
}

void Log::heading(const QString& title) {
    line(QString());
    line(ruleLine);
    line(title);
    line(ruleLine);
}
