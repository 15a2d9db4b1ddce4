#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// The run's log: every line in order, and how many of them report an error an operation found
// (the command line's exit status follows it). The window and the command line show each line
// as it is added.
class Log : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    void line(const QString& text);
    // A line that reports an error the operation found.
    void error(const QString& text);
    // An empty line, then the title between two rules: the start of an operation's block.
    void heading(const QString& title);

    const QStringList& lines() const { return lines_; }
    int errorCount() const { return errorCount_; }

signals:
    void lineAdded(const QString& line);
    // After lineAdded, for a line that reports an error.
    void errorAdded(const QString& line);

private:
    QStringList lines_;
    int errorCount_ = 0;
};
