#pragma once

#include <QString>

namespace gui {

// A caption as the operator sees it: the mnemonic marker `&` dropped, `&&` shown as one `&`.
// Every place that names a control by its caption (messages, the status line) reads it so.
QString withoutMnemonic(const QString& caption);

} // namespace gui
