/*
 * Builds a text browser on the guide page; it has no parent until the caller places it.
 */
#include "gui/Guide.h"

#include <QTextBrowser>
#include <QUrl>

namespace gui {

QTextBrowser* newGuideView(const char* objectName) {
    auto* view = new QTextBrowser;
    view->setObjectName(QString::fromLatin1(objectName));
    // Web links open in the desktop's browser, not in this view.
    view->setOpenExternalLinks(true);
    view->setSource(QUrl(QStringLiteral("qrc:/help/guide.html")));
    return view;
}

} // namespace gui
