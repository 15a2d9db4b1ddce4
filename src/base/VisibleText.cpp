/*
 * Replaces characters that would control a display, with one test serving both the search and the
 * replacement.
 */
#include "base/VisibleText.h"

#include <algorithm>

namespace base {

namespace {

bool actsOnDisplay(char16_t c, LineBreaks breaks) {
    if (c == u'\t')
        return false;
    if (c == u'\r' || c == u'\n')
        return breaks == LineBreaks::Replaced;
    // All of these fit in one UTF-16 unit, so surrogate halves never match.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

QString visibleText(const QString& text, LineBreaks breaks) {
    const auto isHidden = [breaks](QChar c) { return actsOnDisplay(c.unicode(), breaks); };
    if (std::none_of(text.cbegin(), text.cend(), isHidden))
        return text;
    QString shown = text;
    // One unit replaces one, so length and positions stay the same.
    std::replace_if(shown.begin(), shown.end(), isHidden, QChar::ReplacementCharacter);
    return shown;
}

} // namespace base
