// The window during a long import. The real main window, on the offscreen platform, imports a
// ЕГИССО file through its import button while a timer on the window's thread notes every gap
// between two turns of its event loop; then the same file is imported straight on a session, on
// the calling thread, as the command line does, for comparison.
//   build/release/bench/window_bench FILE.csv [ROUNDS]
// Prints, per round and way, the import's wall and processor time (processor time stays honest
// on a busy machine) and, for the window, the longest gap, when it came and how many gaps were
// longer than 50 ms. The window's time runs from the click to the grids drawn anew.

#include "gui/TF_main.h"
#include "session/OperationRunner.h"
#include "session/Session.h"
#include "update/UpdateChecker.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr qint64 gapLimitMs = 50;
constexpr int tickMs = 5;

double processorSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(u.ru_utime) + seconds(u.ru_stime);
}

// A fresh program folder holding the sample references, as the program finds them beside itself.
void placeReferences(const QTemporaryDir& home) {
    for (const QString& name :
         {QStringLiteral("Спр_ОрганизацииЕгиссоЕЦП.xlsx"), QStringLiteral("Спр_МерыЕгиссоЕЦП.xlsx")})
        if (!QFile::copy(QStringLiteral(TARVOLIN_EXAMPLES "/") + name, home.filePath(name)))
            qFatal("cannot copy %s", qPrintable(name));
}

// Notes the time between consecutive turns of the event loop of the thread it lives on. The
// timer asks for a turn every few milliseconds; a turn that comes much later shows how long
// the thread was held by other work.
class GapMeter : public QObject {
public:
    GapMeter() {
        ticks_.setTimerType(Qt::PreciseTimer);
        ticks_.setInterval(tickMs);
        connect(&ticks_, &QTimer::timeout, this, &GapMeter::tick);
    }
    void start() {
        clock_.start();
        last_ = 0;
        ticks_.start();
    }
    void stop() { ticks_.stop(); }

    qint64 longestNs = 0;
    qint64 longestAtNs = 0; // since start(), where the longest gap ended
    int longGaps = 0;
    int turns = 0;

private:
    void tick() {
        const qint64 now = clock_.nsecsElapsed();
        const qint64 gap = now - last_;
        last_ = now;
        ++turns;
        if (gap > gapLimitMs * 1'000'000)
            ++longGaps;
        if (gap > longestNs) {
            longestNs = gap;
            longestAtNs = now;
        }
    }

    QTimer ticks_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
};

// Runs the event loop until the runner's operation has ended and the window has handled the end.
void waitForOperation(OperationRunner* runner) {
    QEventLoop loop;
    QObject::connect(runner, &OperationRunner::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    loop.exec();
}

void importThroughWindow(const QString& file) {
    QTemporaryDir home;
    placeReferences(home);
    Session session(home.path());
    TF_main window(session);
    window.findChild<UpdateChecker*>()->setEndpoint(QString()); // no network: the check ends at once
    auto* runner = window.findChild<OperationRunner*>();
    window.show();
    waitForOperation(runner); // the start sequence loads the references

    window.findChild<QLineEdit*>(QStringLiteral("E_ImportCsv1_openFile"))->setText(file);
    GapMeter gaps;
    gaps.start();
    const double processorBefore = processorSeconds();
    QElapsedTimer wall;
    wall.start();
    window.findChild<QPushButton*>(QStringLiteral("B_ImportCsv1_run"))->click();
    waitForOperation(runner);
    const qint64 wallMs = wall.elapsed();
    const double processor = processorSeconds() - processorBefore;
    // The first paint after the end belongs to the import too.
    QEventLoop settle;
    QTimer::singleShot(300, &settle, &QEventLoop::quit);
    settle.exec();
    gaps.stop();

    std::printf("window  %8d records %8.3f s wall %8.3f s processor   longest gap %4lld ms at %6.3f s, "
                "%d gaps above %lld ms in %d turns\n",
                session.storage().rowCount(), double(wallMs) / 1000.0, processor, gaps.longestNs / 1'000'000,
                double(gaps.longestAtNs) / 1e9, gaps.longGaps, gapLimitMs, gaps.turns);
}

void importDirectly(const QString& file) {
    QTemporaryDir home;
    placeReferences(home);
    Session session(home.path());
    session.loadReferences();
    const double processorBefore = processorSeconds();
    QElapsedTimer wall;
    wall.start();
    session.importEgisso(file);
    std::printf("direct  %8d records %8.3f s wall %8.3f s processor\n", session.storage().rowCount(),
                double(wall.elapsed()) / 1000.0, processorSeconds() - processorBefore);
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: window_bench FILE.csv [ROUNDS]\n");
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    const int rounds = argc == 3 ? std::atoi(argv[2]) : 1;
    for (int round = 1; round <= rounds; ++round) {
        std::printf("round %d\n", round);
        importThroughWindow(file);
        importDirectly(file);
        std::fflush(stdout);
    }
    return 0;
}
