// The record check as the fronts run it: the log block, the report file in the export folder and
// the notes for the grids, on records imported from a real file and enriched from the samples.

#include "session/SessionRun.h"

#include <gtest/gtest.h>

namespace {

const QString rule(114, u'-');

QString fixture(const char* name) {
    return QStringLiteral(TARVOLIN_FIXTURES "/check/") + QString::fromLatin1(name);
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A session with the sample references and the records of one fixture, enriched.
void load(SessionRun& run, const char* name) {
    run.copyExample(u"Спр_ОрганизацииЕгиссоЕЦП.xlsx"_qs);
    run.copyExample(u"Спр_МерыЕгиссоЕЦП.xlsx"_qs);
    ASSERT_TRUE(run.session.loadReferences());
    ASSERT_TRUE(run.session.importEgisso(fixture(name)));
    run.session.enrich();
}

TEST(SessionCheck, ReportsEachKindOfProblemAndWritesTheReport) {
    SessionRun run;
    load(run, "problems.csv");
    QSignalSpy notes(&run.session, &session::Session::recordProblemsFound);
    run.forgetSignals();
    const qsizetype before = run.lineCount();
    const int errorsBefore = run.session.log().errorCount();

    EXPECT_FALSE(run.session.checkRecords());

    const QString report = run.exportDir() + u"Проверка_2026-12-15_13-05-09.csv"_qs;
    EXPECT_EQ(run.linesSince(before), (QStringList{QString(),
                                                   rule,
                                                   u"Проверка всех записей"_qs,
                                                   rule,
                                                   u"СНИЛС не из 11 цифр: 1"_qs,
                                                   u"Неверное контрольное число СНИЛС: 1"_qs,
                                                   u"Посторонние знаки: 1"_qs,
                                                   u"Не дата: 1"_qs,
                                                   u"Дата рождения в будущем: 1"_qs,
                                                   u"Дата рождения не раньше даты решения: 1"_qs,
                                                   u"Дата решения в будущем: 1"_qs,
                                                   u"Начало периода позже его окончания: 1"_qs,
                                                   u"Не заполнено обязательное поле: 1"_qs,
                                                   u"Не число: 1"_qs,
                                                   u"Отрицательное число: 1"_qs,
                                                   u"Организация не найдена в справочнике: 1"_qs,
                                                   u"Мера не найдена в справочнике: 1"_qs,
                                                   u"Один СНИЛС у разных людей: 1"_qs,
                                                   u"Повтор записи: 2"_qs,
                                                   u"Записей с ошибками: 15"_qs,
                                                   u"Предупреждение: больше двух знаков после запятой: 1"_qs,
                                                   u"Предупреждение: начало периода раньше рождения: 1"_qs,
                                                   u"Предупреждение: пол не Male и не Female: 1"_qs,
                                                   u"Записей с предупреждениями: 3"_qs,
                                                   u"Отчёт о проверке: "_qs + report}));
    EXPECT_EQ(run.session.log().errorCount(), errorsBefore + 1); // warnings are no error lines
    EXPECT_EQ(fileBytes(report), fileBytes(fixture("problems.expected.csv")));

    ASSERT_EQ(notes.size(), 1);
    const auto byNumber = notes.at(0).at(0).value<std::shared_ptr<const store::RecordNotes>>();
    int noted = 0;
    for (int number = 1; number <= 18; ++number)
        noted += byNumber->noteOf(QByteArray::number(number), false) ? 1 : 0;
    EXPECT_EQ(noted, 17);
    EXPECT_FALSE(byNumber->noteOf("1", true));
    EXPECT_EQ(byNumber->noteOf("15", true)->text, u"повтор записи № 1"_qs);
    EXPECT_TRUE(byNumber->noteOf("15", true)->error);
    EXPECT_FALSE(byNumber->noteOf("9", true)->error);
    // The check changes no record.
    EXPECT_EQ(run.session.storage().rowCount(), 18);
    EXPECT_EQ(run.storageChanged.size() + run.selectionChanged.size(), 0);

    // A second check of the same second leaves the first report as it was.
    EXPECT_FALSE(run.session.checkRecords());
    EXPECT_EQ(run.exportedFiles(), (QStringList{u"Проверка_2026-12-15_13-05-09.csv"_qs,
                                                u"Проверка_2026-12-15_13-05-09_2.csv"_qs}));
}

// With a selection, only the selection is checked; records that pass give one line and no file.
TEST(SessionCheck, ChecksTheSelectionWhenThereIsOne) {
    SessionRun run;
    load(run, "problems.csv");
    ASSERT_TRUE(run.session.select({QString(), QString(), u"112-233-445 96"_qs}));
    const qsizetype before = run.lineCount();
    EXPECT_FALSE(run.session.checkRecords());
    const QStringList lines = run.linesSince(before);
    ASSERT_GE(lines.size(), 7);
    EXPECT_EQ(lines[2], u"Проверка записей выборки"_qs);
    EXPECT_EQ(lines.mid(4, 2),
              (QStringList{u"Неверное контрольное число СНИЛС: 1"_qs, u"Записей с ошибками: 1"_qs}));

    SessionRun clean;
    load(clean, "clean.csv");
    const qsizetype cleanBefore = clean.lineCount();
    EXPECT_TRUE(clean.session.checkRecords());
    EXPECT_EQ(clean.linesSince(cleanBefore), (QStringList{QString(), rule, u"Проверка всех записей"_qs, rule,
                                                          u"Все записи прошли проверку: 1"_qs}));
    EXPECT_TRUE(clean.exportedFiles().isEmpty());
}

// Cancelled while the records are checked, or once they are and the report is to be written: one
// line says so, no report is left, no record is marked, and the session says it was cancelled.
TEST(SessionCheck, ACancelledCheckLeavesNoReport) {
    for (const QString& cancelAfter : {QString(), u"Записей с предупреждениями: 3"_qs}) {
        SessionRun run;
        load(run, "problems.csv");
        QSignalSpy notes(&run.session, &session::Session::recordProblemsFound);
        base::Progress& progress = run.session.progress();
        if (cancelAfter.isEmpty())
            progress.requestCancel();
        QObject::connect(&run.session.log(), &base::Log::lineAdded, &run.session, [&](const QString& line) {
            if (line == cancelAfter)
                progress.requestCancel();
        });

        const base::Outcome outcome = run.session.checkRecords();

        EXPECT_EQ(run.session.log().lines().last(),
                  u"Проверка отменена оператором, отчёт о проверке не оставлен"_qs);
        EXPECT_TRUE(outcome.cancelled);
        const QStringList left = QDir(run.exportDir()).entryList(QDir::Files | QDir::Hidden);
        EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
        EXPECT_EQ(notes.size(), 0);
    }
}

} // namespace

// Before the enrichment the references are not looked at: one error line says why, instead of
// every record's organisation and measure "not found".
TEST(SessionCheck, SaysOnceThatTheRecordsAreNotCompleted) {
    SessionRun run;
    run.copyExample(u"Спр_ОрганизацииЕгиссоЕЦП.xlsx"_qs);
    run.copyExample(u"Спр_МерыЕгиссоЕЦП.xlsx"_qs);
    ASSERT_TRUE(run.session.loadReferences());
    ASSERT_TRUE(run.session.importEgisso(fixture("clean.csv")));
    const qsizetype before = run.lineCount();
    EXPECT_FALSE(run.session.checkRecords());
    EXPECT_EQ(run.linesSince(before),
              (QStringList{QString(), rule, u"Проверка всех записей"_qs, rule,
                           u"Записи не дополнены данными из справочников, организации и меры не проверены: "
                           u"сначала нажмите «Добавить данные из справочников» (шаг enrich)"_qs}));
}
