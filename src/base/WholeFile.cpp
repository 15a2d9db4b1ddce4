#include "base/WholeFile.h"

#include "base/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>

#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <sys/file.h>
#endif

namespace files {

namespace {

std::filesystem::path nativePath(const QString& path) {
    return QFileInfo(path).filesystemFilePath();
}

QString reasonOf(const std::error_code& error) {
    return QString::fromLocal8Bit(error.message());
}

// Temporary files are ".~" and a random stem, then ".tmp"; the workbook library writes its
// own beside ours under our name and a suffix of its own.
const QString temporaryPrefix = QStringLiteral(".~");
const QString temporarySuffix = QStringLiteral(".tmp");

// Whether another writer holds the temporary file. On Unix the writer keeps a lock on it while
// it lives (held here too when free, until `file` closes); on Windows the writer's open handle
// already keeps other processes from removing the file, so nothing is asked.
bool heldByAWriter(QFile& file) {
#ifdef Q_OS_UNIX
    return file.open(QIODevice::ReadOnly) && ::flock(file.handle(), LOCK_EX | LOCK_NB) != 0;
#else
    Q_UNUSED(file);
    return false;
#endif
}

// Removes the temporary file when the write ends without it having taken its name.
class TemporaryFile {
public:
    // An empty file of a new name beside `wantedPath`; hidden, and short so that it fits
    // wherever the wanted name fits. Made like any new file, so that it gets the usual
    // permissions, not those of a private temporary file. It is held until it takes its name or
    // is removed, so that another instance tidying the folder leaves it alone.
    explicit TemporaryFile(const QString& wantedPath) {
        const QString folder = QFileInfo(wantedPath).path() + u'/' + temporaryPrefix;
        for (int attempt = 0; attempt < 16; ++attempt) {
            hold_.setFileName(folder + QString::number(QRandomGenerator::global()->generate64(), 36) +
                              temporarySuffix);
            if (hold_.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                path_ = hold_.fileName();
                hold();
                return;
            }
            error_ = hold_.errorString();
            if (!QFileInfo::exists(hold_.fileName()))
                return;
        }
    }
    // Removed while still held; the hold ends after.
    ~TemporaryFile() {
        if (!path_.isEmpty())
            QFile::remove(path_);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const QString& path() const { return path_; }
    const QString& error() const { return error_; }

    // Gives the file the name `target`, replacing what has it; empty text when done.
    QString moveTo(const QString& target) {
        std::error_code error;
        std::filesystem::rename(nativePath(path_), nativePath(target), error);
        if (error)
            return reasonOf(error);
        path_.clear();
        return QString();
    }

private:
    void hold() {
#ifdef Q_OS_UNIX
        ::flock(hold_.handle(), LOCK_EX | LOCK_NB);
#else
        hold_.close(); // an open handle would keep the finished file from being renamed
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

// Claims the first free name by creating it empty and exclusively (the system lets only one
// process create a name), then puts the finished file over the empty one.
WriteResult moveToUnusedName(TemporaryFile& temporary, const QString& wantedPath) {
    for (int n = 1;; ++n) {
        const QString candidate = n == 1 ? wantedPath : numberedName(wantedPath, n);
        QFile claim(candidate);
        if (claim.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            claim.close();
            const QString error = temporary.moveTo(candidate);
            if (error.isEmpty())
                return {candidate, QString()};
            QFile::remove(candidate);
            return {QString(), error};
        }
        const QFileInfo taken(candidate);
        if (!taken.exists() && !taken.isSymLink())
            return {QString(), claim.errorString()};
    }
}

} // namespace

WriteResult writeWholeFileAt(const QString& wantedPath, Naming naming,
                             const std::function<QString(const QString& temporaryPath)>& write) {
    TemporaryFile temporary(wantedPath);
    if (!temporary.error().isEmpty())
        return {QString(), temporary.error()};
    const QString error = write(temporary.path());
    if (!error.isEmpty())
        return {QString(), error};
    if (naming == Naming::Unused)
        return moveToUnusedName(temporary, wantedPath);
    const QString moveError = temporary.moveTo(wantedPath);
    return moveError.isEmpty() ? WriteResult{wantedPath, QString()} : WriteResult{QString(), moveError};
}

WriteResult writeWholeFile(const QString& wantedPath, Naming naming,
                           const std::function<bool(QFileDevice& file)>& write) {
    return writeWholeFileAt(wantedPath, naming, [&write](const QString& temporaryPath) {
        QFile file(temporaryPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return file.errorString();
        // The reason is taken before close(), which forgets an earlier failed write.
        if (!write(file) || !file.flush())
            return file.errorString();
        file.close();
        return file.error() == QFileDevice::NoError ? QString() : file.errorString();
    });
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

void removeAbandonedTemporaryFiles(const QString& folder, Log& log) {
    QMap<QString, QStringList> byStem;
    const QDir dir(folder);
    for (const QString& name :
         dir.entryList({temporaryPrefix + u'*'}, QDir::Files | QDir::Hidden | QDir::System)) {
        if (const QString stem = temporaryStem(name); !stem.isEmpty())
            byStem[stem].append(dir.filePath(name));
    }
    int removed = 0;
    for (auto stem = byStem.cbegin(); stem != byStem.cend(); ++stem) {
        QFile owner(dir.filePath(stem.key()));
        if (heldByAWriter(owner))
            continue;
        for (const QString& path : stem.value())
            removed += QFile::remove(path) ? 1 : 0;
    }
    if (removed > 0)
        log.line(QStringLiteral("Удалены временные файлы, оставшиеся от прерванных записей: ") +
                 QString::number(removed));
}

QString makeFolder(const QString& path) {
    std::error_code error;
    std::filesystem::create_directories(nativePath(path), error);
    return error ? reasonOf(error) : QString();
}

} // namespace files
