#pragma once

// Case-blind reading of the tables' UTF-8 text for the grids: searching a million records and
// putting them in alphabetical order, both without making a string per cell.

#include <QByteArray>
#include <QByteArrayView>

namespace store {

// Appends the text with every letter in lower case (Unicode's simple case folding), so that a
// folded text holds a folded search text wherever the original holds it in any case.
void appendFolded(QByteArray& out, QByteArrayView utf8);
// The same written at `to`, which has room for twice the text's bytes (folding makes a letter
// at most one and a half times as long); returns the end.
char* writeFolded(char* to, QByteArrayView utf8);

// Alphabetical order of two texts, case aside: negative, zero or positive. Letters compare by
// their folded code points, which is the alphabet's order for Latin and for Cyrillic but for
// «ё», put here right after «е». A million records are sorted by some twenty million
// comparisons, so this walks the bytes instead of asking the system's collation.
int compareAlphabetically(QByteArrayView a, QByteArrayView b);

// The first three letters of a text as one number in the order of compareAlphabetically: texts
// whose prefixes differ compare as their prefixes do; equal prefixes say nothing.
quint64 alphabeticalPrefix(QByteArrayView utf8);

} // namespace store
