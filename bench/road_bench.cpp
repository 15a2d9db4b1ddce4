// The whole road in one process, timed step by step: import, enrichment, select all, export, and
// the regional export beside it when HOME holds the regional template.
//   build/release/bench/road_bench FILE.csv HOME
// HOME holds the two reference workbooks (and Шаб_5мер.xlsx for the regional export); the package
// and the regional workbooks are written to HOME/Выгрузки данных/.
// Prints wall, user and system time of every step (CPU time stays honest on a busy machine) and
// the peak resident memory per record.

#include "base/Log.h"
#include "session/Session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <sys/resource.h>

#include <cstdio>
#include <functional>

namespace {

struct Usage {
    double userSeconds;
    double systemSeconds;
    long peakKilobytes;
};

Usage usage() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return {seconds(u.ru_utime), seconds(u.ru_stime), u.ru_maxrss};
}

void timed(const char* name, const std::function<void()>& step) {
    const Usage before = usage();
    QElapsedTimer wall;
    wall.start();
    step();
    const Usage after = usage();
    std::printf("%-20s %7.3f s wall %7.3f s user %7.3f s system, peak so far %ld KB\n", name,
                double(wall.elapsed()) / 1000.0, after.userSeconds - before.userSeconds,
                after.systemSeconds - before.systemSeconds, after.peakKilobytes);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: road_bench FILE.csv HOME\n");
        return 2;
    }
    session::Session session(QString::fromLocal8Bit(argv[2]));
    const QString file = QString::fromLocal8Bit(argv[1]);
    QObject::connect(&session.log(), &base::Log::errorAdded,
                     [](const QString& line) { std::fprintf(stderr, "%s\n", qPrintable(line)); });

    QElapsedTimer total;
    total.start();
    timed("start (references)", [&] { session.start(); });
    timed("import-egisso", [&] { session.importEgisso(file); });
    timed("enrich", [&] { session.enrich(); });
    timed("select all", [&] { session.select({}); });
    exports::PackageOutcome package;
    timed("export", [&] { package = session.exportPackage(QStringLiteral("2900101"), {}); });
    if (QFileInfo::exists(session.folder().regionalTemplate))
        timed("export-regional", [&] {
            session.exportRegional({QStringLiteral("29"), exports::RegionalSum::Product});
        });

    const int records = session.storage().rowCount();
    const Usage end = usage();
    std::printf(
        "%d records, %d decisions, %d payments: %.3f s wall, %.3f s user, %.3f s system, %.0f records/s\n",
        records, package.decisionCount, package.paymentCount, double(total.elapsed()) / 1000.0,
        end.userSeconds, end.systemSeconds, records / (double(total.elapsed()) / 1000.0));
    std::printf("peak memory %ld KB, %.0f bytes per record\n", end.peakKilobytes,
                records ? end.peakKilobytes * 1024.0 / records : 0.0);
    return session.log().errorCount() > 0 ? 1 : 0;
}
