#pragma once

// What the journal learns from the system beside the caller's values: the account a package was
// written or withdrawn under, and the hash that pairs an entry with its package file.

#include <QString>

namespace journal {

// The journal's file name; it lies beside the export folder.
inline QString journalFileName() {
    return QStringLiteral("Журнал выгрузок.sqlite");
}

// The operating system's account the program runs under: USERNAME, or USER, or when neither is
// set the name the system gives the account; empty only when the system gives none.
QString operatingSystemAccount();

// SHA-256 of a file's bytes in lower-case hex; empty when the file cannot be read.
QString fileSha256(const QString& path);

} // namespace journal
