#pragma once

#include <QString>

class QCoreApplication;

namespace gui {

// Gives Qt's own texts (file dialogs, standard buttons, the menus of text fields, network
// errors) in Russian. The translations are looked for beside the program first, so that a
// packaged build carries its own, then in Qt's translations folder. Returns the file loaded,
// or an empty text when none was found (Qt's texts then stay English).
QString installQtTranslations(QCoreApplication& app);

} // namespace gui
