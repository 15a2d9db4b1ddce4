#pragma once

// A workbook of one sheet around the given worksheet XML (and shared strings, when
// given), written with libzip the way the program writes its own: for the cases that no
// spreadsheet program writes, such as damaged cells and sheets made to exhaust memory. Used by the reader
// tests and the fuzz targets.

#include "xlsx/XlsxPackage.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <zip.h>

#include <utility>
#include <vector>

namespace sheet_workbook {

// Writes the workbook to `path`; false when libzip could not write it.
inline bool write(const QString& path, const QByteArray& sheetXml, const QByteArray& sharedStringsXml = {},
                  const QString& sheetName = QStringLiteral("Лист1")) {
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray rels = "http://schemas.openxmlformats.org/package/2006/relationships";
    const QByteArray docRels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const QByteArray sharedStringsRelationship = sharedStringsXml.isNull()
                                                     ? QByteArray()
                                                     : "<Relationship Id=\"rId2\" Type=\"" + docRels +
                                                           "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
    std::vector<std::pair<const char*, QByteArray>> parts = {
        {"_rels/.rels", "<Relationships xmlns=\"" + rels + "\"><Relationship Id=\"rId1\" Type=\"" + docRels +
                            "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + docRels +
                                "\"><sheets><sheet name=\"" + sheetName.toUtf8() +
                                "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels", "<Relationships xmlns=\"" + rels +
                                           "\"><Relationship Id=\"rId1\" Type=\"" + docRels +
                                           "/worksheet\" Target=\"worksheets/sheet1.xml\"/>" +
                                           sharedStringsRelationship + "</Relationships>"},
        {"xl/worksheets/sheet1.xml", sheetXml},
    };
    if (!sharedStringsXml.isNull())
        parts.emplace_back("xl/sharedStrings.xml", sharedStringsXml);

    QFile::remove(path);
    zip_error_t error;
    zip_error_init(&error);
    zip_t* archive = xlsx::createArchiveFile(path, &error);
    zip_error_fini(&error);
    if (archive == nullptr)
        return false;
    for (const auto& [name, bytes] : parts) {
        zip_source_t* source = zip_source_buffer(archive, bytes.constData(), bytes.size(), 0);
        if (source == nullptr || zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
    }
    if (zip_close(archive) == 0)
        return true;
    zip_discard(archive);
    return false;
}

// A worksheet with the given rows inside its sheetData.
inline QByteArray worksheet(const QByteArray& rows) {
    return "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
           rows + "</sheetData></worksheet>";
}

} // namespace sheet_workbook
