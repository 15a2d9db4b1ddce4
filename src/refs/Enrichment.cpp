#include "refs/Enrichment.h"

#include "base/Log.h"
#include "store/RecordTable.h"

#include <QHash>

namespace {

// One pass of the enrichment: which key of the record is looked up in which reference,
// and how a matched record takes that reference row's columns.
struct EnrichmentPass {
    QString heading;
    QString stopText;
    int recordKeyColumn;
    const ReferenceTable& reference;
    int referenceKeyCell;
    void (RecordRow::*link)(const TextRow&);
};

// The row index of each key; the uppermost row with a key wins, as a scan from the top would
// find it. The keys are views into the reference rows, which stay unchanged during the pass.
QHash<QByteArrayView, int> indexByKey(const ReferenceTable& reference, int keyCell) {
    QHash<QByteArrayView, int> index;
    index.reserve(reference.rowCount());
    for (int k = 0; k < reference.rowCount(); ++k) {
        const QByteArrayView key = reference.row(k).utf8(keyCell);
        if (!index.contains(key))
            index.insert(key, k);
    }
    return index;
}

// Matched records are linked to the shared reference row rather than given copies of its cells:
// they then show its cells, an empty one included, and a record without a match keeps what it had.
void runPass(RecordTable& storage, const EnrichmentPass& pass, Log& log) {
    log.line(pass.heading);
    if (storage.isEmpty() || pass.reference.rowCount() == 0) {
        log.error(pass.stopText);
        return;
    }
    const QHash<QByteArrayView, int> index = indexByKey(pass.reference, pass.referenceKeyCell);
    int updateCount = 0;
    int notDataCount = 0;
    int notSprCount = 0;
    for (int i = 0; i < storage.rowCount(); ++i) {
        RecordRow& record = storage.row(i);
        const QByteArrayView key = record.utf8(pass.recordKeyColumn);
        if (key.isEmpty()) {
            ++notDataCount;
            continue;
        }
        const int k = index.value(key, -1);
        if (k < 0) {
            ++notSprCount;
            continue;
        }
        (record.*pass.link)(pass.reference.row(k));
        ++updateCount;
    }
    log.line(QStringLiteral("Строк обновлено: ") + QString::number(updateCount));
    log.line(QStringLiteral("Недостаточно данных для обновления: ") + QString::number(notDataCount));
    log.line(QStringLiteral("Не найдено в справочнике: ") + QString::number(notSprCount));
}

} // namespace

void refs::enrich(RecordTable& storage, const References& references, Log& log) {
    log.heading(QStringLiteral("Дополнение данных таблиц данными из справочников"));
    runPass(storage,
            {QStringLiteral("Дополнение записей данными из справочника организаций"),
             QStringLiteral("Таблица всех данных или справочник организаций не содержат данных для "
                            "дополнения, дополнение отменено"),
             Col_ONMSZ_EGISSO_KodONMSZ, references.organisations, sprOrg_Egisso_CodeONMSZ,
             &RecordRow::linkOrganisation},
            log);
    runPass(storage,
            {QStringLiteral("Дополнение записей данными из справочника мер"),
             QStringLiteral("Таблица всех данных или справочник мер не содержат данных для дополнения, "
                            "дополнение отменено"),
             Col_Mera_EGISSO_IdentifikatorLMSZ, references.measures, sprMera_Egisso_LMSZ_Id,
             &RecordRow::linkMeasure},
            log);
}
