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
    steps.append({QStringLiteral("import-egisso"),
                  1,
                  {},
                  {},
                  QStringLiteral("import-egisso FILE            import a CSV file prepared for ЕГИССО"),
                  runImportEgisso});
    steps.append({QStringLiteral("import-sfr"),
                  1,
                  {},
                  {},
                  QStringLiteral("import-sfr FILE               import a CSV extract from СФР"),
                  runImportSfr});
    steps.append({QStringLiteral("enrich"),
                  0,
                  {},
                  {},
                  QStringLiteral("enrich                        complete the records from the references"),
                  runEnrich});
    steps.append(
        {QStringLiteral("select"),
         0,
         {QStringLiteral("--org"), QStringLiteral("--mera"), QStringLiteral("--snils")},
         {},
         QStringLiteral(
             "select [--org NAME] [--mera NAME] [--snils SNILS]   add matching records to the selection"),
         runSelect});
    steps.append({QStringLiteral("clear"),
                  0,
                  {},
                  {},
                  QStringLiteral("clear                         empty the selection"),
                  [](Session& session, const StepArguments&) { session.clearSelection(); }});
    steps.append(
        {QStringLiteral("export"),
         0,
         {QStringLiteral("--supplier")},
         {QStringLiteral("--supplier")},
         QStringLiteral(
             "export --supplier CODE        write the selection as a package into DIR/Выгрузки данных/"),
         runExport});
    steps.append(
        {QStringLiteral("export-regional"),
         0,
         {QStringLiteral("--region"), QStringLiteral("--sum")},
         {QStringLiteral("--region"), QStringLiteral("--sum")},
         QStringLiteral(
             "export-regional --region CODE --sum 1|2|3|4   fill the regional template per organisation "
             "and measure (sum: 1 amount, 2 equivalent, 3 their product, 4 none)"),
         runExportRegional,
         {{QStringLiteral("--sum"),
           {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}}}});
    steps.append(
        {QStringLiteral("check-update"),
         0,
         {QStringLiteral("--url")},
         {},
         QStringLiteral("check-update [--url URL]      ask the update endpoint (the built-in one, or URL)"),
         runCheckUpdate});
    steps.append({QStringLiteral("dump-storage"),
                  1,
                  {},
                  {},
                  QStringLiteral("dump-storage FILE|-           write the table of all records as CSV"),
                  [](Session& session, const StepArguments& args) {
                      dumpRecordTable(session.storage(), args.files[0]);
                  }});
    steps.append({QStringLiteral("dump-selection"),
                  1,
                  {},
                  {},
                  QStringLiteral("dump-selection FILE|-         write the selection as CSV"),
                  [](Session& session, const StepArguments& args) {
                      dumpRecordTable(session.selection(), args.files[0]);
                  }});
    steps.append(
        {QStringLiteral("convert"),
         1,
         {QStringLiteral("--supplier")},
         {QStringLiteral("--supplier")},
         QStringLiteral("convert FILE --supplier CODE [--check]  import-egisso FILE, enrich, select, "
                        "(check,) export"),
         runConvert,
         {},
         {QStringLiteral("--check")}});
    steps.append(
        {QStringLiteral("check"),
         0,
         {},
         {},
         QStringLiteral("check                         check the selection (or all records) before export; "
                        "the report goes into DIR/Выгрузки данных/"),
         [](Session& session, const StepArguments&) { session.checkRecords(); }});
    return steps;
}

} // namespace

const QList<CliStep>& cliSteps() {
    static const QList<CliStep> steps = makeSteps();
    return steps;
}
