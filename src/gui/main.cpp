// tarvolin: the desktop program, one window over one session.

#include "gui/MainWindow.h"
#include "gui/QtTranslations.h"
#include "session/Session.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    installQtTranslations(app);
    Session session(QCoreApplication::applicationDirPath());
    MainWindow window(session);
    window.show();
    return app.exec();
}
