// What the use cases return to the fronts: what they did, the files they wrote and the error and
// warning lines they logged, on real files with the sample references.

#include "session/SessionRun.h"

#include <gtest/gtest.h>

namespace {

QString fixture(const char* name) {
    return QStringLiteral(TARVOLIN_FIXTURES "/check/") + QString::fromLatin1(name);
}

// A session whose program folder holds the sample references, started.
void start(SessionRun& run) {
    run.copyExample(u"Спр_ОрганизацииЕгиссоЕЦП.xlsx"_qs);
    run.copyExample(u"Спр_МерыЕгиссоЕЦП.xlsx"_qs);
    const base::Outcome started = run.session.start();
    EXPECT_FALSE(started.reportedError());
    EXPECT_TRUE(started.warnings.isEmpty());
}

TEST(SessionOutcome, EachUseCaseReturnsWhatItDidAndTheLinesItReported) {
    SessionRun run;
    start(run);

    const base::Outcome imported = run.session.importEgisso(fixture("problems.csv"));
    EXPECT_FALSE(imported.cancelled);
    EXPECT_TRUE(imported.errors.isEmpty());
    EXPECT_EQ(imported.records, run.session.storage().rowCount());
    ASSERT_GT(imported.records, 0);

    run.session.enrich();
    const base::Outcome selected = run.session.select({});
    EXPECT_EQ(selected.records, imported.records);

    // The check's error and warning lines are those that count the records with one; the report
    // is the file it wrote.
    const base::Outcome checked = run.session.checkRecords();
    EXPECT_EQ(checked.errors, QStringList{u"Записей с ошибками: 15"_qs});
    EXPECT_EQ(checked.warnings, QStringList{u"Записей с предупреждениями: 3"_qs});
    EXPECT_EQ(checked.files, QStringList{run.exportDir() + u"Проверка_2026-12-15_13-05-09.csv"_qs});
    EXPECT_EQ(checked.records, imported.records);

    // The package export warns of each kind of record it leaves out and names its file.
    const qsizetype from = run.lineCount();
    const exports::PackageOutcome exported = run.session.exportPackage(u"0457"_qs, {});
    EXPECT_TRUE(exported.errors.isEmpty()) << exported.errors.join(u'\n').toStdString();
    EXPECT_EQ(exported.warnings,
              (QStringList{u"Не найдены в справочниках организация или мера, записи не выгружены: 2 (номера "
                           u"записей: 13, 14)"_qs,
                           u"Один СНИЛС у разных людей, записи не выгружены: 12 (номера записей: 1, 3, 6, 7, "
                           u"9, 10, 11, 12, 15, 16, 17, 18)"_qs}));
    ASSERT_EQ(exported.files.size(), 1);
    EXPECT_TRUE(QFileInfo(exported.file()).isFile());
    EXPECT_TRUE(run.linesSince(from).contains(u"Файл выгрузки: "_qs + exported.file()));
}

// The outcome of a conversion is that of the part it ended with, with the lines of every part.
TEST(SessionOutcome, ConvertStopsAtTheFirstPartThatReportsAnErrorOrIsCancelled) {
    const QString missing = QStringLiteral(TARVOLIN_FIXTURES "/check/нет.csv");
    const QString package = u"*_resh-*.csv"_qs;
    const struct {
        const char* why;
        QString file;
        bool checkFirst;
        bool cancel;
        QStringList errors;
        QString written; // the files the part it ended with wrote
    } cases[] = {
        {"a file not there imports nothing",
         missing,
         false,
         false,
         {u"Файл "_qs + missing + u"не найден, процедура импорта остановлена"_qs},
         QString()},
        {"an error of the check stops before the package", fixture("problems.csv"), true, false,
         QStringList{u"Записей с ошибками: 15"_qs}, u"Проверка_*.csv"_qs},
        {"a clean file goes all the way", fixture("clean.csv"), true, false, {}, package},
        {"a cancel request stops at once", fixture("clean.csv"), false, true, {}, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        SessionRun run;
        start(run);
        if (c.cancel)
            run.session.progress().requestCancel();

        const base::Outcome converted = run.session.convert(c.file, u"0457"_qs, c.checkFirst, {});

        EXPECT_EQ(converted.errors, c.errors);
        EXPECT_EQ(converted.cancelled, c.cancel);
        QStringList written;
        if (!c.written.isEmpty()) {
            for (const QString& name : QDir(run.exportDir()).entryList({c.written}, QDir::Files))
                written.append(run.exportDir() + name);
        }
        EXPECT_EQ(converted.files, written);
        EXPECT_EQ(QDir(run.exportDir()).entryList({package}, QDir::Files).size(),
                  c.written == package ? 1 : 0);
    }
}

} // namespace
