// tarvolin: the desktop program, one window over the operations object.

#include "app/TF_function.h"
#include "app/TF_main.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    TF_function F_function;
    TF_main F_main(F_function);
    F_main.show();
    return app.exec();
}
