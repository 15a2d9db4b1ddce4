/*
 * Finds the account name, from the environment first and the system second, and hashes files piece
 * by piece. Both report failure as an empty string instead of throwing.
 */
#include "journal/JournalFiles.h"

#include "base/Sha256.h"

#include <QFile>
#include <QProcessEnvironment>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <pwd.h>
#include <unistd.h>
#endif

namespace journal {

namespace {

// The account's name as the system keeps it, for a run whose environment names none (a service,
// a scheduled task, `env -i`).
QString systemAccountName() {
#ifdef Q_OS_WIN
    wchar_t name[257];
    DWORD size = 257;
    // On success size counts the closing null too: a name of 5 letters gives 6, so one is taken
    // off.
    return ::GetUserNameW(name, &size) ? QString::fromWCharArray(name, static_cast<qsizetype>(size) - 1)
                                       : QString();
#else
    const passwd* account = ::getpwuid(::geteuid());
    return account ? QString::fromLocal8Bit(account->pw_name) : QString();
#endif
}

} // namespace

QString operatingSystemAccount() {
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& variable : {QStringLiteral("USERNAME"), QStringLiteral("USER")}) {
        // A variable that is set but empty counts as missing, and the next source is tried.
        if (const QString account = environment.value(variable); !account.isEmpty())
            return account;
    }
    return systemAccountName();
}

QString fileSha256(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    base::Sha256 hash;
    QByteArray piece;
    while (!(piece = file.read(4 << 20)).isEmpty())
        hash.addData(piece);
    // read() returns nothing both at the end and on an error; without this check a file read
    // halfway would get the hash of its first part.
    if (file.error() != QFileDevice::NoError)
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace journal
