#include "journal/JournalFiles.h"

#include "base/Sha256.h"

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
    base::Sha256 hash;
    QByteArray piece;
    while (!(piece = file.read(4 << 20)).isEmpty())
        hash.addData(piece);
    if (file.error() != QFileDevice::NoError)
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace journal
