#pragma once

#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace base {

// The run's log: every line in order, and which of them report an error or a warning an
// operation found (an operation's outcome carries them). The window and the command line show
// each line as it is added. An operation on a worker thread and the update check on the window's thread
// may write at once: each line is added and announced whole, in the order the lines were added.
class Log : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    void line(const QString& text);
    // A line that reports an error the operation found.
    void error(const QString& text);
    // A line that warns of something the operation found and went on past.
    void warning(const QString& text);
    // An empty line, then the title between two rules: the start of an operation's block.
    void heading(const QString& title);
    // Runs `writeLines`, which logs a block of lines; no other thread's line comes between them.
    void together(const std::function<void()>& writeLines);

    // Read it only when no operation is running.
    const QStringList& lines() const { return lines_; }
    qsizetype lineCount() const;
    int errorCount() const;
    // The error (warning) lines written since `from` lines were there: what one operation reported.
    QStringList errorsSince(qsizetype from) const;
    QStringList warningsSince(qsizetype from) const;

signals:
    void lineAdded(const QString& line);
    // After lineAdded, for a line that reports an error.
    void errorAdded(const QString& line);

private:
    mutable QRecursiveMutex mutex_; // recursive: a receiver of lineAdded on this thread may log again
    QStringList lines_;
    QList<qsizetype> errorLines_;   // indices into lines_, ascending
    QList<qsizetype> warningLines_; // indices into lines_, ascending
};

} // namespace base
