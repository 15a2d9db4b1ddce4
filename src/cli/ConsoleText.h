#pragma once

#include <QByteArray>

#include <cstdio>

namespace cli {

// Standard output and error take the program's UTF-8 bytes as they are: the same bytes on every
// system when they go to a file or a pipe. A Windows console shows text in its own code page,
// so there the text is handed to the console as Unicode instead.

// Stops the C library from turning "\n" into "\r\n" on Windows; does nothing elsewhere.
void useBinaryStandardStreams();

// Writes UTF-8 text to `stream` (stdout or stderr).
void writeText(FILE* stream, const QByteArray& utf8);

// Writes a step's text (a dump, a list) to standard output. Text cut short on a full disk or a
// closed pipe would look whole to whoever reads it, so a failed write throws OperationError.
void writeToStandardOutput(const QByteArray& text);

} // namespace cli
