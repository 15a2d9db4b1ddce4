/*
 * Sets programDir only when an application object exists to supply it.
 */
#include "app/TF_function.h"

#include <QCoreApplication>

TF_function::TF_function(QObject* parent) : QObject(parent) {
    if (QCoreApplication::instance())
        programDir = QCoreApplication::applicationDirPath();
}
