#include "journal/JournalFiles.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcessEnvironment>

namespace journal {

QString operatingSystemAccount() {
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString windowsAccount = environment.value(QStringLiteral("USERNAME"));
    return windowsAccount.isEmpty() ? environment.value(QStringLiteral("USER")) : windowsAccount;
}

QString fileSha256(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace journal
