// Pictures of the real window at 1366×768 for the documentation, made on the offscreen platform the
// way the operator would get there: the sample imported, completed, selected, exported and checked,
// the summary and the help. Not a test: scripts/make-screens runs it and puts the pictures into
// docs/screens/.
//   window_screens -platform offscreen FOLDER

#include "gui/MainWindow.h"
#include "gui/QtTranslations.h"
#include "session/OperationRunner.h"
#include "session/Session.h"
#include "update/UpdateChecker.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

const QSize screenSize(1366, 768);

[[noreturn]] void fail(const QString& why) {
    std::fprintf(stderr, "window_screens: %s\n", qPrintable(why));
    std::exit(1);
}

template <class Widget> Widget* control(const QWidget& window, const char* name) {
    auto* widget = window.findChild<Widget*>(QString::fromLatin1(name));
    if (!widget)
        fail(QStringLiteral("no control %1").arg(QString::fromLatin1(name)));
    return widget;
}

// Presses the button of that text in the next message box that opens.
void answerNextQuestion(const QString& buttonText) {
    QTimer::singleShot(50, [buttonText] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            answerNextQuestion(buttonText);
            return;
        }
        for (QAbstractButton* button : box->buttons()) {
            if (button->text().remove(u'&') == buttonText) {
                button->click();
                return;
            }
        }
        fail(QStringLiteral("no button «%1» in «%2»").arg(buttonText, box->text()));
    });
}

class Screens {
public:
    Screens(const QString& folder, session::Session& session) : folder_(folder), window_(session) {
        window_.setWindowState(Qt::WindowNoState);
        window_.resize(screenSize);
        window_.findChild<update::UpdateChecker*>()->setEndpoint(QString()); // no network
        window_.show();
        runner_ = window_.findChild<session::OperationRunner*>();
        waitUntil([this] { return !runner_->isRunning() && isStarted(); });
    }

    // Presses the button and waits until the operations it started have ended.
    void press(const char* name, int operations = 1) {
        QSignalSpy finished(runner_, &session::OperationRunner::finished);
        control<QAbstractButton>(window_, name)->click();
        waitUntil([&] { return finished.size() >= operations && !runner_->isRunning(); });
    }

    // Shows the tab and makes the window active again (the offscreen platform leaves it inactive
    // after a message box), so that keys reach it.
    void showTab(const char* name) {
        control<QTabWidget>(window_, "PC_data")->setCurrentWidget(control<QWidget>(window_, name));
        window_.activateWindow();
        if (!QTest::qWaitForWindowActive(&window_))
            fail(QStringLiteral("the window does not become active"));
    }

    void shoot(QWidget& widget, const QString& fileName) {
        QTest::qWait(200);
        const QString path = QDir(folder_).filePath(fileName);
        if (!widget.grab().save(path))
            fail(QStringLiteral("cannot write %1").arg(path));
        std::printf("%s\n", qPrintable(QDir::toNativeSeparators(path)));
    }

    gui::MainWindow& window() { return window_; }

private:
    bool isStarted() const { return !control<QLabel>(window_, "L_SelectData_StatLabel")->text().isEmpty(); }

    template <class Condition> static void waitUntil(Condition done) {
        if (!QTest::qWaitFor(done, 60000))
            fail(QStringLiteral("an operation did not end within a minute"));
    }

    QString folder_;
    gui::MainWindow window_;
    session::OperationRunner* runner_ = nullptr;
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 2)
        fail(QStringLiteral("usage: window_screens -platform offscreen FOLDER"));
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder))
        fail(QStringLiteral("cannot make %1").arg(folder));
    gui::installQtTranslations(app);

    // A program folder of its own with the sample references, and settings that touch no profile.
    QTemporaryDir home;
    QTemporaryDir settingsHome;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsHome.path());
    for (const QString& name :
         {QStringLiteral("Спр_ОрганизацииЕгиссоЕЦП.xlsx"), QStringLiteral("Спр_МерыЕгиссоЕЦП.xlsx")}) {
        if (!QFile::copy(QStringLiteral(TARVOLIN_EXAMPLES "/") + name, home.filePath(name)))
            fail(QStringLiteral("cannot copy %1").arg(name));
    }
    session::Session session(home.path());
    Screens screens(folder, session);
    gui::MainWindow& window = screens.window();

    screens.showTab("TS_Import");
    control<QLineEdit>(window, "E_ImportCsv1_openFile")
        ->setText(QDir::toNativeSeparators(QStringLiteral(TARVOLIN_EXAMPLES "/egisso_sample.csv")));
    screens.press("B_ImportCsv1_run");
    screens.shoot(window, QStringLiteral("import.png"));

    screens.showTab("TS_Processing");
    screens.press("B_addSprInfo");
    screens.press("BitBtn2");
    screens.showTab("TS_Export");
    control<QLineEdit>(window, "E_ExportKodPIRuv")->setText(QStringLiteral("2900101"));
    answerNextQuestion(QStringLiteral("Выгрузить без проверки"));
    screens.press("B_exportSelectDataToCSFile", 2);
    screens.shoot(window, QStringLiteral("export.png"));

    screens.showTab("TS_Processing");
    screens.press("B_checkRecords");
    screens.showTab("TS_StorageData");
    screens.shoot(window, QStringLiteral("check.png"));

    screens.showTab("TS_Summary");
    QTest::qWait(1000);
    screens.shoot(window, QStringLiteral("summary.png"));

    screens.showTab("TS_About");
    QTest::keyClick(&window, Qt::Key_F1);
    QTest::qWait(500);
    auto* help = control<QDialog>(window, "F_help");
    if (!help->isVisible())
        fail(QStringLiteral("F1 opened no help window"));
    help->resize(screenSize.width() * 2 / 3, screenSize.height() - 100);
    screens.shoot(*help, QStringLiteral("help.png"));
    return 0;
}
