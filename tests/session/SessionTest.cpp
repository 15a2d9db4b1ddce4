// How the session composes its use cases: the log lines of a whole use case and the signals
// the window and the command line get, on a session filled by importing small real files.

#include "session/Session.h"
#include "support/TestRun.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

const QString rule(114, u'-');
const QString cleared = u"Выборка записей очищена"_qs;

QString fixture(const char* name) {
    return QStringLiteral(TARVOLIN_FIXTURES "/import/") + QString::fromLatin1(name);
}

QByteArray fixtureBytes(const char* name) {
    QFile file(fixture(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// A session in its own program folder, with the time pinned, and what it signalled.
struct SessionRun : TestRun {
    Session session{home.path(), chance};
    QSignalSpy storageChanged{&session, &Session::storageChanged};
    QSignalSpy selectionChanged{&session, &Session::selectionChanged};
    QSignalSpy logTabRequested{&session, &Session::logTabRequested};

    // The log lines written since `from` lines were there.
    QStringList linesSince(qsizetype from) { return session.log().lines().mid(from); }
    qsizetype lineCount() { return session.log().lines().size(); }
    void forgetSignals() {
        storageChanged.clear();
        selectionChanged.clear();
        logTabRequested.clear();
    }
    QStringList recordNumbers() const {
        QStringList numbers;
        for (int i = 0; i < session.storage().rowCount(); ++i)
            numbers.append(session.storage().cell(i, Col_NomerZapisi));
        return numbers;
    }
};

QStringList selectionBlock(const QString& filters, int added) {
    return {QString(),
            rule,
            u"Добавление данных в выборку"_qs,
            rule,
            u"Формирую выборку на основе данных: "_qs + filters,
            u"Выборка завершена, добавлено записей: "_qs + QString::number(added)};
}

// Every press logs its filters ("Все" read as none) and adds the matching records again; each
// press and each clearing redraws the selection and brings the log to the front, even when
// there was nothing to add or to clear.
TEST(SessionSelection, LogsTheFiltersAndAddsAgainOnEveryPress) {
    SessionRun run;
    ASSERT_TRUE(run.session.importEgisso(fixture("egisso_small.csv")));
    const QString snils = run.session.storage().cell(0, Col_Poluchatel_SNILS);
    ASSERT_FALSE(snils.isEmpty());
    run.forgetSignals();
    const qsizetype before = run.lineCount();

    EXPECT_TRUE(run.session.select({u"Все"_qs, u"Мера 2"_qs, QString()}));
    EXPECT_TRUE(run.session.select({QString(), u"Все"_qs, snils}));
    EXPECT_TRUE(run.session.select({QString(), u"Все"_qs, snils}));
    EXPECT_EQ(run.session.selection().rowCount(), 2);
    EXPECT_EQ(run.session.selection().cell(1, Col_Poluchatel_SNILS), snils);
    const QString bySnils = u"ОНМСЗ:  Мера:  СНИЛС: "_qs + snils;
    EXPECT_EQ(run.linesSince(before), selectionBlock(u"ОНМСЗ:  Мера: Мера 2 СНИЛС: "_qs, 0) +
                                          selectionBlock(bySnils, 1) + selectionBlock(bySnils, 1));
    EXPECT_EQ(run.selectionChanged.count(), 3);
    EXPECT_EQ(run.logTabRequested.count(), 3);

    run.session.clearSelection();
    run.session.clearSelection();
    EXPECT_EQ(run.session.selection().rowCount(), 0);
    EXPECT_EQ(run.linesSince(before + 18), (QStringList{cleared, cleared}));
    EXPECT_EQ(run.selectionChanged.count(), 5);
    EXPECT_EQ(run.logTabRequested.count(), 5);
    EXPECT_EQ(run.storageChanged.count(), 0);
    EXPECT_EQ(run.session.storage().rowCount(), 3);
    EXPECT_EQ(run.session.log().errorCount(), 0);
}

// Whatever became of the file, the records are numbered anew from 1, the selection (whose rows
// may be gone or renumbered) is emptied, and the log ends with the errors and the row count.
TEST(SessionImport, RenumbersEveryRecordAndEmptiesTheSelection) {
    QByteArray unreadableDate = fixtureBytes("sfr_small.csv");
    unreadableDate.replace("1984-03-12", "12.03.1984");
    const struct {
        const char* name;
        QByteArray sfrFile; // null: no such file
        bool taken;
        int records;
        QString errors; // the start of the error summary, empty when there is none
    } cases[] = {
        {"taken", fixtureBytes("sfr_small.csv"), true, 5, QString()},
        {"missing", QByteArray(), false, 3, QString()},
        {"taken back", unreadableDate, false, 3, u"Обнаружены следующие ошибки: "_qs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionRun run;
        ASSERT_TRUE(run.session.importEgisso(fixture("egisso_small.csv")));
        run.session.select({});
        ASSERT_EQ(run.session.selection().rowCount(), 3);
        run.forgetSignals();

        const QString path =
            c.sfrFile.isNull() ? run.path(u"нет такого.csv"_qs) : run.write(u"sfr.csv"_qs, c.sfrFile);
        EXPECT_EQ(run.session.importSfr(path), c.taken);

        QStringList numbers;
        for (int i = 1; i <= c.records; ++i)
            numbers.append(QString::number(i));
        EXPECT_EQ(run.recordNumbers(), numbers);
        EXPECT_EQ(run.session.selection().rowCount(), 0);

        QStringList tail = {u"Записи перенумерованы"_qs, cleared};
        const QStringList lines = run.session.log().lines();
        if (!c.errors.isEmpty()) {
            ASSERT_GE(lines.size(), 2);
            EXPECT_TRUE(lines[lines.size() - 2].startsWith(c.errors))
                << lines[lines.size() - 2].toStdString();
            tail.append(lines[lines.size() - 2]);
        }
        tail.append(u"В таблице "_qs + QString::number(c.records) + u" записей"_qs);
        EXPECT_EQ(lines.mid(lines.size() - tail.size()), tail);

        EXPECT_EQ(run.storageChanged.count(), 1);
        EXPECT_EQ(run.selectionChanged.count(), 1);
        EXPECT_EQ(run.logTabRequested.count(), 2);
    }
}

} // namespace
