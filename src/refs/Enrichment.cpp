#include "refs/Enrichment.h"

#include "base/Log.h"
#include "base/Prefetch.h"
#include "store/RecordTable.h"

#include <QHash>

#include <array>
#include <optional>
#include <vector>

namespace refs {

namespace {

// One pass of the enrichment: which key of the record is looked up in which reference,
// and how a matched record takes that reference row's columns.
struct EnrichmentPass {
    QString heading;
    QString stopText;
    int recordKeyColumn;
    const store::ReferenceTable& reference;
    int referenceKeyCell;
    void (store::RecordRow::*link)(const store::TextRow&);
};

// The row index of each key; the uppermost row with a key wins, as a scan from the top would
// find it. The keys are views into the reference rows, which stay unchanged during the pass.
QHash<QByteArrayView, int> indexByKey(const store::ReferenceTable& reference, int keyCell) {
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

    // Finds the reference row of the record's key (-1 when there is none) and counts it.
    int find(const store::RecordRow& record) {
        const QByteArrayView key = record.utf8(pass_.recordKeyColumn);
        if (key.isEmpty()) {
            ++counts_.withoutKey;
            return -1;
        }
        const int k = index_.value(key, -1);
        if (k < 0)
            ++counts_.notInReference;
        else
            ++counts_.updated;
        return k;
    }
    void link(store::RecordRow& record, int referenceRow) const {
        if (referenceRow >= 0)
            (record.*pass_.link)(pass_.reference.row(referenceRow));
    }
    // Asks for the text of the record's key, which lies anywhere in its block.
    void prefetchKey(const store::RecordRow& record) const {
        base::prefetch(record.utf8(pass_.recordKeyColumn).data());
    }
    const PassCounts& counts() const { return counts_; }

private:
    const EnrichmentPass& pass_;
    const QHash<QByteArrayView, int> index_;
    PassCounts counts_;
};

bool canRun(const store::RecordTable& storage, const EnrichmentPass& pass) {
    return !storage.isEmpty() && pass.reference.rowCount() > 0;
}

void report(const EnrichmentPass& pass, const std::optional<KeyLookup>& lookup, base::Log& log) {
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

// The reference rows of the records' keys, found in one walk over the records for both
// references. The records' texts lie scattered over the heap, so each record's block is asked
// for two steps ahead and its keys one step ahead (reading where they lie needs the block).
std::vector<std::array<int, 2>> findReferenceRows(const store::RecordTable& records,
                                                  std::array<std::optional<KeyLookup>, 2>& lookups) {
    constexpr int step = 8;
    const int count = records.rowCount();
    std::vector<std::array<int, 2>> found(static_cast<size_t>(count), {-1, -1});
    for (int i = 0; i < count; ++i) {
        if (i + 2 * step < count)
            base::prefetch(records.row(i + 2 * step).ownCells().blockAddress());
        for (size_t p = 0; p < lookups.size(); ++p) {
            if (!lookups[p])
                continue;
            if (i + step < count)
                lookups[p]->prefetchKey(records.row(i + step));
            found[i][p] = lookups[p]->find(records.row(i));
        }
    }
    return found;
}

// Looks the keys up first and links after: a link counts a reference row's users with an
// atomic operation, which waits for every read asked for before it, so links made in the walk
// that looks ahead would stall it at every record.
void runPasses(store::RecordTable& storage, const std::array<EnrichmentPass, 2>& passes, base::Log& log) {
    std::array<std::optional<KeyLookup>, 2> lookups;
    for (size_t p = 0; p < passes.size(); ++p) {
        if (canRun(storage, passes[p]))
            lookups[p].emplace(passes[p]);
    }
    if (lookups[0] || lookups[1]) {
        const std::vector<std::array<int, 2>> found = findReferenceRows(storage, lookups);
        for (int i = 0; i < storage.rowCount(); ++i) {
            store::RecordRow& record = storage.row(i);
            for (size_t p = 0; p < lookups.size(); ++p) {
                if (lookups[p])
                    lookups[p]->link(record, found[i][p]);
            }
        }
    }
    for (size_t p = 0; p < passes.size(); ++p)
        report(passes[p], lookups[p], log);
}

} // namespace

void enrich(store::RecordTable& storage, const store::References& references, base::Log& log) {
    log.heading(QStringLiteral("Дополнение данных таблиц данными из справочников"));
    runPasses(storage,
              {{{QStringLiteral("Дополнение записей данными из справочника организаций"),
                 QStringLiteral("Таблица всех данных или справочник организаций не содержат данных для "
                                "дополнения, дополнение отменено"),
                 Col_ONMSZ_EGISSO_KodONMSZ, references.organisations, sprOrg_Egisso_CodeONMSZ,
                 &store::RecordRow::linkOrganisation},
                {QStringLiteral("Дополнение записей данными из справочника мер"),
                 QStringLiteral("Таблица всех данных или справочник мер не содержат данных для "
                                "дополнения, дополнение отменено"),
                 Col_Mera_EGISSO_IdentifikatorLMSZ, references.measures, sprMera_Egisso_LMSZ_Id,
                 &store::RecordRow::linkMeasure}}},
              log);
}

} // namespace refs
