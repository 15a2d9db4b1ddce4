#include "refs/Enrichment.h"

#include "base/Log.h"
#include "base/Prefetch.h"
#include "store/RecordTable.h"

#include <QHash>

#include <array>
#include <optional>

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

// How one pass went: the records linked, those without a key and those whose key the
// reference does not hold.
struct PassCounts {
    int updated = 0;
    int withoutKey = 0;
    int notInReference = 0;
};

// Looks the records' keys up in one reference. Matched records are linked to the shared
// reference row rather than given copies of its cells: they then show its cells, an empty one
// included, and a record without a match keeps what it had.
class KeyLookup {
public:
    explicit KeyLookup(const EnrichmentPass& pass)
        : pass_(pass), index_(indexByKey(pass.reference, pass.referenceKeyCell)) {}

    void link(RecordRow& record) {
        const QByteArrayView key = record.utf8(pass_.recordKeyColumn);
        if (key.isEmpty()) {
            ++counts_.withoutKey;
            return;
        }
        const int k = index_.value(key, -1);
        if (k < 0) {
            ++counts_.notInReference;
            return;
        }
        (record.*pass_.link)(pass_.reference.row(k));
        ++counts_.updated;
    }
    // Asks for the text of the record's key, which lies anywhere in its block.
    void prefetchKey(const RecordRow& record) const { prefetch(record.utf8(pass_.recordKeyColumn).data()); }
    const PassCounts& counts() const { return counts_; }

private:
    const EnrichmentPass& pass_;
    const QHash<QByteArrayView, int> index_;
    PassCounts counts_;
};

bool canRun(const RecordTable& storage, const EnrichmentPass& pass) {
    return !storage.isEmpty() && pass.reference.rowCount() > 0;
}

void report(const EnrichmentPass& pass, const std::optional<KeyLookup>& lookup, Log& log) {
    log.line(pass.heading);
    if (!lookup) {
        log.error(pass.stopText);
        return;
    }
    log.line(QStringLiteral("Строк обновлено: ") + QString::number(lookup->counts().updated));
    log.line(QStringLiteral("Недостаточно данных для обновления: ") +
             QString::number(lookup->counts().withoutKey));
    log.line(QStringLiteral("Не найдено в справочнике: ") + QString::number(lookup->counts().notInReference));
}

// Both passes in one walk over the records. The records' texts lie scattered over the heap,
// so each record's block is asked for two steps ahead and its keys one step ahead (reading
// where they lie needs the block), and the walk rarely waits for memory.
void runPasses(RecordTable& storage, const std::array<EnrichmentPass, 2>& passes, Log& log) {
    std::array<std::optional<KeyLookup>, 2> lookups;
    for (size_t p = 0; p < passes.size(); ++p) {
        if (canRun(storage, passes[p]))
            lookups[p].emplace(passes[p]);
    }
    constexpr int step = 8;
    const RecordTable& records = storage;
    const int count = lookups[0] || lookups[1] ? storage.rowCount() : 0;
    for (int i = 0; i < count; ++i) {
        if (i + 2 * step < count)
            prefetch(records.row(i + 2 * step).ownCells().blockAddress());
        for (std::optional<KeyLookup>& lookup : lookups) {
            if (lookup && i + step < count)
                lookup->prefetchKey(records.row(i + step));
        }
        RecordRow& record = storage.row(i);
        for (std::optional<KeyLookup>& lookup : lookups) {
            if (lookup)
                lookup->link(record);
        }
    }
    for (size_t p = 0; p < passes.size(); ++p)
        report(passes[p], lookups[p], log);
}

} // namespace

void refs::enrich(RecordTable& storage, const References& references, Log& log) {
    log.heading(QStringLiteral("Дополнение данных таблиц данными из справочников"));
    runPasses(storage,
              {{{QStringLiteral("Дополнение записей данными из справочника организаций"),
                 QStringLiteral("Таблица всех данных или справочник организаций не содержат данных для "
                                "дополнения, дополнение отменено"),
                 Col_ONMSZ_EGISSO_KodONMSZ, references.organisations, sprOrg_Egisso_CodeONMSZ,
                 &RecordRow::linkOrganisation},
                {QStringLiteral("Дополнение записей данными из справочника мер"),
                 QStringLiteral("Таблица всех данных или справочник мер не содержат данных для "
                                "дополнения, дополнение отменено"),
                 Col_Mera_EGISSO_IdentifikatorLMSZ, references.measures, sprMera_Egisso_LMSZ_Id,
                 &RecordRow::linkMeasure}}},
              log);
}
