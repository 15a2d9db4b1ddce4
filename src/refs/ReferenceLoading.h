#pragma once

// What the reference loaders make of a sheet once it has been read: the part of
// sprLoadOrg / sprLoadMera that works on the sheet's cell texts and not on the file.

#include <QList>
#include <QStringList>

class TF_function;

namespace refs {

// Fill sprOrg (or sprMera) from a sheet's rectangle of cell texts, the header row first,
// and log the summary of what was taken, or the errors found. The table is emptied first.
void takeOrganisations(TF_function& f, const QList<QStringList>& rectangle);
void takeMeasures(TF_function& f, const QList<QStringList>& rectangle);

} // namespace refs
