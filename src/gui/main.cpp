// tarvolin: the desktop program, one window over one session.

#include "gui/QtTranslations.h"
#include "gui/MainWindow.h"
#include "session/Session.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    installQtTranslations(app);
    Session session(QCoreApplication::applicationDirPath());
    TF_main F_main(session);
    F_main.show();
    return app.exec();
}
