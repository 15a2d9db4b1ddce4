/*
 * Turns a kind of failure, the journal's path and an optional detail into the Russian sentence the
 * operator reads. The constructor has the whole message built before the base class is made, so
 * the error carries finished text, and the kind is kept beside it for callers to branch on.
 * Nothing here touches the file or SQLite; the detail appears only for the kinds that name a
 * package or quote SQLite.
 */
#include "journal/JournalError.h"

#include <QDir>

namespace journal {

namespace {

QString shown(const QString& path) {
    return QStringLiteral("«") + QDir::toNativeSeparators(path) + QStringLiteral("»");
}

// The journal is never made anew over a file that is there: it holds what was sent. The
// operator moves the file aside, and the next start makes an empty journal.
const QString moveAside = QStringLiteral(
    "переместите файл в другую папку (программа начнёт новый журнал) и сообщите администратору");

// The switch has no default, so compilers that check enumerations can warn of a kind added without
// its text. The return after it covers only a value outside the enumeration.
QString messageOf(JournalError::Kind kind, const QString& path, const QString& detail) {
    const QString journal = QStringLiteral("Журнал выгрузок ") + shown(path);
    switch (kind) {
    case JournalError::Kind::Busy:
        return journal + QStringLiteral(" занят другой копией программы: повторите действие позже");
    case JournalError::Kind::Damaged:
        return journal + QStringLiteral(" повреждён или не является журналом выгрузок: ") + moveAside;
    case JournalError::Kind::NewerSchema:
        // moveAside follows a colon in the case above and this "или" here, so a change to its
        // wording must read well after both.
        return journal + QStringLiteral(" записан более новой версией программы: обновите программу или ") +
               moveAside;
    case JournalError::Kind::DiskFull:
        return QStringLiteral("Нет места на диске для журнала выгрузок ") + shown(path) +
               QStringLiteral(": освободите место и повторите действие");
    case JournalError::Kind::CannotOpen:
        return QStringLiteral("Не удаётся открыть журнал выгрузок ") + shown(path) +
               QStringLiteral(": проверьте, что папка существует и доступна для записи");
    case JournalError::Kind::InUse:
        return journal + QStringLiteral(" занят другой программой (например, антивирусом или программой "
                                        "резервного копирования): закройте его там и повторите действие");
    case JournalError::Kind::UnknownPackage:
        return QStringLiteral("В журнале выгрузок ") + shown(path) + QStringLiteral(" нет пакета «") +
               detail + QStringLiteral("»");
    case JournalError::Kind::AlreadyWithdrawn:
        return QStringLiteral("Пакет «") + detail + QStringLiteral("» уже отозван в журнале выгрузок ") +
               shown(path);
    case JournalError::Kind::SentMeanwhile:
        // Here the detail names the other copy's package, not the refused one. The text says the
        // package was not written, so this kind fits only a refusal made before that.
        return QStringLiteral("Часть записей пакета тем временем выгрузила другая копия программы (пакет «") +
               detail + QStringLiteral("», журнал выгрузок ") + shown(path) +
               QStringLiteral("): пакет не записан, повторите выгрузку");
    case JournalError::Kind::Failed:
        return QStringLiteral("Ошибка журнала выгрузок ") + shown(path) + QStringLiteral(": ") + detail;
    }
    return journal;
}

} // namespace

JournalError::JournalError(Kind kind, const QString& journalPath, const QString& detail)
    : base::OperationError(messageOf(kind, journalPath, detail)), kind_(kind) {}

} // namespace journal
