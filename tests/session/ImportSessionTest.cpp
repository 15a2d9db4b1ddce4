// The import use cases as the fronts run them: after the import's own lines the records are
// numbered anew, the selection is emptied, the errors are logged and the records counted.

#include "session/SessionRun.h"

#include <stdexcept>

namespace {

const QString rule(114, u'-');
const QString fixtures = QStringLiteral(TARVOLIN_FIXTURES "/import/");
const QString egissoFile = fixtures + u"egisso_small.csv"_qs;
const QString sfrFile = fixtures + u"sfr_small.csv"_qs;
const QString egissoHeading = u"Импорт данных из файла CSV подготовленного к загрузке в ЕГИССО"_qs;
const QString sfrHeading = u"Импорт данных из файла CSV выписки из СФР"_qs;

QByteArray readAll(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

QStringList opening(const QString& heading, const QString& fileLine) {
    return {QString(), rule, heading, rule, fileLine};
}

QStringList readingFile(const QString& heading, const QString& path) {
    return opening(heading, u"Начинаю импорт данных из файла "_qs + path);
}

// The steps every import ends with, whatever became of the file.
QStringList closingSteps(const QString& errors, int rows) {
    QStringList lines = {u"Записи перенумерованы"_qs, u"Выборка записей очищена"_qs};
    if (!errors.isEmpty())
        lines.append(u"Обнаружены следующие ошибки: "_qs + errors);
    lines.append(u"В таблице "_qs + QString::number(rows) + u" записей"_qs);
    return lines;
}

// A session holding both small files, all five records selected.
class ImportUseCase : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(session.importEgisso(egissoFile));
        ASSERT_TRUE(session.importSfr(sfrFile));
        selectAll();
    }

    void selectAll() {
        session.clearSelection();
        session.select({});
        ASSERT_EQ(session.selection().rowCount(), 5);
    }
    // The lines logged since the log held `from` lines.
    QStringList linesSince(qsizetype from) { return session.log().lines().mid(from); }

    SessionRun run;
    Session& session = run.session;
};

TEST_F(ImportUseCase, AppendsNumbersAndEmptiesTheSelection) {
    QSignalSpy storageChanged(&session, &Session::storageChanged);
    QSignalSpy selectionChanged(&session, &Session::selectionChanged);
    QSignalSpy logTab(&session, &Session::logTabRequested);
    const qsizetype from = session.log().lines().size();

    EXPECT_TRUE(session.importSfr(sfrFile));

    EXPECT_EQ(linesSince(from), readingFile(sfrHeading, sfrFile) + closingSteps(QString(), 7));
    EXPECT_TRUE(session.selection().isEmpty());
    ASSERT_EQ(session.storage().rowCount(), 7);
    for (int row = 0; row < 7; ++row)
        EXPECT_EQ(session.storage().cell(row, Col_NomerZapisi), QString::number(row + 1));
    EXPECT_EQ(session.storage().cell(5, Col_Poluchatel_Family),
              session.storage().cell(3, Col_Poluchatel_Family));
    EXPECT_EQ(storageChanged.size(), 1);
    EXPECT_GE(selectionChanged.size(), 1);
    EXPECT_GE(logTab.size(), 1);
}

// Whatever stops an import, the closing steps still run: the table keeps what it had, the
// selection is emptied, and the errors come last but for the count.
TEST_F(ImportUseCase, StoppedImportsEndWithTheClosingSteps) {
    QByteArray badDate = readAll(sfrFile);
    badDate.replace("2017-2-14", "14.02.2017");
    const QString headerOnly = run.write(u"header.csv"_qs, readAll(egissoFile).split('\r').first());
    const QString badDateFile = run.write(u"bad_date.csv"_qs, badDate);
    const QString missing = run.path(u"нет.csv"_qs);
    struct Case {
        bool egisso;
        QString path;
        QStringList lines;
    };
    const Case cases[] = {
        {true, headerOnly,
         readingFile(egissoHeading, headerOnly) +
             closingSteps(u" Записи в импортируемом файле не найдены;"_qs, 5)},
        {false, badDateFile,
         readingFile(sfrHeading, badDateFile) +
             closingSteps(u" Строка 3: в поле Дата рождения лица-основания не дата в формате ГГГГ-ММ-ДД:"
                          u" «14.02.2017»;"_qs,
                          5)},
        {true, missing,
         opening(egissoHeading, u"Файл "_qs + missing + u"не найден, процедура импорта остановлена"_qs) +
             closingSteps(QString(), 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        selectAll();
        const int errorsBefore = session.log().errorCount();
        const qsizetype from = session.log().lines().size();

        EXPECT_FALSE(c.egisso ? session.importEgisso(c.path) : session.importSfr(c.path));

        EXPECT_EQ(linesSince(from), c.lines);
        EXPECT_EQ(session.log().errorCount(), errorsBefore + 1);
        EXPECT_EQ(session.storage().rowCount(), 5);
        EXPECT_TRUE(session.selection().isEmpty());
    }
}

// An exception other than running out of memory is not the import's error: it goes on to the
// front with the table and the selection as they were, and no closing step runs.
TEST_F(ImportUseCase, AnotherExceptionLeavesTableAndSelection) {
    QObject::connect(&session.progress(), &Progress::stepped, &session,
                     [] { throw std::runtime_error("failure"); });
    const qsizetype from = session.log().lines().size();

    EXPECT_THROW(session.importEgisso(egissoFile), std::runtime_error);

    EXPECT_EQ(linesSince(from), readingFile(egissoHeading, egissoFile));
    EXPECT_EQ(session.storage().rowCount(), 5);
    EXPECT_EQ(session.selection().rowCount(), 5);
}

} // namespace
