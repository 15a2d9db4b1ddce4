#pragma once

#include <QString>

class QWidget;

namespace gui {

// Opens a file or a folder the program wrote with the desktop's handler (on Windows, Explorer or
// the program the file type belongs to). A path that is gone, or that nothing on the system
// opens, is said in a message box over `parent`.
void openWithDesktop(const QString& path, QWidget* parent);

} // namespace gui
