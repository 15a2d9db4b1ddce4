#pragma once

// The two reference workbooks: loading them into their tables, and the filter lists made of them.

#include <QList>
#include <QString>
#include <QStringList>

namespace base {
class Log;
} // namespace base

namespace store {
class ReferenceTable;
struct References;
} // namespace store

namespace refs {

// Loads both reference workbooks, each into its table, and logs what each held or why it could
// not be read. A workbook that fails leaves its table empty; the other one still loads.
void loadReferences(const QString& organisationsPath, const QString& measuresPath,
                    store::References& references, base::Log& log);

// What the loaders make of a sheet once it has been read (its cell texts, the header row
// first): the table is filled anew and the summary or the errors are logged.
void takeOrganisations(const QList<QStringList>& rectangle, store::ReferenceTable& table, base::Log& log);
void takeMeasures(const QList<QStringList>& rectangle, store::ReferenceTable& table, base::Log& log);

// The items of a filter list: "Все" (no filter) first, then the names in table order.
QStringList filterItems(const store::ReferenceTable& table, int nameCell);

} // namespace refs
