// The selection use cases as the fronts run them: the log lines of a whole use case and the
// signals the window and the command line get, on a session filled by importing a small real file.

#include "session/SessionRun.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

const QString rule(114, u'-');
const QString cleared = u"Выборка записей очищена"_qs;

QString fixture(const char* name) {
    return QStringLiteral(TARVOLIN_FIXTURES "/import/") + QString::fromLatin1(name);
}

QStringList selectionBlock(const QString& filters, const QStringList& outcome) {
    return QStringList{QString(), rule, u"Добавление данных в выборку"_qs, rule,
                       u"Формирую выборку на основе данных: "_qs + filters} +
           outcome;
}

// Every press logs its filters ("Все" read as none) and adds the matching records not yet
// selected; each press and each clearing redraws the selection and brings the log to the front,
// even when there was nothing to add or to clear.
TEST(SessionSelection, LogsTheFiltersAndAddsEachRecordOnce) {
    SessionRun run;
    ASSERT_TRUE(run.session.importEgisso(fixture("egisso_small.csv")));
    const QString snils = run.session.storage().cell(0, Col_Poluchatel_SNILS);
    ASSERT_FALSE(snils.isEmpty());
    run.forgetSignals();
    const qsizetype before = run.lineCount();

    EXPECT_TRUE(run.session.select({u"Все"_qs, u"Мера 2"_qs, QString()}));
    EXPECT_TRUE(run.session.select({QString(), u"Все"_qs, snils}));
    EXPECT_TRUE(run.session.select({QString(), u"Все"_qs, snils}));
    EXPECT_EQ(run.session.selection().rowCount(), 1);
    EXPECT_EQ(run.session.selection().cell(0, Col_Poluchatel_SNILS), snils);
    const QString bySnils = u"ОНМСЗ:  Мера:  СНИЛС: "_qs + snils;
    EXPECT_EQ(run.linesSince(before),
              selectionBlock(u"ОНМСЗ:  Мера: Мера 2 СНИЛС: "_qs,
                             {u"Выборка завершена: ни одна запись не подходит под условия выборки"_qs}) +
                  selectionBlock(bySnils, {u"Выборка завершена, добавлено записей: 1"_qs}) +
                  selectionBlock(bySnils, {u"Выборка завершена, добавлено записей: 0"_qs,
                                           u"Пропущено записей, уже находящихся в выборке: 1"_qs}));
    EXPECT_EQ(run.selectionChanged.count(), 3);

    run.session.clearSelection();
    run.session.clearSelection();
    EXPECT_EQ(run.session.selection().rowCount(), 0);
    EXPECT_EQ(run.linesSince(before + 19), (QStringList{cleared, cleared}));
    EXPECT_EQ(run.selectionChanged.count(), 5);
    EXPECT_EQ(run.storageChanged.count(), 0);
    EXPECT_EQ(run.session.storage().rowCount(), 3);
    EXPECT_EQ(run.session.log().errorCount(), 0);
}

} // namespace
