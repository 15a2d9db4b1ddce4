#pragma once

// The two reference workbooks: loading them into their tables, and the filter lists made of them.

#include <QList>
#include <QString>
#include <QStringList>

class Log;
class ReferenceTable;
struct References;

namespace refs {

// Loads both reference workbooks, each into its table, and logs what each held or why it could
// not be read. A workbook that fails leaves its table empty; the other one still loads.
void loadReferences(const QString& organisationsPath, const QString& measuresPath, References& references,
                    Log& log);

// What the loaders make of a sheet once it has been read (its cell texts, the header row
// first): the table is filled anew and the summary or the errors are logged.
void takeOrganisations(const QList<QStringList>& rectangle, ReferenceTable& table, Log& log);
void takeMeasures(const QList<QStringList>& rectangle, ReferenceTable& table, Log& log);

// The items of a filter list: "Все" (no filter) first, then the names in table order.
QStringList filterItems(const ReferenceTable& table, int nameCell);

} // namespace refs
