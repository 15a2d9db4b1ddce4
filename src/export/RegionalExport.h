#pragma once

// The regional measures export: the selection written into copies of the regional template,
// one workbook per organisation and measure, in a folder per run.

#include "export/ExportCommon.h"

#include <QString>

namespace base {
class Log;
class Progress;
struct TimeAndChance;
} // namespace base

namespace store {
class RecordTable;
struct References;
} // namespace store

namespace exports {

// What the sum cell of a recipient's row holds, in the order the operator is offered them.
enum class RegionalSum { Amount = 1, Equivalent, Product, Nothing };

// The sum choices are offered numbered from 1: the window's radio buttons in their order, the
// command line's --sum.
constexpr int regionalSumChoiceCount = 4;
// The sum of choice `number`; std::invalid_argument for a number outside 1..regionalSumChoiceCount.
RegionalSum regionalSumChoice(int number);

struct RegionalRequest {
    QString regionCode;
    RegionalSum sum = RegionalSum::Nothing;
};

// Where the template lies and where the run folder is made.
struct RegionalFolders {
    QString templatePath;
    QString exportDir; // ending with the separator
};

// What the export reads besides the operator's values.
struct RegionalSource {
    const store::RecordTable& selection;
    const store::References& references;
    bool enriched; // whether the records were completed from the references since their import
    RegionalFolders folders;
    // Moved on as the recipient rows are written, and asked whether to stop; none for no progress.
    base::Progress* progress = nullptr;
};

// Writes the workbooks of the selection, logs the records it leaves out (an organisation or a
// measure no reference knows, a recipient without SNILS digits, one SNILS for different people),
// the run folder and every workbook written, or why nothing was written. Recipients are told
// apart by the digits of their SNILS. An empty selection writes nothing; when the selection holds
// a record twice, nothing is written and the outcome asks for the selection to be emptied. The
// run folder appears with all its workbooks or not at all: a run that fails, or is cancelled (a
// cancel request throws OperationCancelled), leaves no workbook and no folder of its own. The
// outcome names the workbooks written and counts their records.
exports::ExportOutcome exportRegional(const RegionalSource& source, const RegionalRequest& request,
                                      const base::TimeAndChance& chance, base::Log& log);

} // namespace exports
