#include "cli/CliSteps.h"

#include "cli/ExportSteps.h"
#include "cli/ImportSteps.h"
#include "cli/RefsSteps.h"
#include "cli/RegionalSteps.h"
#include "cli/UpdateSteps.h"
#include "session/Session.h"

namespace {

// A filter left out filters nothing.
void runSelect(Session& session, const StepArguments& args) {
    session.select({args.options.value(QStringLiteral("--org")), args.options.value(QStringLiteral("--mera")),
                    args.options.value(QStringLiteral("--snils"))});
}

QList<CliStep> makeSteps() {
    QList<CliStep> steps;
    steps.append(
        {QStringLiteral("import-egisso"),
         1,
         {},
         {},
         QStringLiteral("import-egisso ФАЙЛ             импортировать CSV-файл, подготовленный для ЕГИССО"),
         runImportEgisso});
    steps.append({QStringLiteral("import-sfr"),
                  1,
                  {},
                  {},
                  QStringLiteral("import-sfr ФАЙЛ                импортировать CSV-выгрузку из СФР"),
                  runImportSfr});
    steps.append({QStringLiteral("enrich"),
                  0,
                  {},
                  {},
                  QStringLiteral("enrich                         дополнить записи данными из справочников"),
                  runEnrich});
    steps.append({QStringLiteral("select"),
                  0,
                  {QStringLiteral("--org"), QStringLiteral("--mera"), QStringLiteral("--snils")},
                  {},
                  QStringLiteral("select [--org НАЗВАНИЕ] [--mera НАЗВАНИЕ] [--snils СНИЛС]   добавить "
                                 "подходящие записи в выборку "
                                 "(каждую запись - один раз)"),
                  runSelect});
    steps.append({QStringLiteral("clear"),
                  0,
                  {},
                  {},
                  QStringLiteral("clear                          очистить выборку"),
                  [](Session& session, const StepArguments&) { session.clearSelection(); }});
    steps.append(
        {QStringLiteral("export"),
         0,
         {QStringLiteral("--supplier")},
         {QStringLiteral("--supplier")},
         QStringLiteral(
             "export --supplier КОД          выгрузить выборку в пакет в папку ПАПКА/Выгрузки данных/"),
         runExport});
    steps.append({QStringLiteral("export-regional"),
                  0,
                  {QStringLiteral("--region"), QStringLiteral("--sum")},
                  {QStringLiteral("--region"), QStringLiteral("--sum")},
                  QStringLiteral(
                      "export-regional --region КОД --sum 1|2|3|4   заполнить шаблон региональных мер по "
                      "организациям и "
                      "мерам (сумма: 1 - сумма, 2 - сумма-эквивалент, 3 - их произведение, 4 - не ставить)"),
                  runExportRegional,
                  {{QStringLiteral("--sum"),
                    {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}}}});
    steps.append({QStringLiteral("check-update"),
                  0,
                  {QStringLiteral("--url")},
                  {},
                  QStringLiteral("check-update [--url АДРЕС]     запросить сведения об обновлении (по "
                                 "встроенному адресу или по АДРЕСУ)"),
                  runCheckUpdate});
    steps.append(
        {QStringLiteral("dump-storage"),
         1,
         {},
         {},
         QStringLiteral(
             "dump-storage ФАЙЛ|-            записать таблицу всех записей в CSV («-» - стандартный вывод)"),
         [](Session& session, const StepArguments& args) {
             dumpRecordTable(session.storage(), args.files[0]);
         }});
    steps.append(
        {QStringLiteral("dump-selection"),
         1,
         {},
         {},
         QStringLiteral("dump-selection ФАЙЛ|-          записать выборку в CSV («-» - стандартный вывод)"),
         [](Session& session, const StepArguments& args) {
             dumpRecordTable(session.selection(), args.files[0]);
         }});
    steps.append({QStringLiteral("convert"),
                  1,
                  {QStringLiteral("--supplier")},
                  {QStringLiteral("--supplier")},
                  QStringLiteral("convert ФАЙЛ --supplier КОД [--check]  import-egisso ФАЙЛ, enrich, select, "
                                 "(check,) export"),
                  runConvert,
                  {},
                  {QStringLiteral("--check")}});
    steps.append(
        {QStringLiteral("check"),
         0,
         {},
         {},
         QStringLiteral("check                          проверить выборку (или все записи) перед выгрузкой; "
                        "отчёт - в папку ПАПКА/Выгрузки данных/"),
         [](Session& session, const StepArguments&) { session.checkRecords(); }});
    return steps;
}

} // namespace

const QList<CliStep>& cliSteps() {
    static const QList<CliStep> steps = makeSteps();
    return steps;
}
