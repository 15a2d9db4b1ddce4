// The import use cases as the fronts run them: after the import's own lines a file taken is
// numbered on and empties the selection, a file not taken changes nothing; the errors are
// logged and the records counted.

#include "import/CsvImport.h"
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

// Every cell of a table, row by row.
QStringList dumpedTable(const store::RecordTable& table) {
    QStringList cells;
    for (int row = 0; row < table.rowCount(); ++row) {
        for (int column = 0; column < storageDataColCount; ++column)
            cells.append(table.cell(row, column));
    }
    return cells;
}

// The steps an import ends with once it has taken its file.
QStringList closingSteps(int rows) {
    return {u"Записи перенумерованы"_qs, u"Выборка записей очищена"_qs,
            u"В таблице "_qs + QString::number(rows) + u" записей"_qs};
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
    // A file of the same records whose content differs from `path` (a blank line more).
    QString changedCopy(const QString& path, const QString& name) {
        return run.write(name, readAll(path) + "\r\n");
    }
    // A file whose first record states another fact than that of `path`: a decision a day later.
    QString otherFacts(const QString& path, const QString& name) {
        return run.write(name, readAll(path).replace("2024-01-15", "2024-01-16"));
    }
    // The ЕГИССО file with every decision a day later.
    QString otherEgissoFacts(const QString& name) {
        return run.write(name, readAll(egissoFile).replace("15.01.2024", "16.01.2024"));
    }
    // The lines logged since the log held `from` lines.
    QStringList linesSince(qsizetype from) { return session.log().lines().mid(from); }

    SessionRun run;
    session::Session& session = run.session;
};

TEST_F(ImportUseCase, AppendsNumbersAndEmptiesTheSelection) {
    QSignalSpy storageChanged(&session, &session::Session::storageChanged);
    QSignalSpy selectionChanged(&session, &session::Session::selectionChanged);
    const QString otherFile = otherFacts(sfrFile, u"other.csv"_qs);
    const qsizetype from = session.log().lines().size();

    EXPECT_TRUE(session.importSfr(otherFile));

    EXPECT_EQ(linesSince(from), readingFile(sfrHeading, otherFile) + closingSteps(7));
    EXPECT_TRUE(session.selection().isEmpty());
    ASSERT_EQ(session.storage().rowCount(), 7);
    for (int row = 0; row < 7; ++row)
        EXPECT_EQ(session.storage().cell(row, Col_NomerZapisi), QString::number(row + 1));
    EXPECT_EQ(session.storage().cell(5, Col_Poluchatel_Family),
              session.storage().cell(3, Col_Poluchatel_Family));
    EXPECT_EQ(storageChanged.size(), 1);
    EXPECT_GE(selectionChanged.size(), 1);
}

// An import that takes nothing changes nothing: the table, its numbers and the selection stay as
// they were, and the log ends with the errors and the count.
TEST_F(ImportUseCase, AFailedImportChangesNothing) {
    QByteArray badDate = readAll(sfrFile);
    badDate.replace("2017-2-14", "14.02.2017");
    const QString headerOnly = run.write(u"header.csv"_qs, readAll(egissoFile).split('\r').first());
    const QString badDateFile = run.write(u"bad_date.csv"_qs, badDate);
    const QString empty = run.write(u"empty.csv"_qs, QByteArray());
    const QString wrongHeader =
        run.write(u"header2.csv"_qs, readAll(egissoFile).replace("amount;", "amout;"));
    const QString missing = run.path(u"нет.csv"_qs);
    const auto ending = [](const QString& errors) {
        return QStringList{u"Обнаружены следующие ошибки: "_qs + errors, u"В таблице 5 записей"_qs};
    };
    struct Case {
        bool egisso;
        QString path;
        QStringList lines;
    };
    const Case cases[] = {
        {true, headerOnly,
         readingFile(egissoHeading, headerOnly) + ending(u" Записи в импортируемом файле не найдены;"_qs)},
        {false, badDateFile,
         readingFile(sfrHeading, badDateFile) +
             ending(u" Строка 3: в поле Дата рождения лица-основания не дата в формате ГГГГ-ММ-ДД:"
                    u" «14.02.2017»;"_qs)},
        {true, empty,
         readingFile(egissoHeading, empty) + ending(u"Заголовок импортируемого файла не найден"_qs)},
        {true, wrongHeader, readingFile(egissoHeading, wrongHeader) + ending(u" Не найдено поле amount;"_qs)},
        {true, missing,
         opening(egissoHeading, u"Файл "_qs + missing + u"не найден, процедура импорта остановлена"_qs)
             << u"В таблице 5 записей"_qs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        selectAll();
        const QStringList storageBefore = dumpedTable(session.storage());
        const QStringList selectionBefore = dumpedTable(session.selection());
        const int errorsBefore = session.log().errorCount();
        const qsizetype from = session.log().lines().size();
        run.forgetSignals();

        EXPECT_FALSE(c.egisso ? session.importEgisso(c.path) : session.importSfr(c.path));

        EXPECT_EQ(linesSince(from), c.lines);
        EXPECT_EQ(session.log().errorCount(), errorsBefore + 1);
        EXPECT_EQ(dumpedTable(session.storage()), storageBefore);
        EXPECT_EQ(dumpedTable(session.selection()), selectionBefore);
        EXPECT_EQ(run.storageChanged.size() + run.selectionChanged.size(), 0);
    }
}

// An exception other than running out of memory is not the import's error: it goes on to the
// front with the table and the selection as they were, and no closing step runs.
TEST_F(ImportUseCase, AnotherExceptionLeavesTableAndSelection) {
    QObject::connect(&session.progress(), &base::Progress::stepped, &session,
                     [] { throw std::runtime_error("failure"); });
    const QString otherFile = changedCopy(egissoFile, u"other.csv"_qs);
    const qsizetype from = session.log().lines().size();

    EXPECT_THROW(session.importEgisso(otherFile), std::runtime_error);

    EXPECT_EQ(linesSince(from), readingFile(egissoHeading, otherFile));
    EXPECT_EQ(session.storage().rowCount(), 5);
    EXPECT_EQ(session.selection().rowCount(), 5);
}

// The same content under any name is refused with one error line that names the earlier
// import; storage, selection and the grids are left alone. Only files taken count as imported.
TEST_F(ImportUseCase, AFileImportedBeforeIsRefused) {
    const QString copy = run.write(u"копия.csv"_qs, readAll(egissoFile));
    const QString damaged = run.write(u"damaged.csv"_qs, readAll(sfrFile).replace("2017-2-14", "14.02.2017"));
    EXPECT_FALSE(session.importSfr(damaged));
    selectAll();
    struct Case {
        bool egisso;
        QString path;
        QString earlier;
        int number;
    };
    for (const Case& c : {Case{true, egissoFile, egissoFile, 1}, Case{false, copy, egissoFile, 1},
                          Case{false, sfrFile, sfrFile, 2}}) {
        SCOPED_TRACE(c.path.toStdString());
        run.forgetSignals();
        const int errorsBefore = session.log().errorCount();
        const qsizetype from = session.log().lines().size();

        EXPECT_FALSE(c.egisso ? session.importEgisso(c.path) : session.importSfr(c.path));

        EXPECT_EQ(linesSince(from),
                  readingFile(c.egisso ? egissoHeading : sfrHeading, c.path)
                      << u"Файл "_qs + c.path + u" совпадает по содержимому с файлом "_qs + c.earlier +
                             u", уже импортированным в этом сеансе (импорт № "_qs +
                             QString::number(c.number) + u"), записи файла не добавлены"_qs);
        EXPECT_EQ(session.log().errorCount(), errorsBefore + 1);
        EXPECT_EQ(session.storage().rowCount(), 5);
        EXPECT_EQ(session.selection().rowCount(), 5);
        EXPECT_EQ(run.storageChanged.size() + run.selectionChanged.size(), 0);
    }
    // The damaged file took nothing: mended, it is imported.
    QFile::remove(damaged);
    ASSERT_TRUE(QFile::copy(sfrFile, damaged)); // same content as sfrFile: still refused
    EXPECT_FALSE(session.importSfr(damaged));
    EXPECT_TRUE(session.importSfr(otherFacts(sfrFile, u"damaged2.csv"_qs)));
    EXPECT_EQ(session.storage().rowCount(), 7);
}

// Other bytes for the same records (a blank line more, other line ends) are refused as well,
// after reading: the file's records are all facts of one earlier import.
TEST_F(ImportUseCase, AFileOfTheSameRecordsInOtherBytesIsRefused) {
    QByteArray bytes = readAll(sfrFile).replace("\r\n", "\n").replace("\n", "\r\n");
    const QString sameFacts = run.write(u"те же записи.csv"_qs, bytes + "\r\n");
    run.forgetSignals();
    const qsizetype from = session.log().lines().size();

    EXPECT_FALSE(session.importSfr(sameFacts));

    EXPECT_EQ(linesSince(from).last(),
              u"Файл "_qs + sameFacts + u" содержит те же записи, что и файл "_qs + sfrFile +
                  u", уже импортированный в этом сеансе (импорт № 2), записи файла не добавлены"_qs);
    EXPECT_EQ(session.log().errorsSince(from).size(), 1);
    EXPECT_EQ(session.storage().rowCount(), 5);
    EXPECT_EQ(session.selection().rowCount(), 5);
    EXPECT_EQ(run.storageChanged.size() + run.selectionChanged.size(), 0);
}

// A cancel request stops the import at its next checkpoint: one line says so, and storage and
// selection are exactly as before.
TEST_F(ImportUseCase, ACancelledImportChangesNothing) {
    QByteArray many = readAll(egissoFile);
    // The added records state a fact the session has not seen: a decision a day later.
    const QByteArray line = QByteArray(many.split('\n').at(1)).replace("15.01.2024", "16.01.2024") + '\n';
    if (!many.endsWith('\n'))
        many.append("\r\n");
    for (int i = 0; i < 3000; ++i)
        many.append(line);
    const QString big = run.write(u"big.csv"_qs, many);
    session.progress().setStepInterval(0);
    QObject::connect(&session.progress(), &base::Progress::stepped, &session, [this](int position) {
        if (position >= 2000)
            session.progress().requestCancel();
    });
    const QStringList storageBefore = dumpedTable(session.storage());
    const qsizetype from = session.log().lines().size();
    run.forgetSignals();
    QSignalSpy imported(&session, &session::Session::fileImported);

    EXPECT_TRUE(session.importEgisso(big));

    EXPECT_EQ(linesSince(from),
              readingFile(egissoHeading, big) +
                  QStringList{u"Импорт файла "_qs + big + u" отменён, записи файла не добавлены"_qs});
    EXPECT_EQ(dumpedTable(session.storage()), storageBefore);
    EXPECT_EQ(session.selection().rowCount(), 5);
    EXPECT_EQ(run.storageChanged.size() + run.selectionChanged.size() + imported.size(), 0);

    // Cancelled is not imported: the file can be imported afterwards.
    session.progress().clearCancelRequest();
    session.progress().disconnect(&session);
    EXPECT_TRUE(session.importEgisso(big));
    EXPECT_EQ(session.storage().rowCount(), 5 + 3000 + 3);
    EXPECT_EQ(imported.size(), 1);
}

// A file of either layout is imported as its header says, the log naming the layout under the
// import's heading; a file of neither, or none at all, is refused with one error and changes
// nothing. Only a file taken is announced as imported.
TEST_F(ImportUseCase, ImportFileTellsTheLayoutByTheHeader) {
    QSignalSpy imported(&session, &session::Session::fileImported);
    struct Case {
        QString path;
        const imports::Layout* layout;
        QString heading;
        QString recognised;
        int records;
    };
    const Case cases[] = {
        {otherEgissoFacts(u"выгрузка.csv"_qs), &imports::egissoLayout(), egissoHeading,
         u"файл, подготовленный к загрузке в ЕГИССО"_qs, 3},
        {otherFacts(sfrFile, u"выписка.csv"_qs), &imports::sfrLayout(), sfrHeading, u"выписка из СФР"_qs, 2},
    };
    int rows = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const qsizetype from = session.log().lines().size();
        const session::FileImportOutcome outcome = session.importFile(c.path);
        EXPECT_TRUE(outcome);
        EXPECT_EQ(outcome.records, c.records);
        ASSERT_EQ(outcome.files.size(), 1u);
        EXPECT_EQ(outcome.files[0].path, c.path);
        EXPECT_EQ(outcome.files[0].layout, c.layout);
        QStringList expected = readingFile(c.heading, c.path);
        expected.insert(4, u"Файл "_qs + c.path + u" распознан как "_qs + c.recognised);
        EXPECT_EQ(linesSince(from), expected + closingSteps(rows += c.records));
    }
    EXPECT_EQ(imported.size(), 2);

    const QString other = run.write(u"другой.csv"_qs, "Фамилия;Имя;Сумма\r\nИванов;Иван;100\r\n");
    const QString empty = run.write(u"пустой.csv"_qs, QByteArray());
    const QString missing = run.path(u"нет.csv"_qs);
    const QString refusals[][2] = {
        {other, u"Файл "_qs + other +
                    u" не импортирован: его первая строка не похожа на заголовок ни файла, подготовленного к "
                    u"загрузке в ЕГИССО (RecType;LMSZID;categoryID;…), ни выписки из СФР (Внутренний ГУИД "
                    u"ЛМСЗ;Код ОНМСЗ;…)"_qs},
        {empty, u"Файл "_qs + empty + u" пуст, импорт не выполнен"_qs},
        {missing, u"Файл "_qs + missing + u" не найден, импорт не выполнен"_qs},
        {run.home.path(), run.home.path() + u" не является файлом, импорт не выполнен"_qs},
    };
    run.forgetSignals();
    imported.clear();
    for (const auto& [path, error] : refusals) {
        SCOPED_TRACE(path.toStdString());
        const qsizetype from = session.log().lines().size();
        const session::FileImportOutcome outcome = session.importFile(path);
        EXPECT_EQ(outcome.errors, QStringList{error});
        ASSERT_EQ(outcome.files.size(), 1u);
        EXPECT_EQ(outcome.files[0].layout, nullptr);
        EXPECT_EQ(linesSince(from), opening(u"Импорт данных из файла CSV"_qs, error));
    }
    EXPECT_EQ(session.storage().rowCount(), rows);
    EXPECT_EQ(run.storageChanged.size() + run.selectionChanged.size() + imported.size(), 0);
}

// Several files go one after another, each as its header says; one that fails does not stop
// the others, and the outcome counts the records of them all.
TEST_F(ImportUseCase, ImportFilesTakesThemInTurn) {
    QSignalSpy imported(&session, &session::Session::fileImported);
    const QString egissoCopy = otherEgissoFacts(u"выгрузка.csv"_qs);
    const QString sfrCopy = otherFacts(sfrFile, u"выписка.csv"_qs);
    const qsizetype from = session.log().lines().size();

    const session::FileImportOutcome outcome = session.importFiles({egissoCopy, egissoFile, sfrCopy});

    EXPECT_EQ(outcome.records, 5);
    EXPECT_EQ(outcome.errors.size(), 1); // the file imported before
    ASSERT_EQ(outcome.files.size(), 3u);
    EXPECT_EQ(outcome.files[2].layout, &imports::sfrLayout());
    EXPECT_EQ(linesSince(from).mid(0, 5), opening(u"Импорт нескольких файлов"_qs,
                                                  u"Файлов к импорту: 3, они импортируются по очереди"_qs));
    EXPECT_EQ(session.storage().rowCount(), 10);
    ASSERT_EQ(imported.size(), 2);
    EXPECT_EQ(imported[1][0].toString(), sfrCopy);
}

} // namespace
