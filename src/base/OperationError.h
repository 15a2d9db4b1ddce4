#pragma once

#include <QString>

#include <stdexcept>

// A failure an operation cannot handle itself. The window shows its message in a message
// box and goes on; the command line prints it and stops.
class OperationError : public std::runtime_error {
public:
    explicit OperationError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};
