// The regional measures export: the checks, the run folder and the names of the workbooks, the
// workbooks read back, and the failures that must neither replace nor half-write a workbook.

#include "export/RegionalExport.h"
#include "cli/CliTestSupport.h"
#include "export/PackageTestSupport.h"
#include "support/SystemReason.h"

#include "xlsx/XlsxReader.h"

#include <QDirIterator>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

namespace {

const QString ruleLine(114, u'-');
const QString caption = u"Выгрузка выборки записей в пакеты ЕЦП в формате региональных мер"_qs;
const QString stamp = u"2026-12-15_13-05-09"_qs; // the pinned "now"
const QString today = u"15.12.2026"_qs;
// Compared letter by letter with the log, so it must stay exactly as the export writes it. It ends
// in a space, and many of the errors that follow begin with one of their own, which gives two
// spaces in a row.
const QString cancelled = u"Выгрузка отменена, обнаружены ошпибки: "_qs;
const QString templateName = u"Шаб_5мер.xlsx"_qs;
// The order of these columns is what the tests index into: index 2 is the SNILS and index 5 the
// sum.
const QStringList titleRow{u"Номер решения 1"_qs,   u"Номер решения 2"_qs, u"СНИЛС"_qs,
                           u"Количество фактов"_qs, u"Дата решения"_qs,    u"Сумма"_qs};

// A template of the fixtures: its file and the names of its two worksheets.
struct Template {
    const char* file;
    QString notesSheet;
    QString formSheet;
};
// The two templates name their worksheets differently, so running both shows that the export does
// not depend on one set of sheet names. A test that reads a workbook back must pass the template
// it was made from.
const Template loTemplate{"lo_template.xlsx", u"Пояснения"_qs, u"Региональные меры"_qs};
const Template openpyxlTemplate{"openpyxl_template.xlsx", u"Лист1"_qs, u"Форма"_qs};

QString fixture(const char* name) {
    return QStringLiteral(TARVOLIN_FIXTURES "/regional/") + QString::fromUtf8(name);
}

// The n-th decision number of a run, from 0: the pinned chance draws 1, 2, 3, ..., and a
// number takes three draws (3, 9 and 4 digits).
QString pinnedDecisionNumber(int n) {
    // Pads with zeros but never cuts. Number 0 is PHC001-0000000020003 and number 1 is
    // PHC004-0000000050006. The first part keeps its three digits as long as 3n + 1 is at most
    // 999, that is up to n = 332.
    const auto digits = [](int value, int width) {
        return QString::number(value).rightJustified(width, u'0');
    };
    return u"PHC"_qs + digits(3 * n + 1, 3) + u'-' + digits(3 * n + 2, 9) + digits(3 * n + 3, 4);
}

// Rows without their trailing empty cells, and without trailing empty rows.
QList<QStringList> withoutTrailingBlanks(QList<QStringList> rows) {
    // Cells go first and rows second, because a row of blank cells counts as empty only after its
    // cells are gone. Blanks before a value stay, such as the empty third row of the form. A
    // recipient without a sum comes out with five cells instead of six.
    for (QStringList& row : rows) {
        while (!row.isEmpty() && row.last().isEmpty())
            row.removeLast();
    }
    while (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();
    return rows;
}

// The expected form: the template's header with the region code, then the recipient rows.
QList<QStringList> expectedForm(const QString& regionCode, const QList<QStringList>& recipients) {
    // Four rows stand before the recipients, the third of them blank, so the first recipient is at
    // index 4 of the list, which is row 5 of the worksheet.
    QList<QStringList> rows{
        {u"Код региона:"_qs, regionCode}, {u"Сведения о назначенных мерах"_qs}, {}, titleRow};
    return rows + recipients;
}

// A regional export of the selection in a program folder of its own, with the template in it.
class RegionalExport : public ::testing::Test {
protected:
    // Each test starts with a template in place; tests about a missing or different one change it
    // afterwards.
    RegionalExport() { useTemplate(loTemplate); }

    void useTemplate(const Template& t) {
        // QFile::copy() does not overwrite an existing file, so the previous template has to be
        // removed first.
        QFile::remove(templatePath());
        EXPECT_TRUE(QFile::copy(fixture(t.file), templatePath()));
    }
    QString templatePath() const { return run.path(templateName); }
    QString exportDir() const { return run.exportDir(); }
    // Ends with a slash, which the callers rely on when they append a name and when writtenFiles()
    // cuts the prefix off. It is right only when the run got the plain stamped name. A run that
    // had to take a name with a suffix must be looked up under that name.
    QString runDir() const { return exportDir() + stamp + u'/'; }

    void exportRegional() {
        // The log and its error count run through the whole test, so both are marked before the
        // run. exportLog() and reportedErrors() then speak of this run alone.
        logStart = run.log.lines().size();
        errorsBefore = run.log.errorCount();
        // The request holds references to nothing newer than this call, so changes a test makes to
        // enriched, request or the template apply from the next run on. When the export throws on
        // a cancel, the rest of this method is skipped and the selection stays as it was, ready
        // for another run.
        const exports::ExportOutcome outcome = exports::exportRegional(
            {run.selection, run.references, enriched, {templatePath(), exportDir()}, &run.progress}, request,
            run.chance, run.log);
        // The selection is emptied as the session does when the export asks for it.
        if (outcome.selectionToEmpty)
            run.selection.clear();
    }
    // The errors the last export reported.
    int reportedErrors() const { return run.log.errorCount() - errorsBefore; }
    // Starts over with an empty selection and export folder.
    void startOver() {
        // The clock is pinned, so a second run would meet the folder of the first and take a
        // different name. Removing the export folder and setting the draws back lets each case
        // expect the same names and decision numbers. The references and the names already known
        // stay.
        QDir(exportDir()).removeRecursively();
        run.selection.clear();
        run.drawCount = 0;
    }

    // Selects a record of an organisation and a measure that the references know.
    void select(int number, const QString& snils, const QString& organisation, const QString& measure,
                const QString& decisionDate = QString(), const QString& amount = QString(),
                const QString& equivalent = QString()) {
        // The names must be in the references, or the export would leave the record out as
        // unknown.
        know(organisation, measure);
        run.selection.appendRow(record({{Col_NomerZapisi, QString::number(number)},
                                        {Col_Poluchatel_SNILS, snils},
                                        {Col_Mera_DataResheniyaONaznachenii, decisionDate},
                                        {Col_Mera_Summa, amount},
                                        {Col_Mera_SummaEcvivalent, equivalent},
                                        {Col_ONMSZ_sprOrg_name, organisation},
                                        {Col_Mera_sprMera_Name, measure}}));
    }
    // Selects a record as it stands, whether the references know its names or not.
    void selectAsItStands(int number, const QString& snils, const QString& family,
                          const QString& organisation, const QString& measure) {
        // Nothing is added to the references here, so a test can select a name that is unknown,
        // empty or linked by hand.
        run.selection.appendRow(record({{Col_NomerZapisi, QString::number(number)},
                                        {Col_Poluchatel_SNILS, snils},
                                        {Col_Poluchatel_Family, family},
                                        {Col_ONMSZ_sprOrg_name, organisation},
                                        {Col_Mera_sprMera_Name, measure}}));
    }
    void know(const QString& organisation, const QString& measure) {
        // Each name is added once only. Two reference rows of one name count as two organisations
        // or measures and would change the folder and file names. The prefixes keep an
        // organisation and a measure of the same name apart.
        if (!knownNames.contains(u"org:"_qs + organisation))
            run.references.organisations.appendRow({organisation, organisation + u"-код"_qs});
        if (!knownNames.contains(u"mera:"_qs + measure))
            run.references.measures.appendRow({measure, measure + u"-ид"_qs});
        knownNames << u"org:"_qs + organisation << u"mera:"_qs + measure;
    }

    // The log of the last export, without its heading.
    QStringList exportLog() const {
        const QStringList lines = run.log.lines().mid(logStart);
        // Checks the heading on each use: an empty line, a rule, the caption and a rule. What is
        // returned begins with the first line after those four.
        EXPECT_EQ(lines.mid(0, 4), (QStringList{QString(), ruleLine, caption, ruleLine}));
        return lines.mid(4);
    }
    static QStringList countLines(int organisations, int measures, int recipients) {
        // The numbers are given as organisations, measures and recipients, in the order of the
        // log.
        return {u"Формирование разных выборок:"_qs,
                u"Количество найденных ОНМСЗ: "_qs + QString::number(organisations),
                u"Количество найденных мер: "_qs + QString::number(measures),
                u"Количество найденных СНИЛС: "_qs + QString::number(recipients)};
    }

    // Every file below the export folder, relative to the run folder, sorted.
    QStringList writtenFiles() const {
        QStringList files;
        // Hidden files are listed too, so a temporary file left beside a workbook would show up in
        // the comparison. The walk comes in no promised order, hence the sort.
        QDirIterator it(exportDir(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next().mid(runDir().size()));
        files.sort();
        return files;
    }
    QList<QStringList> form(const QString& workbook, const Template& t = loTemplate) const {
        // The path is taken below runDir(), and the rows come back trimmed so that they can be
        // compared with expectedForm().
        return withoutTrailingBlanks(xlsx::readSheetRectangle(runDir() + workbook, t.formSheet));
    }

    TestRun run;
    // Belongs to know(). It outlives startOver(), as do the reference rows it stands for.
    QSet<QString> knownNames;
    // Tells the export whether the records were completed from the references, which decides the
    // error shown when nothing can be written.
    bool enriched = true;
    // Region 29 and the total of the amounts are the defaults. A test that changes them keeps the
    // change for its later runs, since startOver() does not touch them.
    exports::RegionalRequest request{u"29"_qs, exports::RegionalSum::Amount};
    qsizetype logStart = 0;
    int errorsBefore = 0;
};

TEST_F(RegionalExport, WritesAWorkbookPerOrganisationAndMeasureWithARowPerRecipient) {
    for (const Template& t : {loTemplate, openpyxlTemplate}) {
        SCOPED_TRACE(t.file);
        useTemplate(t);
        startOver();
        // Records 1, 3 and 5 share one organisation and measure, and 1 and 3 also the recipient.
        // The other two vary what can be odd: a decision date after the pinned today, no date, a
        // text for a date, a sum that is no number, and spaces around and inside a name.
        select(1, u"111-222-333 44"_qs, u"УСЗН г. Архангельск"_qs, u"Пособие на ребёнка"_qs, u"10.03.2024"_qs,
               u"1000,50"_qs);
        select(2, u"555-666-777 88"_qs, u" ОСЗН  Котлас "_qs, u"Пособие на ребёнка"_qs, u"01.01.2027"_qs,
               u"980"_qs);
        select(3, u"111-222-333 44"_qs, u"УСЗН г. Архангельск"_qs, u"Пособие на ребёнка"_qs, u"05.01.2024"_qs,
               u"0.25"_qs);
        select(4, u"555-666-777 88"_qs, u"УСЗН г. Архангельск"_qs, u"Компенсация ЖКУ"_qs, QString(),
               u"нет"_qs);
        select(5, u"999"_qs, u"УСЗН г. Архангельск"_qs, u"Пособие на ребёнка"_qs, u"не дата"_qs, u"1.5"_qs);
        exportRegional();

        // The run folder and the workbooks are named in the order they were written.
        const auto native = [](const QString& path) { return QDir::toNativeSeparators(path); };
        // Organisations follow their first record and measures follow theirs within the
        // organisation, so record 4's workbook comes before record 2's. In names a space becomes
        // an underscore and a full stop goes: "УСЗН г. Архангельск" gives УСЗН_г_Архангельск.
        // Outer spaces are dropped, while two inner spaces give two underscores.
        const QStringList named{
            u"Папка выгрузки: "_qs + native(runDir()),
            u"Файл выгрузки: "_qs +
                native(runDir() + u"УСЗН_г_Архангельск/Пособие_на_ребёнка_fact-3.xlsx"_qs),
            u"Файл выгрузки: "_qs + native(runDir() + u"УСЗН_г_Архангельск/Компенсация_ЖКУ_fact-1.xlsx"_qs),
            u"Файл выгрузки: "_qs + native(runDir() + u"ОСЗН__Котлас/Пособие_на_ребёнка_fact-1.xlsx"_qs)};
        // Record 4 has the text "нет" as its sum. It is named in the log but still written, so the
        // message is about the total alone.
        const QString noNumber =
            u"Сумма не является числом, в итог группы не вошла: 1 (номера записей: 4)"_qs;
        // The three recipients are counted over the whole selection, though 555-666-777 88 appears
        // in two workbooks.
        EXPECT_EQ(exportLog(), countLines(2, 2, 3) + QStringList{noNumber} + named);
        EXPECT_EQ(reportedErrors(), 0);
        EXPECT_EQ(run.selection.rowCount(), 5);
        // Sorted by path, unlike the order in the log. The number after "fact-" counts records,
        // not recipients: records 1, 3 and 5 make 3, in two rows.
        ASSERT_EQ(writtenFiles(), (QStringList{u"ОСЗН__Котлас/Пособие_на_ребёнка_fact-1.xlsx"_qs,
                                               u"УСЗН_г_Архангельск/Компенсация_ЖКУ_fact-1.xlsx"_qs,
                                               u"УСЗН_г_Архангельск/Пособие_на_ребёнка_fact-3.xlsx"_qs}));
        // Workbooks in order of first appearance: organisation, then measure; recipients likewise.
        EXPECT_EQ(form(u"УСЗН_г_Архангельск/Пособие_на_ребёнка_fact-3.xlsx"_qs, t),
                  expectedForm(u"29"_qs, {{pinnedDecisionNumber(0), pinnedDecisionNumber(1),
                                           u"111-222-333 44"_qs, u"2"_qs, u"05.01.2024"_qs, u"1000,75"_qs},
                                          {pinnedDecisionNumber(2), pinnedDecisionNumber(3), u"999"_qs,
                                           u"1"_qs, today, u"1,5"_qs}}));
        // The row ends after the date, because a group without any usable sum leaves the cell
        // blank instead of writing 0. A missing date becomes today.
        EXPECT_EQ(form(u"УСЗН_г_Архангельск/Компенсация_ЖКУ_fact-1.xlsx"_qs, t),
                  expectedForm(u"29"_qs, {{pinnedDecisionNumber(4), pinnedDecisionNumber(5),
                                           u"555-666-777 88"_qs, u"1"_qs, today}}));
        // 01.01.2027 lies after the pinned today, so today is written in its place.
        EXPECT_EQ(form(u"ОСЗН__Котлас/Пособие_на_ребёнка_fact-1.xlsx"_qs, t),
                  expectedForm(u"29"_qs, {{pinnedDecisionNumber(6), pinnedDecisionNumber(7),
                                           u"555-666-777 88"_qs, u"1"_qs, today, u"980"_qs}}));
        // The first worksheet is the template's.
        EXPECT_EQ(xlsx::readSheetRectangle(runDir() + u"ОСЗН__Котлас/Пособие_на_ребёнка_fact-1.xlsx"_qs,
                                           t.notesSheet),
                  xlsx::readSheetRectangle(templatePath(), t.notesSheet));
    }
}

TEST_F(RegionalExport, TheSumIsTheTotalTheOperatorChose) {
    struct Case {
        exports::RegionalSum sum;
        QString withNumbers;
        QString withoutNumbers;
        bool warned; // about records 3 and 4, whose sums are no numbers
    };
    // The first recipient has records 1 to 3. Amounts: 0.1 + 0.2 = 0.3, with 1e30 left out.
    // Equivalents: 2 + 3.5 + 4 = 9.5. Products: 0.1 * 2 + 0.2 * 3.5 = 0.9, with record 3 left out
    // again. The second recipient has "1 000" and no equivalent, which gives a blank sum in all
    // four cases.
    const Case cases[] = {{exports::RegionalSum::Amount, u"0,3"_qs, QString(), true},
                          {exports::RegionalSum::Equivalent, u"9,5"_qs, QString(), false},
                          {exports::RegionalSum::Product, u"0,9"_qs, QString(), true},
                          {exports::RegionalSum::Nothing, QString(), QString(), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.sum));
        startOver();
        // Set after startOver(), which leaves the request alone.
        request.sum = c.sum;
        // 0.1 + 0.2 is 0.30 exactly; a text that is no number, or a number beyond what a sum
        // holds, adds nothing and is named.
        select(1, u"1"_qs, u"Орг"_qs, u"Мера"_qs, QString(), u"0,1"_qs, u"2"_qs);
        select(2, u"1"_qs, u"Орг"_qs, u"Мера"_qs, QString(), u"0.2"_qs, u"3,5"_qs);
        select(3, u"1"_qs, u"Орг"_qs, u"Мера"_qs, QString(), u"1e30"_qs, u"4"_qs);
        select(4, u"2"_qs, u"Орг"_qs, u"Мера"_qs, QString(), u"1 000"_qs, QString());
        exportRegional();

        const QList<QStringList> rows = form(u"Орг/Мера_fact-4.xlsx"_qs);
        // Four rows of the form and two recipients. Asserted before the rows are indexed, since a
        // shorter list would make the accesses below invalid.
        ASSERT_EQ(rows.size(), 6);
        // value() gives an empty string when the trimmed row has no sixth cell, which is how a
        // blank sum is compared.
        EXPECT_EQ(rows[4].value(5), c.withNumbers);
        EXPECT_EQ(rows[5].value(5), c.withoutNumbers);
        // An empty equivalent is not reported as a wrong number: record 4 has none, and the
        // Equivalent case expects no warning.
        EXPECT_EQ(exportLog().contains(
                      u"Сумма не является числом, в итог группы не вошла: 2 (номера записей: 3, 4)"_qs),
                  c.warned);
    }
}

TEST_F(RegionalExport, FailedChecksWriteNothingAndOnlyTheLastOneIsReported) {
    struct Case {
        bool withTemplate;
        QString region;
        QString error;
    };
    // The last case fails both checks at once and expects the region's error alone, so the
    // region's message takes the place of the template's. "2a9" shows that a code with a letter in
    // it counts as none.
    const Case cases[] = {
        {false, u"29"_qs, u" Не найден шаблон оформления региональных мер."_qs},
        {true, u"2a9"_qs, u" Не указан код региона"_qs},
        {true, QString(), u" Не указан код региона"_qs},
        {false, u"2a9"_qs, u" Не указан код региона"_qs},
    };
    select(1, u"1"_qs, u"Орг"_qs, u"Мера"_qs);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error.toStdString() + " / " + c.region.toStdString());
        if (c.withTemplate)
            useTemplate(loTemplate);
        else
            QFile::remove(templatePath());
        request.regionCode = c.region;
        exportRegional();

        // No count lines come before the error, so these checks are made before the selection is
        // examined.
        EXPECT_EQ(exportLog(), QStringList{cancelled + c.error});
        EXPECT_EQ(reportedErrors(), 1);
        // The export folder must not be created until the checks have passed.
        EXPECT_FALSE(QFileInfo::exists(exportDir()));
        EXPECT_EQ(run.selection.rowCount(), 1);
    }
}

TEST_F(RegionalExport, RepeatedRecordNumbersEmptyTheSelectionAndWriteNothing) {
    // Records 1 and 3 of the selection share the number 7. It is the record number that makes a
    // duplicate, so the third select() call repeats it on purpose.
    select(7, u"1"_qs, u"Орг"_qs, u"Мера"_qs);
    select(8, u"2"_qs, u"Орг"_qs, u"Мера"_qs);
    select(7, u"1"_qs, u"Орг"_qs, u"Мера"_qs);
    exportRegional();

    const QStringList cleared{u"Выборка записей очищена"_qs,
                              cancelled + u"Обнаружены дублирующиеся записи"_qs};
    // The counts are logged before duplicates are refused, and the notice that the selection was
    // cleared comes before the error.
    EXPECT_EQ(exportLog(), countLines(1, 1, 2) + cleared);
    EXPECT_EQ(reportedErrors(), 1);
    // The export only asks for the selection to be emptied; the fixture's exportRegional() does
    // it, as the session would.
    EXPECT_EQ(run.selection.rowCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(exportDir()));
}

TEST_F(RegionalExport, AnEmptySelectionIsAnErrorAndMakesNoFolder) {
    exportRegional();

    // The counts are still logged, all zero, before the error that tells the operator what to do.
    EXPECT_EQ(exportLog(),
              countLines(0, 0, 0) + QStringList{cancelled + u" Выборка записей пуста, выгружать нечего: "
                                                            u"добавьте записи кнопкой «Добавить записи в "
                                                            u"выборку» (шаг select)"_qs});
    EXPECT_EQ(reportedErrors(), 1);
    EXPECT_FALSE(QFileInfo::exists(exportDir()));
}

TEST_F(RegionalExport, NamesThatCleanAlikeShareAFolderButNeverAFile) {
    // The SNILS texts serve as labels to recognise the records by. Each begins with a different
    // digit, because a recipient is told apart by the digits and a SNILS without any would be left
    // out.
    select(2, u"2 мера с точкой"_qs, u"Орг"_qs, u"Мера."_qs);
    select(3, u"3 мера"_qs, u"Орг"_qs, u"Мера"_qs);
    select(4, u"4 орг с точкой"_qs, u"Орг."_qs, u"Мера"_qs);
    exportRegional();

    EXPECT_EQ(reportedErrors(), 0);
    // "Мера." and "Мера" clean to the same name, as do "Орг." and "Орг". Workbooks that would
    // collide get _2 and _3 in the order in which they are written.
    ASSERT_EQ(writtenFiles(), (QStringList{u"Орг/Мера_fact-1.xlsx"_qs, u"Орг/Мера_fact-1_2.xlsx"_qs,
                                           u"Орг/Мера_fact-1_3.xlsx"_qs}));
    const std::pair<QString, QString> recipients[] = {{u"Орг/Мера_fact-1.xlsx"_qs, u"2 мера с точкой"_qs},
                                                      {u"Орг/Мера_fact-1_2.xlsx"_qs, u"3 мера"_qs},
                                                      {u"Орг/Мера_fact-1_3.xlsx"_qs, u"4 орг с точкой"_qs}};
    for (const auto& [workbook, snils] : recipients)
        EXPECT_EQ(form(workbook).value(4).value(2), snils) << workbook.toStdString();
}

// Two reference rows of one name are two organisations (or measures): they never write into one
// folder (or workbook), and their names are followed by their codes to tell them apart.
TEST_F(RegionalExport, ReferenceRowsOfOneNameHaveWorkbooksOfTheirOwn) {
    run.references.organisations.appendRow({u"КЦСО"_qs, u"6001"_qs, u"2960001"_qs});
    run.references.organisations.appendRow({u"КЦСО"_qs, u"6002"_qs, u"2960002"_qs});
    run.references.measures.appendRow({u"ЕДВ"_qs, u"101"_qs});
    run.references.measures.appendRow({u"ЕДВ"_qs, u"102"_qs});
    // Record 1 goes to row 1 of the organisations and row 0 of the measures, and so on. The second
    // organisation therefore appears first, so the test does not depend on the order of the
    // reference rows.
    const std::pair<int, int> rowsOf[] = {{1, 0}, {0, 0}, {1, 0}, {0, 1}}; // organisation, measure
    for (int i = 0; i < 4; ++i) {
        // The name cells are left empty, and the links below tie the record to one exact row. A
        // name alone could not say which of the two rows called КЦСО is meant.
        selectAsItStands(i + 1, u"112-233-445 95"_qs, u"Иванов"_qs, QString(), QString());
        run.selection.setCell(i, Col_Mera_Summa, QString::number(i + 1));
        run.selection.row(i).linkOrganisation(run.references.organisations.row(rowsOf[i].first));
        run.selection.row(i).linkMeasure(run.references.measures.row(rowsOf[i].second));
    }
    exportRegional();

    // Two organisations and two measures are counted despite the equal names, and one recipient,
    // whose SNILS is the same in all four records.
    EXPECT_EQ(exportLog().mid(0, 4), countLines(2, 2, 1));
    EXPECT_EQ(reportedErrors(), 0);
    ASSERT_EQ(writtenFiles(),
              (QStringList{u"КЦСО_6001/ЕДВ_101_fact-1.xlsx"_qs, u"КЦСО_6001/ЕДВ_102_fact-1.xlsx"_qs,
                           u"КЦСО_6002/ЕДВ_101_fact-2.xlsx"_qs}));
    // The sums equal the record numbers, so they show who went where: record 2 gives 2, record 4
    // gives 4, and records 1 and 3 give 1 + 3 = 4.
    const std::pair<QString, QString> sums[] = {{u"КЦСО_6001/ЕДВ_101_fact-1.xlsx"_qs, u"2"_qs},
                                                {u"КЦСО_6001/ЕДВ_102_fact-1.xlsx"_qs, u"4"_qs},
                                                {u"КЦСО_6002/ЕДВ_101_fact-2.xlsx"_qs, u"4"_qs}};
    for (const auto& [workbook, sum] : sums)
        EXPECT_EQ(form(workbook).value(4).value(5), sum) << workbook.toStdString();
}

TEST_F(RegionalExport, ARecipientIsOneRowHoweverTheSnilsIsWritten) {
    // Records 1, 3 and 4 write one SNILS in three ways and have to merge, since the digits are the
    // same. Record 2 stands between them to show that the row keeps its place from its first
    // record.
    select(1, u"112-233-445 95"_qs, u"Орг"_qs, u"Мера"_qs, u"10.03.2024"_qs, u"100"_qs);
    select(2, u"555-666-777 88"_qs, u"Орг"_qs, u"Мера"_qs, QString(), u"1"_qs);
    select(3, u"11223344595"_qs, u"Орг"_qs, u"Мера"_qs, u"01.03.2024"_qs, u"200,5"_qs);
    select(4, u"112 233 445 95"_qs, u"Орг"_qs, u"Мера"_qs, QString(), u"300"_qs);
    exportRegional();

    EXPECT_EQ(exportLog().mid(0, 4), countLines(1, 1, 2));
    EXPECT_EQ(reportedErrors(), 0);
    // The SNILS is shown as the first record wrote it. The date is the earliest given, 01.03.2024,
    // and a record without a date does not pull it to today. The sum is 100 + 200.5 + 300 = 600.5.
    EXPECT_EQ(form(u"Орг/Мера_fact-4.xlsx"_qs),
              expectedForm(u"29"_qs, {{pinnedDecisionNumber(0), pinnedDecisionNumber(1), u"112-233-445 95"_qs,
                                       u"3"_qs, u"01.03.2024"_qs, u"600,5"_qs},
                                      {pinnedDecisionNumber(2), pinnedDecisionNumber(3), u"555-666-777 88"_qs,
                                       u"1"_qs, today, u"1"_qs}}));
}

TEST_F(RegionalExport, RecordsThatCannotBeWrittenAreNamedAndLeftOut) {
    // Only these two names are known, so records 2, 3 and 4 each lack a match in the references.
    know(u"Орг"_qs, u"Мера"_qs);
    selectAsItStands(1, u"111-222-333 44"_qs, u"Иванова"_qs, u"Орг"_qs, u"Мера"_qs);
    selectAsItStands(2, u"999-999-999 99"_qs, u"Петров"_qs, u"Неизвестная"_qs, u"Мера"_qs);
    selectAsItStands(3, u"999-999-999 99"_qs, u"Петров"_qs, u"Орг"_qs, u"Неизвестная"_qs);
    selectAsItStands(4, u"999-999-999 99"_qs, u"Петров"_qs, QString(), QString()); // never completed
    selectAsItStands(5, QString(), u"Сидоров"_qs, u"Орг"_qs, u"Мера"_qs);
    selectAsItStands(6, u"АБВ-ГДЕ-ЖЗИ КЛ"_qs, u"Сидоров"_qs, u"Орг"_qs, u"Мера"_qs);
    // Equal digits with different family names mean that the SNILS cannot be trusted for either
    // person, so both records are left out, not just the later one.
    selectAsItStands(7, u"222-333-444 55"_qs, u"Смирнов"_qs, u"Орг"_qs, u"Мера"_qs); // one SNILS, two people
    selectAsItStands(8, u"22233344455"_qs, u"Смирнова"_qs, u"Орг"_qs, u"Мера"_qs);
    // Spaces around the family name and the case of its letters do not make another person, and
    // the SNILS matches record 1 by its digits.
    selectAsItStands(9, u"111 222 333 44"_qs, u" иванова "_qs, u"Орг"_qs,
                     u"Мера"_qs); // the person of record 1
    exportRegional();

    // The messages come in a fixed order, by reason and then by record number, and before the
    // names of the folder and the workbook.
    const QStringList leftOut{
        u"Не найдены в справочниках организация или мера, записи не выгружены: 3 (номера записей: 2, 3, 4)"_qs,
        u"Не указан СНИЛС получателя, записи не выгружены: 1 (номера записей: 5)"_qs,
        u"СНИЛС получателя не содержит цифр, записи не выгружены: 1 (номера записей: 6)"_qs,
        u"Один СНИЛС у разных людей, записи не выгружены: 2 (номера записей: 7, 8)"_qs,
        u"Папка выгрузки: "_qs + QDir::toNativeSeparators(runDir()),
        u"Файл выгрузки: "_qs + QDir::toNativeSeparators(runDir() + u"Орг/Мера_fact-2.xlsx"_qs)};
    // The counts are taken before records are left out: Орг, Неизвестная and the empty name make
    // three organisations, and likewise three measures.
    EXPECT_EQ(exportLog(), countLines(3, 3, 4) + leftOut);
    // Records left out are reported in the log but are not errors as long as something could be
    // written.
    EXPECT_EQ(reportedErrors(), 0);
    EXPECT_EQ(writtenFiles(), QStringList{u"Орг/Мера_fact-2.xlsx"_qs});
    // Records 1 and 9 are what remains, hence a count of 2 in one row. Neither has a date or a
    // sum, so today is written and the sum is blank.
    EXPECT_EQ(form(u"Орг/Мера_fact-2.xlsx"_qs),
              expectedForm(u"29"_qs, {{pinnedDecisionNumber(0), pinnedDecisionNumber(1), u"111-222-333 44"_qs,
                                       u"2"_qs, today}}));
}

TEST_F(RegionalExport, WhenNoRecordCanBeWrittenTheLogSaysWhy) {
    struct Case {
        bool enriched;
        QString error;
    };
    // With enriched off, the advice to run that step replaces the list of reasons, because the
    // missing references explain the failure. With it on, each reason is given with its number of
    // records.
    const Case cases[] = {
        {false, u" Записи не дополнены данными из справочников, выгружать нечего: сначала нажмите «Добавить "
                u"данные из справочников» (шаг enrich), затем снова добавьте записи в выборку"_qs},
        {true,
         u" Ни одна запись выборки не может быть выгружена, выгружать нечего: не найдены в справочниках "
         u"организация или мера: 1, СНИЛС получателя не содержит цифр: 1"_qs},
    };
    know(u"Орг"_qs, u"Мера"_qs);
    // Each of the two records fails for a different reason: the first has a digit in its SNILS but
    // an unknown organisation, the second known names but no digit.
    selectAsItStands(1, u"1"_qs, QString(), u"Неизвестная"_qs, u"Мера"_qs);
    selectAsItStands(2, u"нет"_qs, QString(), u"Орг"_qs, u"Мера"_qs);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.enriched);
        enriched = c.enriched;
        exportRegional();

        EXPECT_EQ(exportLog().last(), cancelled + c.error);
        EXPECT_EQ(reportedErrors(), 1);
        // The reasons are found before any folder is made, so a run that writes nothing leaves
        // nothing behind.
        EXPECT_FALSE(QFileInfo::exists(exportDir()));
    }
}

// A workbook of many recipients moves the progress on row by row, and a cancel is answered
// within it, leaving neither the workbooks written before it nor a folder of the run; an earlier
// run in the export folder stays.
TEST_F(RegionalExport, ProgressAndCancelWorkWithinAWorkbook) {
    constexpr int records = 3000;
    // Its number is records + 1, because a repeated number would empty the selection. As the first
    // record of the selection it also gets the first workbook.
    select(records + 1, u"0"_qs, u"Другая"_qs, u"Мера"_qs); // a workbook written before the cancel
    for (int i = 1; i <= records; ++i)
        select(i, QString::number(i), u"Орг"_qs, u"Мера"_qs);
    // The check below needs more than 1500 positions strictly between 0 and 3000, so the reports
    // may not be spaced out in time.
    run.progress.setStepInterval(0);
    QList<int> positions;
    QObject::connect(&run.progress, &base::Progress::stepped,
                     [&positions](int position) { positions.append(position); });
    // This run completes. Its folder then serves as the earlier run that the cancelled one has to
    // leave alone.
    exportRegional();
    EXPECT_EQ(reportedErrors(), 0);
    EXPECT_GT(std::count_if(positions.begin(), positions.end(), [](int p) { return p > 0 && p < records; }),
              records / 2);

    positions.clear();
    // Connected after the slot that collects positions, so the position that triggers the cancel
    // is already in the list when the request is made.
    QObject::connect(&run.progress, &base::Progress::stepped, [this](int position) {
        if (position >= records / 2)
            run.progress.requestCancel();
    });
    // The earlier run holds the stamped name, so this one works under another. The exception skips
    // the rest of the fixture's method, which leaves the selection full for the third run.
    EXPECT_THROW(exportRegional(), base::OperationCancelled);
    ASSERT_FALSE(positions.isEmpty());
    // The cancel is requested from position 1500 on and must be answered before 1510, that is
    // within a few rows and not at the end of the workbook.
    EXPECT_LT(positions.last(), records / 2 + 10);
    // Hidden entries are included, so neither a partial folder nor a temporary file of the
    // cancelled run can go unnoticed.
    EXPECT_EQ(QDir(exportDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{stamp});
    EXPECT_EQ(writtenFiles(), (QStringList{u"Другая/Мера_fact-1.xlsx"_qs, u"Орг/Мера_fact-3000.xlsx"_qs}));

    // A cancelled run leaves no export folder it made.
    QDir(exportDir()).removeRecursively();
    // The slot that cancels is still connected, so this run ends the same way. This time no
    // earlier run keeps the export folder alive.
    EXPECT_THROW(exportRegional(), base::OperationCancelled);
    EXPECT_FALSE(QFileInfo::exists(exportDir()));
    run.progress.clearCancelRequest();
}

// The first folder or workbook that cannot be made ends the run, named as it would have stood in
// the run folder, and nothing of the run stays: not the workbooks written before it, nor the run
// folder, nor an export folder the run made.
TEST_F(RegionalExport, AFolderOrWorkbookThatCannotBeMadeEndsTheRunAndLeavesNothing) {
    const QString longName(300, u'Ж');    // longer than a folder name may be, in bytes and in UTF-16 units
    const QString longMeasure(260, u'Ж'); // longer than a file name may be, in bytes and in UTF-16 units
    // The errors name paths in the platform's own notation, so the expected ones are converted as
    // well.
    const auto inRun = [this](const QString& name) { return QDir::toNativeSeparators(runDir() + name); };
    const struct {
        QString organisation;
        QString measure;
        QString error;
        bool exportFolderExisted;
    } cases[] = {
        {longName, u"М"_qs,
         u" Невозможно создать папку для выгрузки «"_qs + inRun(longName + u'/') + u"»: "_qs +
             systemReason(u"File name too long"_qs),
         false},
        {u"А"_qs, longMeasure,
         u" Не удалось записать книгу «"_qs + inRun(u"А/"_qs + longMeasure + u"_fact-1.xlsx"_qs) + u"»: "_qs +
             systemReason(u"File name too long"_qs),
         true},
    };
    for (const auto& c : cases) {
        // Cut to 60 characters because the messages contain names of several hundred letters.
        SCOPED_TRACE(c.error.left(60).toStdString());
        startOver();
        if (c.exportFolderExisted) {
            ASSERT_TRUE(QDir().mkpath(exportDir()));
            QFile earlier(exportDir() + u"пакет.csv"_qs);
            // The file is closed at the end of this block, so it is not held open while the export
            // runs and cleans up.
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        }
        // Record 1 is written before the failure, so there is a finished workbook to remove.
        // Record 3 comes after it and must not be reached.
        select(1, u"1"_qs, u"А"_qs, u"М"_qs);
        select(2, u"2"_qs, c.organisation, c.measure);
        select(3, u"3"_qs, u"Б"_qs, u"М"_qs);
        exportRegional();

        // The end of the message is the system's own reason, whose wording differs between
        // platforms, so it is compared through the macro and not as plain text.
        EXPECT_WITH_SYSTEM_REASONS(exportLog().last(), cancelled + c.error);
        // No folder or workbook is named in the log, not even the one finished before the failure,
        // since nothing of it remains.
        EXPECT_EQ(exportLog().filter(u"выгрузки: "_qs), QStringList());
        EXPECT_EQ(reportedErrors(), 1);
        EXPECT_EQ(QDir(exportDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  c.exportFolderExisted ? QStringList{u"пакет.csv"_qs} : QStringList());
        // The folder goes only if the run made it: it stays in the second case, where it stood
        // before.
        EXPECT_EQ(QFileInfo::exists(exportDir()), c.exportFolderExisted);
    }
}

// The run folder's name is the start's time and can be guessed. Whatever stands there, a link
// above all, is neither followed nor replaced: the run takes the next free name in the export
// folder, and the link's target stays as it was.
TEST_F(RegionalExport, TheRunTakesTheNextFreeNameAndNeverFollowsWhatStandsAtItsName) {
    const QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(u"цель"_qs);
    // The target exists and is empty. If the export followed the link, its workbooks would turn up
    // here.
    ASSERT_TRUE(QDir().mkpath(target));
    // What stands at a name: a link's target, a folder's entries or a file's bytes.
    const auto describe = [](const QString& path) {
        const QFileInfo entry(path);
        // Links are tested first, because isDir() follows a link and would describe the target's
        // folder instead of the link itself.
        if (entry.isSymLink())
            return u"ссылка на "_qs + entry.symLinkTarget();
        if (entry.isDir())
            return u"папка: "_qs +
                   QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(u',');
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? u"файл: "_qs + QString::fromUtf8(file.readAll()) : QString();
    };
    const auto link = [&target](const QString& at) { return QFile::link(target, at); };
    const auto folder = [](const QString& at) { return QDir().mkpath(at); };
    const auto file = [](const QString& at) {
        QFile planted(at);
        // The five Cyrillic letters take two bytes each in UTF-8, hence 10 bytes written.
        return planted.open(QIODevice::WriteOnly) && planted.write("чужое") == 10;
    };
    const auto dangling = [&elsewhere](const QString& at) {
        // Neither the target nor the folder above it exists, so a plain check whether the path
        // exists would report the name as free although the link occupies it.
        return QFile::link(elsewhere.filePath(u"нет/Орг"_qs), at);
    };
    const struct {
        const char* what;
        QList<std::function<bool(const QString&)>> planted; // at the stamped name, at "_2", ...
    } cases[] = {
        {"a link to a folder elsewhere", {link}},
        {"a link to nowhere", {dangling}},
        {"an empty folder", {folder}},
        {"a file, then a link", {file, link}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        startOver();
        select(1, u"1"_qs, u"Орг"_qs, u"Мера"_qs);
        ASSERT_TRUE(QDir().mkpath(exportDir()));
        QStringList plantedNames;
        QMap<QString, QString> before;
        for (const auto& plant : c.planted) {
            // The first planted entry takes the stamped name and the second the name with _2, the
            // same sequence in which the export looks for a free one.
            const QString name =
                plantedNames.isEmpty() ? stamp : stamp + u'_' + QString::number(plantedNames.size() + 1);
            ASSERT_TRUE(plant(exportDir() + name));
            plantedNames.append(name);
            // Recorded before the run, so that what stands at each name can be compared with
            // itself afterwards.
            before.insert(name, describe(exportDir() + name));
        }
        exportRegional();

        // With one name taken the run gets _2, and with two taken _3. For this reason runDir() and
        // the helpers built on it are not used in this test.
        const QString runName = stamp + u'_' + QString::number(c.planted.size() + 1);
        EXPECT_EQ(
            exportLog().filter(u"выгрузки: "_qs),
            (QStringList{u"Папка выгрузки: "_qs + QDir::toNativeSeparators(exportDir() + runName + u'/'),
                         u"Файл выгрузки: "_qs +
                             QDir::toNativeSeparators(exportDir() + runName + u"/Орг/Мера_fact-1.xlsx"_qs)}));
        EXPECT_EQ(reportedErrors(), 0);
        EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList());
        // The System filter is needed because Qt otherwise leaves links to nowhere out of the
        // listing. The planted names sort before the run's own, so the order of the expected list
        // holds.
        EXPECT_EQ(QDir(exportDir())
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  plantedNames + QStringList{runName});
        // Shows that the workbook lies in the run's own folder as an ordinary file.
        EXPECT_TRUE(QFileInfo(exportDir() + runName + u"/Орг/Мера_fact-1.xlsx"_qs).isFile());
        for (const QString& name : plantedNames)
            EXPECT_EQ(describe(exportDir() + name), before.value(name)) << name.toStdString();
    }
}

TEST_F(RegionalExport, SumsAndProductsAreTotalledExactlyAndRoundedOnce) {
    struct Case {
        exports::RegionalSum sum;
        QList<std::pair<QString, QString>> records; // sum, equivalent
        QString total;
    };
    // Rounding too early would show in these totals. 2.675 * 100 is 267.5, but 2.68 * 100 would be
    // 268. Two times 0.005 is 0.01, where rounding each first gives 0.02. -1.005 and -0.005 make
    // -1.01 and not -1.02. In the second case 0.999 + 0.0005 = 0.9995 rounds to 1, which is
    // written without decimals.
    const Case cases[] = {
        {exports::RegionalSum::Product, {{u"2.675"_qs, u"100,00"_qs}}, u"267,5"_qs},
        {exports::RegionalSum::Product, {{u"0,333"_qs, u"3"_qs}, {u"0,001"_qs, u"0,5"_qs}}, u"1"_qs},
        {exports::RegionalSum::Amount, {{u"0,005"_qs, QString()}, {u"0,005"_qs, QString()}}, u"0,01"_qs},
        {exports::RegionalSum::Equivalent,
         {{QString(), u"-1,005"_qs}, {QString(), u"-0,005"_qs}},
         u"-1,01"_qs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total.toStdString());
        startOver();
        request.sum = c.sum;
        int number = 0;
        for (const auto& [amount, equivalent] : c.records)
            select(++number, u"1"_qs, u"Орг"_qs, u"Мера"_qs, QString(), amount, equivalent);
        exportRegional();

        EXPECT_EQ(form(u"Орг/Мера_fact-"_qs + QString::number(number) + u".xlsx"_qs).value(4).value(5),
                  c.total);
    }
}

// --- Through tarvolin-cli, read back by openpyxl ---

const QByteArray egissoFile =
    "RecType;ID;LMSZID;categoryID;comment;ONMSZCode;SNILS_recip;FamilyName_recip;Name_recip;Patronymic_recip;"
    "Gender_recip;BirthDate_recip;SNILS_reason;FamilyName_reason;Name_reason;Patronymic_reason;Gender_reason;"
    "BirthDate_reason;decision_date;dateStart;dateFinish;FormCode;amount;measuryCode;equivalentAmount\r\n"
    "Fact;f1;1a7e2c10-0b1d-4c55-9a37-2f0e6c3d9a01;c1;;4523;123-456-789 01;Иванова;Мария;Петровна;Female;"
    "12.03.1984;;;;;;;15.02.2024;01.02.2024;31.12.2024;01;1234,50;01;1234,50\r\n"
    "Fact;f2;1a7e2c10-0b1d-4c55-9a37-2f0e6c3d9a01;c1;;4523;123-456-789 01;Иванова;Мария;Петровна;Female;"
    "12.03.1984;;;;;;;15.01.2024;01.01.2024;31.12.2024;01;100;01;100\r\n"
    "Fact;f3;5b2d9f40-77aa-4e0c-8d21-6c4b1e0f7a02;c2;;4524;555-666-777 88;Петров;Пётр;Петрович;Male;"
    "01.02.1960;;;;;;;20.05.2024;01.06.2024;31.12.2024;01;980.00;02;980\r\n";

// Every worksheet of a workbook as openpyxl reads it (cells as text, empty as ""), the fill
// colour of B1 on the second worksheet and the kinds of value of its row 5.
QJsonObject readWithOpenpyxl(const QString& path) {
    // Worksheets are indexed from 0 but rows from 1, so worksheets[1][5] is the fifth row of the
    // second sheet, the first recipient. The type names are needed because str() hides whether a
    // cell holds a number, a date or a text.
    const QString script = QStringLiteral(
        "import json, sys, openpyxl\n"
        "book = openpyxl.load_workbook(sys.argv[1])\n"
        "sheets = [[['' if v is None else str(v) for v in row] for row in ws.iter_rows(values_only=True)]\n"
        "          for ws in book.worksheets]\n"
        "json.dump({'names': book.sheetnames, 'sheets': sheets,\n"
        "           'fill': book.worksheets[1]['B1'].fill.fgColor.rgb,\n"
        "           'kinds': [type(c.value).__name__ for c in book.worksheets[1][5]]}, sys.stdout)\n");
    return runPythonForJson(script, path).object();
}

// A worksheet as openpyxl gave it, without trailing blanks.
QList<QStringList> sheetRows(const QJsonValue& sheet) {
    return withoutTrailingBlanks(jsonRows(sheet));
}

TEST(RegionalExportCli, FillsTheSampleTemplateReadableByOpenpyxl) {
    // Ends the test early where openpyxl is not available, since nothing below could be read back.
    SKIP_WITHOUT_OPENPYXL();
    CliHome home;
    home.copySampleReferences();
    home.copyExample(templateName);
    const QString input = home.write(u"egisso.csv"_qs, egissoFile);

    // The steps run in one call because each needs the result of the one before: the import, the
    // completion from the references, the selection and the export. Choice 3 for the sum is the
    // product of amount and equivalent.
    const CliResult cli = home.run({u"import-egisso"_qs, input, u"enrich"_qs, u"select"_qs,
                                    u"export-regional"_qs, u"--region"_qs, u"29"_qs, u"--sum"_qs, u"3"_qs});
    EXPECT_EQ(cli.exitCode, 0) << cli.errors.toStdString();

    const QString exportDir = home.path() + u"/Выгрузки данных/"_qs;
    const QStringList runs = QDir(exportDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Exactly one run folder is expected. The command line uses the real clock, so its name is
    // matched by pattern and taken from the listing.
    ASSERT_EQ(runs.size(), 1);
    EXPECT_TRUE(
        QRegularExpression(u"^\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d$"_qs).match(runs[0]).hasMatch());
    const QString runDir = exportDir + runs[0] + u'/';
    // The first two facts share organisation, measure and SNILS, which gives fact-2 with one row;
    // the third has a workbook of its own.
    const QString first = runDir + u"ГБУ_АО_Архангельский_КЦСО/ЕДВ_ветеранам_труда_fact-2.xlsx"_qs;
    const QString second = runDir + u"ГБУ_АО_Северодвинский_КЦСО/Компенсация_ЖКУ_fact-1.xlsx"_qs;
    // Asserted, because reading a missing workbook would only produce confusing failures further
    // down.
    ASSERT_TRUE(QFileInfo::exists(first));
    ASSERT_TRUE(QFileInfo::exists(second));

    const QJsonObject sample = readWithOpenpyxl(QStringLiteral(TARVOLIN_EXAMPLES "/") + templateName);
    const QJsonObject written = readWithOpenpyxl(first);
    // Sheet names, the whole first sheet and the fill of B1 have to match the template: filling in
    // the region code must not lose the cell's format.
    EXPECT_EQ(written[u"names"_qs], sample[u"names"_qs]);
    EXPECT_EQ(written[u"sheets"_qs].toArray()[0], sample[u"sheets"_qs].toArray()[0]);
    EXPECT_EQ(written[u"fill"_qs], sample[u"fill"_qs]);
    const QList<QStringList> rows = sheetRows(written[u"sheets"_qs].toArray()[1]);
    // Four rows of the form and one recipient, checked before the rows are indexed.
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0], (QStringList{u"Код региона:"_qs, u"29"_qs}));
    EXPECT_EQ(rows[3], titleRow);
    // 1234.50 * 1234.50 + 100 * 100; the count, the date and the sum are cells a spreadsheet
    // counts with, not texts.
    EXPECT_EQ(rows[4].mid(2),
              (QStringList{u"123-456-789 01"_qs, u"2"_qs, u"2024-01-15 00:00:00"_qs, u"1533990.25"_qs}));
    EXPECT_EQ(written[u"kinds"_qs].toVariant().toStringList(),
              (QStringList{u"str"_qs, u"str"_qs, u"str"_qs, u"int"_qs, u"datetime"_qs, u"float"_qs}));
    // Three digits, a hyphen, then the parts of 9 and 4 digits as one run of 13.
    const QRegularExpression decisionNumber(u"^PHC\\d{3}-\\d{13}$"_qs);
    EXPECT_TRUE(decisionNumber.match(rows[4][0]).hasMatch() && decisionNumber.match(rows[4][1]).hasMatch())
        << rows[4][0].toStdString();
    // One fact, so its own date stands, and 980 * 980 = 960400. The ending .0 shows that the cell
    // holds a number.
    EXPECT_EQ(sheetRows(readWithOpenpyxl(second)[u"sheets"_qs].toArray()[1])[4].mid(2),
              (QStringList{u"555-666-777 88"_qs, u"1"_qs, u"2024-05-20 00:00:00"_qs, u"960400.0"_qs}));
}

// The window's radio buttons and the command line's --sum number the choices alike.
TEST(RegionalSumChoice, NumbersTheChoicesFromOneInTheOrderOffered) {
    EXPECT_EQ(exports::regionalSumChoice(1), exports::RegionalSum::Amount);
    EXPECT_EQ(exports::regionalSumChoice(2), exports::RegionalSum::Equivalent);
    EXPECT_EQ(exports::regionalSumChoice(3), exports::RegionalSum::Product);
    // The last choice is reached through the count, so adding a choice without moving Nothing to
    // the end fails here.
    EXPECT_EQ(exports::regionalSumChoice(exports::regionalSumChoiceCount), exports::RegionalSum::Nothing);
    // Zero, a negative number and one past the end must all throw, so that a wrong number never
    // falls back to one of the choices.
    for (int outside : {0, -1, exports::regionalSumChoiceCount + 1})
        EXPECT_THROW(exports::regionalSumChoice(outside), std::invalid_argument) << outside;
}

TEST(RegionalExportCli, ASumChoiceOutsideOneToFourIsRefused) {
    CliHome home;
    const CliResult cli = home.run({u"export-regional"_qs, u"--region"_qs, u"29"_qs, u"--sum"_qs, u"5"_qs});
    EXPECT_EQ(cli.exitCode, 2); // a usage error, found before any step runs
    EXPECT_TRUE(cli.errors.contains(u"--sum принимает 1|2|3|4, а не 5."_qs));
    // Neither an input file nor a template is given, yet the error is about --sum alone, and no
    // export folder appears.
    EXPECT_FALSE(QFileInfo::exists(home.filePath(u"Выгрузки данных"_qs)));
}

} // namespace
