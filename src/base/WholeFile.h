#pragma once

// Files written whole or not at all: the content goes to a temporary file in the target's
// folder, and only a complete file takes its name. Every writer of the program (packages,
// regional workbooks, dumps) goes through here.

#include <QByteArrayView>
#include <QString>

#include <functional>

class Log;
class QFileDevice;

namespace files {

// How a finished file takes its place.
enum class Naming {
    // The wanted name, or when a file or folder has it, the first free of "name_2.ext",
    // "name_3.ext", ...: an existing file is never replaced, even by another process
    // writing at the same moment.
    Unused,
    // The wanted name, replacing a file of that name: for a target the user named himself.
    Exact,
};

// What a write gave: the name the file took, or the system's reason nothing was written.
struct WriteResult {
    QString path;
    QString error;
};

// `write` fills the temporary file whose path it is given (it exists, empty) and returns
// the reason it failed, or empty text.
WriteResult writeWholeFileAt(const QString& wantedPath, Naming naming,
                             const std::function<QString(const QString& temporaryPath)>& write);

// `write` writes the content into the open device with writeAll and returns false as soon as
// a write fails; a failed flush or close counts too.
WriteResult writeWholeFile(const QString& wantedPath, Naming naming,
                           const std::function<bool(QFileDevice& file)>& write);

// Writes all the bytes, repeating short writes, so that a failure leaves the system's
// reason ("No space left on device") in the device's errorString.
bool writeAll(QFileDevice& file, QByteArrayView bytes);

// Removes the temporary files in `folder` that writers of this program left when they were
// killed or the power failed: those no live writer holds. Logs one line when it removed any.
void removeAbandonedTemporaryFiles(const QString& folder, Log& log);

// Makes a folder with its missing parents; returns the system's reason when it cannot, or
// empty text.
QString makeFolder(const QString& path);

} // namespace files
