#pragma once

#include <QString>

// The values the operations read from the window's controls. The window keeps them current;
// the command line and the tests fill them directly. Field names are the control names.
struct ControlValues {
    QString E_ImportCsv1_openFile;
    QString E_ImportCsv2_openFile;
    QString CB_filter_ONMSZ = QStringLiteral("Все");
    QString CB_filter_Mera = QStringLiteral("Все");
    QString E_filter_SNILS;
    QString E_ExportKodPIRuv;
    QString E_ExportKodRegiona = QStringLiteral("29");
    bool RB_export_summ1 = false;
    bool RB_export_summ2 = false;
    bool RB_export_summ3 = false;
    bool RB_export_summ4 = true;
};
