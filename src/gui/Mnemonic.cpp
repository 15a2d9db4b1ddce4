#include "gui/Mnemonic.h"

namespace gui {

QString withoutMnemonic(const QString& caption) {
    QString visible;
    visible.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // A marker shows the character after it; a doubled one is that character itself.
        if (caption[i] == u'&' && ++i == caption.size())
            break;
        visible.append(caption[i]);
    }
    return visible;
}

} // namespace gui
