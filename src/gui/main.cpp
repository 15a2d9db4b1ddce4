// tarvolin: the desktop program, one window over one session.

#include "gui/MainWindow.h"
#include "gui/QtTranslations.h"
#include "session/Session.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    gui::installQtTranslations(app);
    session::Session session(QCoreApplication::applicationDirPath());
    gui::MainWindow window(session);
    window.show();
    return app.exec();
}
