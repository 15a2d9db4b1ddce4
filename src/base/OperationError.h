#pragma once

#include <QString>

#include <stdexcept>

namespace base {

// A failure an operation cannot handle itself. The window shows its message in a message
// box and goes on; the command line prints it and stops.
class OperationError : public std::runtime_error {
public:
    explicit OperationError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// The line both fronts give when an operation ran out of memory; `what` names the operation
// ("шаг «import-egisso»"). Large files are the usual cause, so the advice says what helps.
inline QString outOfMemoryText(const QString& what) {
    return QStringLiteral("Недостаточно памяти, чтобы выполнить ") + what +
           QStringLiteral(": закройте другие программы или разделите входной файл на части");
}

} // namespace base
