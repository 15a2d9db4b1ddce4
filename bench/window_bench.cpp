// The window during a long import. The real main window, on the offscreen platform, imports
// ЕГИССО files through its import button while a timer on the window's thread notes every gap
// between two turns of its event loop; then the same files are imported straight on a session,
// on the calling thread, as before the worker, for comparison.
//   build/release/bench/window_bench [--rounds N] FILE.csv...
// The files are imported one after another into the same storage (a second file shows the
// window taking over a grid of a million records). Prints, per file and way, the import's wall
// time and the processor time of the thread that imported (honest on a busy machine, where the
// wall time is not); for the window also its own thread's processor time, the longest gap, when
// it ended, how much of it the thread was at work (the rest it waited for a processor) and how
// many gaps were longer than 50 ms. The window's time runs from the click to the grids drawn
// anew; the gaps are watched until 300 ms later, past the first paint. Rounds take turns at
// which way goes first. WINDOW_BENCH_SHOW_GAPS_MS=N lists every gap longer than N ms.

#include "gui/MainWindow.h"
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

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

constexpr qint64 gapLimitMs = 50;
constexpr int tickMs = 5;

qint64 threadProcessorNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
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
    // Gaps longer than WINDOW_BENCH_SHOW_GAPS_MS, when it is set, are listed as they come.
    GapMeter() : shownNs_(qEnvironmentVariableIntValue("WINDOW_BENCH_SHOW_GAPS_MS") * qint64(1'000'000)) {
        ticks_.setTimerType(Qt::PreciseTimer);
        ticks_.setInterval(tickMs);
        connect(&ticks_, &QTimer::timeout, this, &GapMeter::tick);
    }
    void start() {
        clock_.start();
        last_ = 0;
        lastWorked_ = threadProcessorNs();
        ticks_.start();
    }
    void stop() { ticks_.stop(); }

    qint64 longestNs = 0;
    qint64 longestAtNs = 0;     // since start(), where the longest gap ended
    qint64 longestWorkedNs = 0; // processor time the thread spent in the longest gap
    qint64 mostWorkedNs = 0;    // the most processor time the thread spent in any one gap
    int longGaps = 0;
    int turns = 0;

private:
    void tick() {
        const qint64 now = clock_.nsecsElapsed();
        const qint64 gap = now - last_;
        last_ = now;
        const qint64 worked = threadProcessorNs() - lastWorked_;
        lastWorked_ += worked;
        ++turns;
        if (shownNs_ > 0 && gap > shownNs_)
            std::printf("  gap %lld ms at %.3f s, %lld ms of it at work\n", gap / 1'000'000,
                        double(now) / 1e9, worked / 1'000'000);
        if (gap > gapLimitMs * 1'000'000)
            ++longGaps;
        mostWorkedNs = std::max(mostWorkedNs, worked);
        if (gap > longestNs) {
            longestNs = gap;
            longestAtNs = now;
            longestWorkedNs = worked;
        }
    }

    QTimer ticks_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 lastWorked_ = 0;
    const qint64 shownNs_;
};

// Runs the event loop until the runner's operation has ended and the window has handled the end.
void waitForOperation(session::OperationRunner* runner) {
    QEventLoop loop;
    QObject::connect(runner, &session::OperationRunner::finished, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    loop.exec();
}

// Imports the files one after another through the window's import button.
void importThroughWindow(const QStringList& files) {
    QTemporaryDir home;
    placeReferences(home);
    session::Session session(home.path());
    gui::MainWindow window(session);
    window.findChild<update::UpdateChecker*>()->setEndpoint(QString()); // no network: the check ends at once
    auto* runner = window.findChild<session::OperationRunner*>();
    window.show();
    waitForOperation(runner); // the start sequence loads the references
    // Each operation has a worker of its own: the worker's processor clock counts that import
    // alone. The storage is announced near the end, on the worker.
    qint64 workerNs = 0;
    QObject::connect(
        &session, &session::Session::storageChanged, &session,
        [&workerNs] { workerNs = threadProcessorNs(); }, Qt::DirectConnection);

    for (const QString& file : files) {
        window.findChild<QLineEdit*>(QStringLiteral("E_ImportCsv1_openFile"))->setText(file);
        GapMeter gaps;
        gaps.start();
        const qint64 windowBeforeNs = threadProcessorNs();
        QElapsedTimer wall;
        wall.start();
        window.findChild<QPushButton*>(QStringLiteral("B_ImportCsv1_run"))->click();
        waitForOperation(runner);
        const qint64 wallMs = wall.elapsed();
        const qint64 windowNs = threadProcessorNs() - windowBeforeNs;
        // The first paint after the end belongs to the import too.
        QEventLoop settle;
        QTimer::singleShot(300, &settle, &QEventLoop::quit);
        settle.exec();
        gaps.stop();

        std::printf(
            "window  %8d records %7.3f s wall %7.3f s worker %7.3f s window's thread   longest gap "
            "%3lld ms at %6.3f s (%lld ms of it at work), %d gaps above %lld ms in %d turns, at most %lld ms "
            "at work in one gap\n",
            session.storage().rowCount(), double(wallMs) / 1000.0, double(workerNs) / 1e9,
            double(windowNs) / 1e9, gaps.longestNs / 1'000'000, double(gaps.longestAtNs) / 1e9,
            gaps.longestWorkedNs / 1'000'000, gaps.longGaps, gapLimitMs, gaps.turns,
            gaps.mostWorkedNs / 1'000'000);
    }
}

void importDirectly(const QStringList& files) {
    QTemporaryDir home;
    placeReferences(home);
    session::Session session(home.path());
    session.loadReferences();
    for (const QString& file : files) {
        const qint64 before = threadProcessorNs();
        QElapsedTimer wall;
        wall.start();
        session.importEgisso(file);
        std::printf("direct  %8d records %7.3f s wall %7.3f s processor\n", session.storage().rowCount(),
                    double(wall.elapsed()) / 1000.0, double(threadProcessorNs() - before) / 1e9);
    }
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList files = app.arguments().mid(1);
    int rounds = 1;
    if (files.size() >= 2 && files.first() == QStringLiteral("--rounds")) {
        rounds = files.at(1).toInt();
        files = files.mid(2);
    }
    if (files.isEmpty() || rounds < 1) {
        std::fprintf(stderr, "usage: window_bench [--rounds N] FILE.csv...\n");
        return 2;
    }
    for (int round = 1; round <= rounds; ++round) {
        std::printf("round %d\n", round);
        // Either way in turn goes first, so that neither always meets the other's leftovers.
        if (round % 2) {
            importThroughWindow(files);
            importDirectly(files);
        } else {
            importDirectly(files);
            importThroughWindow(files);
        }
        std::fflush(stdout);
    }
    return 0;
}
