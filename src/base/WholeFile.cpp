#include "base/WholeFile.h"

#include "base/FileInUse.h"
#include "base/Log.h"
#include "base/SideThread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <climits>
#include <optional>
#include <thread>

#include <filesystem>
#include <system_error>

#include <cerrno>
#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#endif
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace base {

namespace {

std::filesystem::path nativePath(const QString& path) {
    return QFileInfo(path).filesystemFilePath();
}

QString reasonOf(const std::error_code& error) {
    return QString::fromLocal8Bit(error.message());
}

#ifdef Q_OS_WIN
std::error_code lastSystemError() {
    return std::error_code(static_cast<int>(::GetLastError()), std::system_category());
}

// How long a rename or a removal waits for another program to let go of the file: a virus
// scanner reads a new file for a moment, a large one for a second or two.
constexpr auto waitForOtherPrograms = std::chrono::seconds(5);
constexpr auto retryInterval = std::chrono::milliseconds(100);

// Whether the step failed because another program holds one of `paths`. Windows names that a
// sharing or lock violation, or for some holds (a folder with a file held in it, a file being
// removed) plainly access denied.
bool failedForAnotherProgram(const std::error_code& error, const QStringList& paths) {
    if (!error)
        return false;
    if (error == std::error_code(ERROR_SHARING_VIOLATION, std::system_category()) ||
        error == std::error_code(ERROR_LOCK_VIOLATION, std::system_category()))
        return true;
    return std::any_of(paths.cbegin(), paths.cend(),
                       [](const QString& path) { return inUseByAnotherProgram(path, FileUse::Rename); });
}
#endif

// Takes `step`, a rename or a removal of `paths`, and gives what the system said of it. On
// Windows a step that another program keeps from happening is taken again until the program lets
// go, for a few seconds at most.
std::error_code takeStepPastOtherPrograms(const QStringList& paths,
                                          const std::function<std::error_code()>& step) {
    std::error_code error = step();
#ifdef Q_OS_WIN
    const auto giveUpAt = std::chrono::steady_clock::now() + waitForOtherPrograms;
    while (failedForAnotherProgram(error, paths) && std::chrono::steady_clock::now() < giveUpAt) {
        std::this_thread::sleep_for(retryInterval);
        error = step();
    }
#else
    Q_UNUSED(paths);
#endif
    return error;
}

// The reason a step of takeStepPastOtherPrograms failed, in the words the clerk can act on.
QString reasonOf(const std::error_code& error, const QStringList& paths) {
#ifdef Q_OS_WIN
    if (failedForAnotherProgram(error, paths))
        return QStringLiteral("файл занят другой программой (например, антивирусом или табличным "
                              "редактором): закройте его там или повторите действие позже");
#else
    Q_UNUSED(paths);
#endif
    return reasonOf(error);
}

#ifdef Q_OS_WIN
// Gives the entry Windows' hidden attribute, or takes it away, keeping its other attributes.
std::error_code setHidden(const QString& path, bool hidden) {
    const std::wstring name = nativePath(path).wstring();
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return lastSystemError();
    const DWORD wanted =
        hidden ? attributes | FILE_ATTRIBUTE_HIDDEN : attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN);
    if (wanted != attributes && !::SetFileAttributesW(name.c_str(), wanted))
        return lastSystemError();
    return std::error_code();
}

// Our temporary files and folders are hidden, as their leading dot hides them on Unix. Only for
// the clerk's eyes: one left shown is still ours and goes all the same.
void hide(const QString& path) {
    setHidden(path, true);
}

// Moves a hidden temporary file or folder to its name, shown there: the attribute goes first,
// so that no power cut leaves a finished file hidden under its name, and comes back when the
// move fails.
std::error_code showAndMove(const QString& from, const QString& to, DWORD flags) {
    if (const std::error_code error = setHidden(from, false))
        return error;
    if (::MoveFileExW(nativePath(from).c_str(), nativePath(to).c_str(), flags))
        return std::error_code();
    const std::error_code error = lastSystemError();
    hide(from);
    return error;
}
#endif

// Temporary files are ".~" and a random stem, then ".tmp"; the workbook library writes its
// own beside ours under our name and a suffix of its own.
const QString temporaryPrefix = QStringLiteral(".~");
const QString temporarySuffix = QStringLiteral(".tmp");

QString randomTemporaryName(const QString& folder) {
    return QDir(folder).filePath(
        temporaryPrefix + QString::number(QRandomGenerator::global()->generate64(), 36) + temporarySuffix);
}

#ifdef Q_OS_UNIX
std::string encodedPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// Locks a file or folder this instance has just made, for as long as `handle` stays open; false
// when another instance tidying the folder took it between its making and the lock (and so
// removes it). An entry on a system without locks is kept without one.
bool lockAsOwnNewEntry(int handle, const QString& path) {
    if (::flock(handle, LOCK_EX | LOCK_NB) != 0)
        return errno != EWOULDBLOCK;
    // Locked, but maybe after the other instance had removed it: the name must still be ours.
    struct stat opened {};
    struct stat named {};
    return ::fstat(handle, &opened) == 0 && ::lstat(encodedPath(path).c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}
#endif

// A temporary file or folder of ours that the folder's tidying looks at: locked while this lives
// when no live writer holds it. On Unix the writer keeps a lock on it while it lives; one that
// cannot be opened (a link, which ours never are) is taken for held. On Windows the writer's open
// handle already keeps other processes from removing a file, but nothing keeps them out of a
// folder between its files, so a folder is always taken for held there.
class TidyingHold {
public:
    explicit TidyingHold(const QString& path) {
#ifdef Q_OS_UNIX
        handle_ = ::open(encodedPath(path).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (handle_ >= 0)
            held_ = ::flock(handle_, LOCK_EX | LOCK_NB) != 0;
        else
            held_ = errno != ENOENT;
#else
        Q_UNUSED(path);
        held_ = true; // see removeAbandonedTemporaryFiles: nothing is tidied there
#endif
    }
    ~TidyingHold() {
#ifdef Q_OS_UNIX
        if (handle_ >= 0)
            ::close(handle_);
#endif
    }
    TidyingHold(const TidyingHold&) = delete;
    TidyingHold& operator=(const TidyingHold&) = delete;

    bool heldByAWriter() const {
        return held_;
    }

private:
    bool held_ = false;
#ifdef Q_OS_UNIX
    int handle_ = -1;
#endif
};

// Removes the temporary file when the write ends without it having taken its name.
#ifdef Q_OS_UNIX
// The new name of a file lasts a power cut once its folder is on the disk. Where a folder cannot
// be opened or synced (some network file systems) the name is as lasting as the system makes it.
void syncFolderOf(const QString& path) {
    const int folder = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}
#endif

// Removes a temporary file or folder with everything in it, links never followed. What another
// program holds past the wait stays behind, hidden, as after a kill.
void removeTemporary(const QString& path) {
    takeStepPastOtherPrograms({path}, [&path] {
        std::error_code error;
        std::filesystem::remove_all(nativePath(path), error);
        return error;
    });
}

// Puts what was written to the file on the disk; the system's reason when it cannot.
QString syncToDisk(QFileDevice& file) {
#ifdef Q_OS_WIN
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    if (!::FlushFileBuffers(handle))
        return reasonOf(std::error_code(static_cast<int>(::GetLastError()), std::system_category()));
#else
    if (::fdatasync(file.handle()) != 0)
        return reasonOf(std::error_code(errno, std::generic_category()));
#endif
    return QString();
}

class TemporaryFile {
public:
    // An empty file of a new name beside `wantedPath`; hidden, and short so that it fits
    // wherever the wanted name fits. Made like any new file, so that it gets the usual
    // permissions, not those of a private temporary file. It is held until it takes its name or
    // is removed, so that another instance tidying the folder leaves it alone.
    explicit TemporaryFile(const QString& wantedPath) {
        const QString folder = QFileInfo(wantedPath).path();
        for (int attempt = 0; attempt < 16; ++attempt) {
            hold_.setFileName(randomTemporaryName(folder));
            if (hold_.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                if (hold()) {
                    path_ = hold_.fileName();
                    error_.clear();
                    return;
                }
                hold_.close(); // the instance that took it removes it
                error_ = QStringLiteral("временный файл занят другой копией программы");
                continue;
            }
            error_ = hold_.errorString();
            if (!QFileInfo::exists(hold_.fileName()))
                return;
        }
    }
    // Removed while still held; the hold ends after.
    ~TemporaryFile() {
        if (!path_.isEmpty())
            removeTemporary(path_);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const QString& path() const { return path_; }
    const QString& error() const { return error_; }

    // Gives the file the name `target`, replacing what has it; empty text when done.
    QString moveTo(const QString& target) {
        const QStringList touched{path_, target};
        const std::error_code error = takeStepPastOtherPrograms(touched, [&] {
#ifdef Q_OS_WIN
            return showAndMove(path_, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
#else
            std::error_code renameError;
            std::filesystem::rename(nativePath(path_), nativePath(target), renameError);
            return renameError;
#endif
        });
        if (error)
            return reasonOf(error, touched);
        path_.clear();
        return QString();
    }

    // Gives the file the name `target` in one step unless anything has that name (a file, a
    // folder, a link), even when another process takes it at the same moment: false then, and
    // nothing changed. Fills `error` when the system refused for another reason.
    bool moveToFreeName(const QString& target, QString& error) {
#ifdef Q_OS_WIN
        // Only the file itself is waited for: a name that is taken, held or not, means the next
        // name, unless the file was still held when the wait was over.
        const std::error_code moveError = takeStepPastOtherPrograms(
            {path_}, [&] { return showAndMove(path_, target, MOVEFILE_WRITE_THROUGH); });
        if (moveError) {
            if (failedForAnotherProgram(moveError, {path_}) || !isTaken(target))
                error = reasonOf(moveError, {path_});
            return false;
        }
#else
        // A hard link appears whole and never replaces what has the name.
        if (::link(encodedPath(path_).c_str(), encodedPath(target).c_str()) != 0) {
            if (errno != EEXIST)
                return claimAndMoveTo(target, error);
            return false;
        }
        ::unlink(encodedPath(path_).c_str());
#endif
        path_.clear();
        return true;
    }

private:
    static bool isTaken(const QString& target) {
        const QFileInfo taken(target);
        return taken.exists() || taken.isSymLink();
    }

    // Where the file system has no hard links (some USB sticks and network shares): the name is
    // claimed by creating it empty and exclusively, then the finished file goes over it.
    bool claimAndMoveTo(const QString& target, QString& error) {
        QFile claim(target);
        if (!claim.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (!isTaken(target))
                error = claim.errorString();
            return false;
        }
        claim.close();
        error = moveTo(target);
        if (!error.isEmpty())
            QFile::remove(target);
        return error.isEmpty();
    }

    // Locks the new file; false when another instance tidying the folder took it meanwhile.
    bool hold() {
#ifdef Q_OS_UNIX
        return lockAsOwnNewEntry(hold_.handle(), hold_.fileName());
#else
        hold_.close(); // an open handle would keep the finished file from being renamed
        hide(hold_.fileName());
        return true;
#endif
    }

    QString path_;
    QString error_;
    QFile hold_;
};

// The stem a temporary file of ours belongs to (".~abc.tmp" for itself and for
// ".~abc.tmp.Xy12Ab"), or empty text for any other file.
QString temporaryStem(const QString& name) {
    if (!name.startsWith(temporaryPrefix))
        return QString();
    const qsizetype end = name.indexOf(temporarySuffix, temporaryPrefix.size());
    if (end < 0)
        return QString();
    const qsizetype stemEnd = end + temporarySuffix.size();
    return stemEnd == name.size() || name[stemEnd] == u'.' ? name.left(stemEnd) : QString();
}

// "name_n.ext" for "name.ext".
QString numberedName(const QString& wantedPath, int n) {
    const QString suffix = QFileInfo(wantedPath).suffix();
    const qsizetype stemLength = wantedPath.size() - (suffix.isEmpty() ? 0 : suffix.size() + 1);
    return wantedPath.left(stemLength) + u'_' + QString::number(n) + wantedPath.mid(stemLength);
}

// Gives the finished file the first free name, each name in one step, so that no name is ever
// taken by a file that is not whole. `beforeNaming` hears each name first.
WriteResult moveToUnusedName(TemporaryFile& temporary, const QString& wantedPath,
                             const BeforeNaming& beforeNaming) {
    for (int n = 1;; ++n) {
        const QString candidate = n == 1 ? wantedPath : numberedName(wantedPath, n);
        QString error = beforeNaming ? beforeNaming(candidate) : QString();
        if (!error.isEmpty())
            return {QString(), error};
        if (temporary.moveToFreeName(candidate, error)) {
#ifdef Q_OS_UNIX
            if (beforeNaming) // the name that was told must last as the file does
                syncFolderOf(candidate);
#endif
            return {candidate, QString()};
        }
        if (!error.isEmpty())
            return {QString(), error};
    }
}

} // namespace

WriteResult writeWholeFileAt(const QString& wantedPath, Naming naming,
                             const std::function<QString(const QString& temporaryPath)>& write,
                             const BeforeNaming& beforeNaming) {
    TemporaryFile temporary(wantedPath);
    if (!temporary.error().isEmpty())
        return {QString(), temporary.error()};
    const QString error = write(temporary.path());
    if (!error.isEmpty())
        return {QString(), error};
    if (naming == Naming::Unused)
        return moveToUnusedName(temporary, wantedPath, beforeNaming);
    const QString refusal = beforeNaming ? beforeNaming(wantedPath) : QString();
    if (!refusal.isEmpty())
        return {QString(), refusal};
    const QString moveError = temporary.moveTo(wantedPath);
    return moveError.isEmpty() ? WriteResult{wantedPath, QString()} : WriteResult{QString(), moveError};
}

namespace {

// Opens the file, lets `write` fill it and hands it to the system; the reason when that failed,
// the file closed then (Windows removes no file that is open).
QString writeInto(QFile& file, const std::function<bool(QFileDevice& file)>& write) {
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return file.errorString();
    bool written = false;
    try {
        written = write(file) && file.flush();
    } catch (...) {
        file.close();
        throw;
    }
    if (written)
        return QString();
    // The reason is taken before close(), which forgets an earlier failed write.
    const QString reason = file.errorString();
    file.close();
    return reason;
}

QString closeFile(QFile& file) {
    file.close();
    return file.error() == QFileDevice::NoError ? QString() : file.errorString();
}

// A file someone keeps account of is on the disk before it takes its name, and its name after: a
// power cut then leaves the account and the files in agreement. The account hears the name while
// the system puts the file on the disk, on a thread beside; the name is taken once it is there.
// The first name told waits for the disk, and what went wrong there refuses the name as the
// account would.
WriteResult writeSyncedBeforeNaming(const QString& wantedPath, Naming naming,
                                    const std::function<bool(QFileDevice& file)>& write,
                                    const BeforeNaming& beforeNaming) {
    QFile file;
    QString notOnDisk;
    std::optional<SideThread> syncing;
    const auto writeAndStartSync = [&](const QString& temporaryPath) {
        file.setFileName(temporaryPath);
        const QString error = writeInto(file, write);
        if (error.isEmpty())
            syncing.emplace([&] { notOnDisk = syncToDisk(file); });
        return error;
    };
    const BeforeNaming tellOnceOnDisk = [&](const QString& path) {
        const QString refusal = beforeNaming(path);
        if (syncing) {
            syncing->join();
            syncing.reset();
            if (notOnDisk.isEmpty())
                notOnDisk = closeFile(file);
        }
        return refusal.isEmpty() ? notOnDisk : refusal;
    };
    return writeWholeFileAt(wantedPath, naming, writeAndStartSync, tellOnceOnDisk);
}

} // namespace

WriteResult writeWholeFile(const QString& wantedPath, Naming naming,
                           const std::function<bool(QFileDevice& file)>& write,
                           const BeforeNaming& beforeNaming) {
    if (beforeNaming)
        return writeSyncedBeforeNaming(wantedPath, naming, write, beforeNaming);
    return writeWholeFileAt(wantedPath, naming, [&write](const QString& temporaryPath) {
        QFile file(temporaryPath);
        const QString error = writeInto(file, write);
        return error.isEmpty() ? closeFile(file) : error;
    });
}

void startWritingToDisk(QFileDevice& file, qint64 offset, qint64 length) {
#ifdef Q_OS_LINUX
    ::sync_file_range(file.handle(), offset, length, SYNC_FILE_RANGE_WRITE);
#else
    Q_UNUSED(file);
    Q_UNUSED(offset);
    Q_UNUSED(length);
#endif
}

bool writeAll(QFileDevice& file, QByteArrayView bytes) {
    while (!bytes.isEmpty()) {
        const qint64 written = file.write(bytes.data(), bytes.size());
        if (written <= 0)
            return false;
        bytes = bytes.sliced(written);
    }
    return true;
}

TemporaryFolder::TemporaryFolder(const QString& parent) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString candidate = randomTemporaryName(parent);
        std::error_code error;
        if (!std::filesystem::create_directory(nativePath(candidate), error)) {
            error_ = error ? reasonOf(error) : QStringLiteral("имя временной папки уже занято");
            if (!error || error == std::errc::file_exists)
                continue;
            return;
        }
        if (hold(candidate)) {
            path_ = candidate;
            error_.clear();
            return;
        }
        error_ = QStringLiteral("временная папка занята другой копией программы");
    }
}

// Removed while still held; the hold ends after.
TemporaryFolder::~TemporaryFolder() {
    if (!path_.isEmpty())
        removeTemporary(path_);
#ifdef Q_OS_UNIX
    if (lockHandle_ >= 0)
        ::close(lockHandle_);
#endif
}

bool TemporaryFolder::hold(const QString& path) {
#ifdef Q_OS_UNIX
    lockHandle_ = ::open(encodedPath(path).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (lockHandle_ >= 0 && lockAsOwnNewEntry(lockHandle_, path))
        return true;
    if (lockHandle_ >= 0)
        ::close(lockHandle_);
    lockHandle_ = -1;
    return false;
#else
    hide(path);
    return true;
#endif
}

WriteResult TemporaryFolder::moveToUnusedName(const QString& wantedPath) {
    for (int n = 1;; ++n) {
        const QString candidate = n == 1 ? wantedPath : numberedName(wantedPath, n);
#ifdef Q_OS_UNIX
        // rename(2) would replace an empty folder standing at the name. The name is first claimed
        // by making it an empty folder (only one process can make a name; a file or a link
        // standing there makes it taken and is never followed), then the folder is put over
        // that claim of its own.
        std::error_code error;
        if (!std::filesystem::create_directory(nativePath(candidate), error)) {
            if (!error || error == std::errc::file_exists)
                continue;
            return {QString(), reasonOf(error)};
        }
        if (std::rename(encodedPath(path_).c_str(), encodedPath(candidate).c_str()) != 0) {
            const QString reason = reasonOf(std::error_code(errno, std::generic_category()));
            QDir().rmdir(candidate);
            return {QString(), reason};
        }
#else
        // A folder is never moved over anything that stands at the name.
        const std::error_code error =
            takeStepPastOtherPrograms({path_}, [&] { return showAndMove(path_, candidate, 0); });
        if (error) {
            const QFileInfo taken(candidate);
            if (!failedForAnotherProgram(error, {path_}) && (taken.exists() || taken.isSymLink()))
                continue;
            return {QString(), reasonOf(error, {path_})};
        }
#endif
        path_.clear();
        return {candidate, QString()};
    }
}

void removeAbandonedTemporaryFiles(const QString& folder, Log& log) {
#ifndef Q_OS_UNIX
    // Without a lock that tells a live writer's file from an abandoned one, even looking through
    // a folder other instances are writing into is not worth the risk: nothing is tidied.
    Q_UNUSED(folder);
    Q_UNUSED(log);
    return;
#endif
    QMap<QString, QStringList> byStem;
    const QDir dir(folder);
    for (const QString& name :
         dir.entryList({temporaryPrefix + u'*'},
                       QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        if (const QString stem = temporaryStem(name); !stem.isEmpty())
            byStem[stem].append(dir.filePath(name));
    }
    int removed = 0;
    for (auto stem = byStem.cbegin(); stem != byStem.cend(); ++stem) {
        const TidyingHold owner(dir.filePath(stem.key()));
        if (owner.heldByAWriter())
            continue;
        for (const QString& path : stem.value()) {
            std::error_code error;
            const auto entries = std::filesystem::remove_all(nativePath(path), error);
            removed += !error && entries > 0 ? 1 : 0;
        }
    }
    if (removed > 0)
        log.line(QStringLiteral("Удалены временные файлы, оставшиеся от прерванных записей: ") +
                 QString::number(removed));
}

namespace {

// The file that stands where `path` or one of its parent folders should be, or empty.
QString fileInTheWay(const QString& path) {
    for (QFileInfo entry(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));; entry.setFile(entry.path())) {
        if (entry.exists())
            return entry.isDir() ? QString() : entry.filePath();
        if (entry.isRoot())
            return QString();
    }
}

} // namespace

QString makeFolder(const QString& path) {
    // From the uppermost folder missing down to `path`.
    QStringList missing;
    for (QFileInfo folder(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
         !folder.exists() && !folder.isRoot(); folder = QFileInfo(folder.absolutePath()))
        missing.prepend(folder.absoluteFilePath());
    std::error_code error;
    std::filesystem::create_directories(nativePath(path), error);
    if (!error) {
#ifdef Q_OS_UNIX
        // A package named in a new folder lasts a power cut only with the folder's own name: each new
        // folder's entry is put on the disk in the folder that holds it.
        for (const QString& folder : missing)
            syncFolderOf(folder);
#endif
        return QString();
    }
    const QString file = fileInTheWay(path);
    if (!file.isEmpty())
        return QStringLiteral("на месте папки стоит файл ") + QDir::toNativeSeparators(file);
    return reasonOf(error);
}

QString pathTooLongReason(const QString& path) {
#ifdef Q_OS_WIN
    // Qt reaches paths beyond the old limit of 260 characters on its own.
    Q_UNUSED(path);
#else
    const QByteArray encoded = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    if (encoded.size() >= PATH_MAX)
        return QStringLiteral("путь длиннее, чем допускает система: %1 байт при пределе %2")
            .arg(encoded.size())
            .arg(PATH_MAX - 1);
    for (const QByteArray& name : encoded.split('/')) {
        if (name.size() > NAME_MAX)
            return QStringLiteral("имя в пути длиннее, чем допускает система: %1 байт при пределе %2")
                .arg(name.size())
                .arg(NAME_MAX);
    }
#endif
    return QString();
}

} // namespace base
