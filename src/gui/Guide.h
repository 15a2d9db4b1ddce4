#pragma once

class QTextBrowser;

namespace gui {

// A view of the clerk's guide (a page of the program's resources), named `objectName`: on the
// «О программе» tab and in the help window.
QTextBrowser* newGuideView(const char* objectName);

} // namespace gui
