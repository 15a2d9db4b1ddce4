#pragma once

// Files written whole or not at all: the content goes to a temporary file in the target's
// folder, and only a complete file takes its name. Every writer of the program (packages,
// regional workbooks, dumps) goes through here.

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <functional>

class QFileDevice;

namespace base {

class Log;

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

// Hears the name a finished file is about to take, before it takes it, and returns the reason it
// must not, or empty text: whoever keeps account of the files notes the name first, so that a
// kill at any moment leaves no file it does not know. A refusal ends the write, leaving nothing.
using BeforeNaming = std::function<QString(const QString& path)>;

// `write` fills the temporary file whose path it is given (it exists, empty) and returns
// the reason it failed, or empty text.
WriteResult writeWholeFileAt(const QString& wantedPath, Naming naming,
                             const std::function<QString(const QString& temporaryPath)>& write,
                             const BeforeNaming& beforeNaming = {});

// `write` writes the content into the open device with writeAll and returns false as soon as
// a write fails; a failed flush or close counts too.
WriteResult writeWholeFile(const QString& wantedPath, Naming naming,
                           const std::function<bool(QFileDevice& file)>& write,
                           const BeforeNaming& beforeNaming = {});

// Asks the system to start putting `length` bytes of the file from `offset` on the disk, without
// waiting: a large file written piece by piece is then on the disk soon after its last piece, and
// syncing it before it is named waits for little. Nothing where the system has no such request.
void startWritingToDisk(QFileDevice& file, qint64 offset, qint64 length);

// Writes all the bytes, repeating short writes, so that a failure leaves the system's
// reason ("No space left on device") in the device's errorString.
bool writeAll(QFileDevice& file, QByteArrayView bytes);

// A hidden folder of a new name in `parent`, in which a set of files is built, so that the set
// appears under its name whole or not at all. Held while it lives, so that another instance
// tidying `parent` leaves it alone; removed with everything in it unless it took its name.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const QString& parent);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    // Without a separator at the end; empty when the folder could not be made.
    const QString& path() const { return path_; }
    // Why the folder could not be made, or empty text.
    const QString& error() const { return error_; }

    // Gives the folder the name `wantedPath`, or when anything stands there (a file, a folder, a
    // link), the first free of "name_2", "name_3", ...: what stands there is never replaced nor
    // followed, even when another process takes a name at the same moment.
    WriteResult moveToUnusedName(const QString& wantedPath);

private:
    bool hold(const QString& path);

    QString path_;
    QString error_;
    int lockHandle_ = -1; // the open folder whose lock keeps tidying instances away, on Unix
};

// Removes the temporary files and folders in `folder` that writers of this program left when
// they were killed or the power failed: those no live writer holds. A folder goes with
// everything in it; links in it are removed, never followed. Logs one line when it removed any.
void removeAbandonedTemporaryFiles(const QString& folder, Log& log);

// Makes a folder with its missing parents, each on the disk in the folder that holds it (so that
// what is written into them lasts a power cut); returns the reason when it cannot (a file standing
// in its way is named), or empty text.
QString makeFolder(const QString& path);

// Why the system refuses `path` whatever lies there, when the path or one of its names is
// longer than the system allows; empty otherwise. A file behind such a path is not "missing".
QString pathTooLongReason(const QString& path);

} // namespace base
