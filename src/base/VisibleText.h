#pragma once

#include <QString>

namespace base {

// Whether a text keeps its line breaks (CR, LF) when it is made visible.
enum class LineBreaks { Replaced, Kept };

// The text with every character that would act on the window or terminal showing it, instead
// of being shown, replaced by U+FFFD: the C0 controls but tab (ESC among them, so no terminal
// sequence survives), DEL, the C1 controls, the Unicode line and paragraph separators and the
// bidirectional embeddings, overrides and isolates. Text without such a character is returned
// as it is, without a copy.
QString visibleText(const QString& text, LineBreaks breaks = LineBreaks::Replaced);

} // namespace base
