#include "base/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <climits>

#include <filesystem>
#include <system_error>

namespace files {

namespace {

std::filesystem::path nativePath(const QString& path) {
    return QFileInfo(path).filesystemFilePath();
}

QString reasonOf(const std::error_code& error) {
    return QString::fromLocal8Bit(error.message());
}

// Removes the temporary file when the write ends without it having taken its name.
class TemporaryFile {
public:
    // An empty file of a new name beside `wantedPath`; hidden, and short so that it fits
    // wherever the wanted name fits. Made like any new file, so that it gets the usual
    // permissions, not those of a private temporary file.
    explicit TemporaryFile(const QString& wantedPath) {
        const QString folder = QFileInfo(wantedPath).path() + QStringLiteral("/.~");
        for (int attempt = 0; attempt < 16; ++attempt) {
            QFile file(folder + QString::number(QRandomGenerator::global()->generate64(), 36) +
                       QStringLiteral(".tmp"));
            if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                path_ = file.fileName();
                return;
            }
            error_ = file.errorString();
            if (!QFileInfo::exists(file.fileName()))
                return;
        }
    }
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
    QString path_;
    QString error_;
};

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
    std::error_code error;
    std::filesystem::create_directories(nativePath(path), error);
    if (!error)
        return QString();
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

} // namespace files
