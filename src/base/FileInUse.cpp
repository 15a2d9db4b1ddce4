#include "base/FileInUse.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace base {

#ifdef Q_OS_WIN

namespace {

// Opening the entry the way `use` needs, sharing everything with whoever has it open, fails with
// a sharing or lock violation only when another holder shares less.
bool refusedForSharing(const QString& path, DWORD access) {
    const HANDLE handle =
        ::CreateFileW(QFileInfo(path).filesystemFilePath().c_str(), access,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS, nullptr); // the flag lets a folder be opened too
    if (handle != INVALID_HANDLE_VALUE) {
        ::CloseHandle(handle);
        return false;
    }
    const DWORD error = ::GetLastError();
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

} // namespace

bool inUseByAnotherProgram(const QString& path, FileUse use) {
    if (use == FileUse::ReadWrite)
        return refusedForSharing(path, GENERIC_READ | GENERIC_WRITE);
    // A folder is not renamed while a file in it is held. The entries are looked at once the
    // listing is over: a folder being listed is held by the listing itself.
    QStringList entries{path};
    for (QDirIterator listing(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                              QDirIterator::Subdirectories);
         listing.hasNext();)
        entries.append(listing.next());
    return std::any_of(entries.cbegin(), entries.cend(),
                       [](const QString& entry) { return refusedForSharing(entry, DELETE); });
}

#else

bool inUseByAnotherProgram(const QString& path, FileUse use) {
    Q_UNUSED(path);
    Q_UNUSED(use);
    return false;
}

#endif

} // namespace base
