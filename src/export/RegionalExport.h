#pragma once

// The regional measures export: the selection written into copies of the regional template,
// one workbook per organisation and measure, in a folder per run.

#include <QString>

#include <functional>

class Log;
class Progress;
class RecordTable;
struct TimeAndChance;

// What the sum cell of a recipient's row holds, in the order the operator is offered them.
enum class RegionalSum { Amount = 1, Equivalent, Product, Nothing };

struct RegionalRequest {
    QString regionCode;
    RegionalSum sum = RegionalSum::Nothing;
};

// Where the template lies and where the run folder is made.
struct RegionalFolders {
    QString templatePath;
    QString exportDir; // ending with the separator
};

namespace regional {

// Writes the workbooks of the selection, logs the run folder and every workbook written, and
// why nothing (or not everything) was written. An empty selection writes nothing; when the
// selection holds a record twice, nothing is written and `clearSelection` empties it.
// `progress`, when given, is moved on per workbook; a cancel request throws OperationCancelled
// and leaves no workbook and no folder of this run.
void exportRegional(const RecordTable& selection, const RegionalRequest& request,
                    const RegionalFolders& folders, const TimeAndChance& chance, Log& log,
                    const std::function<void()>& clearSelection, Progress* progress = nullptr);

} // namespace regional
