// The update check against a real HTTP server on 127.0.0.1.

#include "support/LocalHttpServer.h"

#include "base/Log.h"
#include "config/ProgramConstants.h"
#include "update/UpdateChecker.h"
#include "update/UpdateDocument.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#ifdef Q_OS_UNIX
#include <signal.h>
#endif
#include <functional>

namespace {

// 114 hyphens, placed above and below the heading by block(). Logs are compared line for line, so
// another count fails those comparisons.
const QString rule(114, u'-');
const QString heading = QStringLiteral("Проверка обновлений программы через интернет");

// The version is pasted into the JSON as it stands, without escaping, so a quote or backslash in
// it would change the document itself. Date, description and link are fixed and repeated in
// publishedLines(), so the two change together.
QByteArray document(const QByteArray& version) {
    return R"({"Orlavex": {"updateVersion": ")" + version +
           R"(", "updateDate": "01.02.2027", "updateDescription": "Исправления",)"
           R"( "updateDownloadLink": "https://tarvolin.example.ru/download"}})";
}

QStringList valueLines(const QString& version, const QString& date, const QString& description,
                       const QString& link) {
    return {QStringLiteral("Актуальная версия программы: ") + version,
            QStringLiteral("Дата выпуска версии: : ") + date,
            QStringLiteral("В последнем обновлении: : ") + description,
            QStringLiteral("Ссылки на загрузку актуальных версий: ") + link};
}

QStringList publishedLines(const QString& version) {
    return valueLines(version, QStringLiteral("01.02.2027"), QStringLiteral("Исправления"),
                      QStringLiteral("https://tarvolin.example.ru/download"));
}

const QStringList emptyValueLines = valueLines({}, {}, {}, {});

// The block the check writes: an empty line, the framed heading, then its lines.
QStringList block(const QStringList& lines) {
    // Five entries come before the content: two empty strings, the rule, the heading and the rule
    // again. The first content line is therefore lines()[5], and a block with one message has size
    // 6, which the tests that check a prefix count on.
    return QStringList{QString(), QString(), rule, heading, rule} + lines;
}

// Sockets and timers need the application object before they are made.
struct ApplicationReady {
    ApplicationReady() {
        // Static, because QCoreApplication keeps a reference to argc and uses argv for as long as
        // it lives, which is longer than this constructor runs.
        static int argc = 1;
        static char name[] = "update_tests";
        static char* argv[] = {name, nullptr};
        // Qt allows one application object per process, so the first run makes it and later runs
        // find it. It is not deleted and outlives each UpdateRun.
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }
};

// One program start's update check: the log it writes to, the server it asks, and the results
// it handed on to the window.
struct UpdateRun : ApplicationReady {
    // The base class is constructed before these members, so the application object exists when
    // the server and checker are made. The log is declared before the checker, which is
    // constructed from it.
    LocalHttpServer server;
    base::Log log;
    update::UpdateChecker checker{log};
    QList<update::UpdateResult> results;

    UpdateRun() {
        // Connected here, ahead of the quit connection in check(). Qt calls slots in connection
        // order, so a result is already stored when the loop is told to stop.
        QObject::connect(&checker, &update::UpdateChecker::finished,
                         [this](const update::UpdateResult& result) { results.append(result); });
    }

    // Starts the check (with whatever `meanwhile` does right after) and waits, with a bound,
    // for its one result.
    void check(const QString& endpoint, const std::function<void()>& meanwhile = nullptr) {
        checker.setEndpoint(endpoint);
        QEventLoop loop;
        QObject::connect(&checker, &update::UpdateChecker::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(30000, &loop, &QEventLoop::quit); // a guard only: Wine under load is slow
        checker.check();
        if (meanwhile)
            meanwhile();
        // The result may arrive before the loop starts, and quit() on a loop that is not running
        // is lost. exec() would then wait for the 30-second guard, so it is skipped when a result
        // is stored.
        if (results.isEmpty())
            loop.exec();
        // If the guard fired first, the size is 0 and the failure shows here. ASSERT leaves this
        // function but not the calling test. Results pile up across calls, so an UpdateRun takes
        // one check().
        ASSERT_EQ(results.size(), 1);
    }
    void checkDocument(const QByteArray& body) { check(serveUpdateDocument(server, body)); }

    // The first result; an empty one when the check never finished.
    update::UpdateResult result() const { return results.value(0); }
    QStringList offers() const {
        QStringList texts;
        for (const update::UpdateResult& r : results)
            if (!r.offer.isEmpty())
                texts.append(r.offer);
        return texts;
    }
};

TEST(UpdateCheck, OffersEveryPublishedVersionThatDiffersAsText) {
    // The running version comes from the build, so a release that bumps it keeps this table.
    const QByteArray running = appVersion.toUtf8();
    // Versions are compared as text, with no ordering and no trimming: the running version plus
    // one space is still offered. An empty published version makes no offer, though it differs.
    const struct {
        QByteArray published;
        bool offered;
    } cases[] = {{running, false}, {"0.9", true}, {running + ' ', true}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.published.constData());
        UpdateRun run;
        run.checkDocument(document(c.published));
        EXPECT_EQ(run.log.lines(), block(publishedLines(QString::fromUtf8(c.published))));
        EXPECT_EQ(run.offers().size(), c.offered ? 1 : 0);
        EXPECT_EQ(run.log.errorCount(), 0);
        EXPECT_EQ(run.server.requestedPaths, QStringList{QStringLiteral("/run.php")});
    }
}

TEST(UpdateCheck, OfferTextNamesTheVersionWithWindowsLineBreaks) {
    UpdateRun run;
    // 1.3 has to differ from the running version. If the build took that number, no offer would be
    // made and the ASSERT would stop the test.
    run.checkDocument(document("1.3"));
    ASSERT_EQ(run.offers().size(), 1);
    EXPECT_EQ(run.result().offer,
              QStringLiteral("Обнаружена новая версия!\r\nВерсия: 1.3\r\nДата сборки: 01.02.2027\r\n\r\n"
                             "Что нового: Исправления\r\n\r\nНачать загрузку новой версии?\r\n"));
    EXPECT_EQ(run.result().published.downloadLink, QStringLiteral("https://tarvolin.example.ru/download"));
}

TEST(UpdateCheck, ReadsOnlyThisProgramsEntry) {
    UpdateRun run;
    // The other program's entry comes first with a different version, so taking the first entry
    // found would show 9.9 in the log and make an offer. The own entry holds the running version,
    // and its unknown name extra is passed over.
    run.checkDocument(R"({"Other": {"updateVersion": "9.9", "updateDate": "x", "updateDescription": "y",)"
                      R"( "updateDownloadLink": "https://other.example/"}, "Orlavex": {"updateVersion": ")" +
                      appVersion.toUtf8() +
                      R"(", "updateDate": "01.02.2027", "updateDescription": "Исправления",)"
                      R"( "updateDownloadLink": "https://tarvolin.example.ru/download", "extra": 1}})");
    EXPECT_EQ(run.log.lines(), block(publishedLines(appVersion.toString())));
    EXPECT_TRUE(run.offers().isEmpty());
}

TEST(UpdateCheck, ADocumentOfTheWrongShapeIsOneErrorLine) {
    // These bodies are valid JSON of the wrong shape. Names are matched with their case, so
    // UpdateVersion does not count as updateVersion. The log gets the error line alone, without
    // the four value lines.
    const struct {
        QByteArray body;
        QString line;
    } cases[] = {
        {R"({"Orlavex": {"UpdateVersion": "1.3", "updateDate": "d", "updateDescription": "w",)"
         R"( "updateDownloadLink": "https://x.example/"}})",
         QStringLiteral("Не верный ответ сервера: в «Orlavex» нет строки «updateVersion»")},
        {R"({"Orlavex": {"updateVersion": "1.3", "updateDate": "d", "updateDescription": "w"}})",
         QStringLiteral("Не верный ответ сервера: в «Orlavex» нет строки «updateDownloadLink»")},
        {R"({"Other": {}})", QStringLiteral("Не верный ответ сервера: нет объекта «Orlavex»")},
        {R"({"Orlavex": "1.3"})", QStringLiteral("Не верный ответ сервера: нет объекта «Orlavex»")},
        {R"(["Orlavex"])", QStringLiteral("Не верный ответ сервера: ответ не является объектом JSON")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.constData());
        UpdateRun run;
        run.checkDocument(c.body);
        EXPECT_EQ(run.log.lines(), block({c.line}));
        EXPECT_EQ(run.log.errorCount(), 1);
        // Nothing is handed on in part: the body without a link does hold version 1.3, yet the
        // result's version is empty.
        EXPECT_TRUE(run.result().published.version.isEmpty());
        EXPECT_TRUE(run.offers().isEmpty());
    }
}

TEST(UpdateCheck, AnAnswerThatIsNotJsonGivesEmptyValues) {
    UpdateRun notJson;
    notJson.checkDocument("Orlavex 1.3");
    // Here the error line is followed by the four labels with empty values, and of these five
    // lines just the first counts as an error.
    EXPECT_EQ(notJson.log.lines(),
              block(QStringList{QStringLiteral("Не верный ответ сервера")} + emptyValueLines));
    EXPECT_EQ(notJson.log.errorCount(), 1);

    // An error status is an answer too: its page is read like any other body.
    UpdateRun errorPage;
    errorPage.server.answer(
        "/run.php", LocalHttpServer::Answer::page(500, "<html><body>Internal Server Error</body></html>"));
    errorPage.check(errorPage.server.url(QStringLiteral("/run.php")));
    EXPECT_EQ(errorPage.log.lines(),
              block(QStringList{QStringLiteral("Не верный ответ сервера")} + emptyValueLines));
    EXPECT_TRUE(errorPage.offers().isEmpty());
}

TEST(UpdateCheck, ReadsADocumentBehindARedirectAndAByteOrderMark) {
    UpdateRun run;
    run.server.answer("/run.php", LocalHttpServer::Answer::redirect("/current/run.php"));
    // The bytes EF BB BF are the UTF-8 byte order mark. It is not part of JSON, so it has to be
    // dropped before parsing.
    run.server.answer("/current/run.php", LocalHttpServer::Answer::json("\xEF\xBB\xBF" + document("1.2")));
    run.check(run.server.url(QStringLiteral("/run.php")));
    EXPECT_EQ(run.log.lines(), block(publishedLines(QStringLiteral("1.2"))));
    // The client may send a request again on a fresh connection (Wine's sockets under load do):
    // what counts is that the redirect was followed, once per path.
    QStringList paths = run.server.requestedPaths;
    // std::unique removes neighbouring repeats only: /run.php, /run.php, /current/run.php becomes
    // the two expected paths, while a return to /run.php after the redirect would still fail.
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    EXPECT_EQ(paths, (QStringList{QStringLiteral("/run.php"), QStringLiteral("/current/run.php")}));
}

TEST(UpdateCheck, AServerThatNeverAnswersTimesOut) {
    UpdateRun run;
    // The 300 is repeated in the expected message, so it changes in both places. It is far below
    // the 30-second guard in check(), so the checker's own deadline ends the wait.
    run.checker.setTimeoutMs(300);
    run.server.answer("/run.php", LocalHttpServer::Answer::silence());
    run.check(run.server.url(QStringLiteral("/run.php")));
    EXPECT_EQ(run.log.lines(),
              block({QStringLiteral("Сервер обновлений не ответил за отведённое время (300 мс)")}));
    EXPECT_EQ(run.log.errorCount(), 1);
}

TEST(UpdateCheck, AnAnswerBeyondTheBoundIsRefused) {
    const QString refusal = QStringLiteral("Ответ сервера обновлений длиннее 65536 байт: передача прервана");
    // 64 * 1024 is 65536 bytes, the bound named in the refusal. JSON allows spaces after the
    // value, so the padded text is still a valid document, and one more space changes nothing but
    // the length.
    const QByteArray fitting = document("1.2").leftJustified(64 * 1024, ' ');
    const struct {
        const char* name;
        LocalHttpServer::Answer answer;
        QStringList lines;
    } cases[] = {
        {"exactly the bound", LocalHttpServer::Answer::json(fitting), publishedLines(QStringLiteral("1.2"))},
        {"one byte more", LocalHttpServer::Answer::json(fitting + ' '), {refusal}},
        {"without end", LocalHttpServer::Answer::endlessBody(), {refusal}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateRun run;
        run.server.answer("/run.php", c.answer);
        run.check(run.server.url(QStringLiteral("/run.php")));
        EXPECT_EQ(run.log.lines(), block(c.lines));
        EXPECT_EQ(run.log.errorCount(), c.lines.size() == 1 ? 1 : 0);
    }
}

// A compressed answer of a megabyte that would inflate to a gigabyte is refused at the bound
// like any other, without waiting for the deadline.
TEST(UpdateCheck, ACompressedAnswerIsBoundedAsItArrives) {
    UpdateRun run;
    // Below the 30-second guard in check(), so if the deadline ended the check, the log would hold
    // a timeout message and the comparison would show it.
    run.checker.setTimeoutMs(20000);
    run.server.answer("/run.php", LocalHttpServer::Answer::compressed(qsizetype(1) << 30));
    run.check(run.server.url(QStringLiteral("/run.php")));
    EXPECT_EQ(run.log.lines(),
              block({QStringLiteral("Ответ сервера обновлений длиннее 65536 байт: передача прервана")}));
}

// A check the operator stops ends at once, as a cancel and not as an error.
TEST(UpdateCheck, ACancelledCheckEndsAtOnce) {
    UpdateRun run;
    run.server.answer("/run.php", LocalHttpServer::Answer::silence());
    // The cancel is put off by 200 ms so that it comes from inside the event loop, while the check
    // is waiting. The checker is the timer's context, so the call cannot come after the checker is
    // gone. A cancelled check still emits finished, since check() requires one result.
    run.check(run.server.url(QStringLiteral("/run.php")),
              [&run] { QTimer::singleShot(200, &run.checker, [&run] { run.checker.cancel(); }); });
    EXPECT_EQ(run.log.lines(), block({QStringLiteral("Проверка обновлений прервана оператором")}));
    EXPECT_EQ(run.log.errorCount(), 0);
    EXPECT_TRUE(run.offers().isEmpty());
}

// The deadline is for the whole check: an answer that keeps coming slowly does not extend it.
TEST(UpdateCheck, ASlowAnswerEndsAtTheDeadline) {
    UpdateRun run;
    run.checker.setTimeoutMs(300);
    run.server.answer("/run.php", LocalHttpServer::Answer::trickle(document("1.3"), 20));
    run.check(run.server.url(QStringLiteral("/run.php")));
    ASSERT_EQ(run.log.lines().size(), 6);
    // The number of bytes received depends on timing, so the text is checked up to that number. A
    // server that sends nothing gets a different message.
    EXPECT_TRUE(run.log.lines()[5].startsWith(QStringLiteral(
        "Сервер обновлений не передал ответ целиком за отведённое время (300 мс): получено байт: ")))
        << run.log.lines()[5].toStdString();
    EXPECT_EQ(run.log.errorCount(), 1);
    EXPECT_TRUE(run.offers().isEmpty());
}

TEST(UpdateCheck, TheRequestNamesTheProgramInAscii) {
    UpdateRun run;
    run.checkDocument(document("1.2"));
    ASSERT_EQ(run.server.requestHeads.size(), 1);
    const QByteArray head = run.server.requestHeads[0];
    // The line breaks on both sides make the whole header line count. The version is written out
    // here, unlike in the tests that take it from appVersion.
    EXPECT_TRUE(head.contains("\r\nUser-Agent: Tarvolin/1.2\r\n")) << head.constData();
    // Admits 1 to 0x7E. Where char is signed, bytes from 0x80 up are negative and fail c > 0;
    // where it is unsigned, they fail the upper limit.
    EXPECT_TRUE(std::all_of(head.cbegin(), head.cend(), [](char c) { return c > 0 && c < 0x7F; }));
}

// Text from the server is shown, never obeyed: no escape sequence or line break of its own
// reaches the log; the offer keeps its own line breaks only.
TEST(UpdateCheck, ControlCharactersOfTheDocumentAreShownAsPlaceholders) {
    UpdateRun run;
    run.checkDocument(R"({"Orlavex": {"updateVersion": "1.3\u001b]0;x\u0007", "updateDate": "01.02.2027",)"
                      R"( "updateDescription": "a\u001b[2J\r\nАктуальная версия программы: 9.9\u0085",)"
                      R"( "updateDownloadLink": "https://tarvolin.example.ru/download"}})");
    // Each control character becomes one U+FFFD, so the \r\n of the description gives two and the
    // text after it stays on the same line.
    EXPECT_EQ(run.log.lines(),
              block(valueLines(QStringLiteral("1.3\uFFFD]0;x\uFFFD"), QStringLiteral("01.02.2027"),
                               QStringLiteral("a\uFFFD[2J\uFFFD\uFFFDАктуальная версия программы: 9.9\uFFFD"),
                               QStringLiteral("https://tarvolin.example.ru/download"))));
    ASSERT_EQ(run.offers().size(), 1);
    EXPECT_TRUE(run.result().offer.startsWith(
        QStringLiteral("Обнаружена новая версия!\r\nВерсия: 1.3\uFFFD]0;x\uFFFD\r\n")))
        << run.result().offer.toStdString();
    // In the offer the description's \r\n stays a line break, while the escape character is still
    // replaced.
    EXPECT_TRUE(run.result().offer.contains(QStringLiteral("Что нового: a\uFFFD[2J\r\nАктуальная")));
}

TEST(UpdateCheck, NoServerIsOneErrorLine) {
    UpdateRun run;
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    // Listening for a moment makes the system pick a free port. Its number has to be read before
    // close(), after which a connection to it finds no listener.
    const quint16 port = closed.serverPort();
    closed.close();
    run.check(QStringLiteral("http://127.0.0.1:") + QString::number(port) + QStringLiteral("/run.php"));
    ASSERT_EQ(run.log.lines().size(), 6);
    EXPECT_TRUE(
        run.log.lines()[5].startsWith(QStringLiteral("Не удалось получить ответ сервера обновлений: ")))
        << run.log.lines()[5].toStdString();
    EXPECT_EQ(run.log.errorCount(), 1);
}

TEST(UpdateCheck, AnEmptyEndpointTurnsTheCheckOff) {
    UpdateRun run;
    // Two spaces count as no address. The log then holds a single line without the frame, it is
    // not an error, and check() still gets its one result.
    run.check(QStringLiteral("  "));
    EXPECT_EQ(run.log.lines(), QStringList{QStringLiteral(
                                   "Проверка обновлений отключена: адрес сервера обновлений не задан")});
    EXPECT_EQ(run.log.errorCount(), 0);
}

// The block is written when the answer is in, after whatever was logged meanwhile.
TEST(UpdateCheck, TheBlockIsNeverInterleavedWithOtherLines) {
    UpdateRun run;
    // The extra line is logged after check() has started and before the event loop runs. A heading
    // written at the start would stand above it and split the block.
    run.check(serveUpdateDocument(run.server, document("1.2")),
              [&] { run.log.line(QStringLiteral("Загрузка справочников")); });
    EXPECT_EQ(run.log.lines(), QStringList{QStringLiteral("Загрузка справочников")} +
                                   block(publishedLines(QStringLiteral("1.2"))));
}

TEST(UpdateCheck, OnlyAWebDownloadAddressIsHandedOn) {
    const struct {
        QString address;
        bool opened;
    } cases[] = {{QStringLiteral("https://tarvolin.example.ru/download"), true},
                 {QStringLiteral("http://tarvolin.example.ru/setup.exe"), true},
                 {QStringLiteral("file:///C:/Windows/System32/cmd.exe"), false},
                 {QStringLiteral("javascript:alert(1)"), false},
                 {QStringLiteral("https:no-host"), false},
                 {QString(), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        UpdateRun run;
        // No request is made: acceptOffer() gets a result filled in by hand and returns the
        // address to open, or an empty string when it refuses. A web scheme alone is not enough,
        // as https:no-host shows.
        update::UpdateResult offered;
        offered.published.downloadLink = c.address;
        EXPECT_EQ(run.checker.acceptOffer(offered), c.opened ? c.address : QString());
        EXPECT_EQ(run.log.errorCount(), c.opened ? 0 : 1);
        const QString refusal =
            QStringLiteral("Ссылка на загрузку не открыта: разрешены только адреса http и https: ");
        EXPECT_EQ(run.log.lines(), c.opened ? QStringList{} : QStringList{refusal + c.address});
    }
}

TEST(UpdateDocument, NumbersAreTakenAsWrittenAndTheFirstOfARepeatedNameCounts) {
    const struct {
        QByteArray body;
        QString version;
        QString date;
    } cases[] = {
        {R"({"Orlavex": {"updateVersion": 1.30, "updateDate": -2.5E+3, "updateDescription": "w",)"
         R"( "updateDownloadLink": "https://x.example/"}})",
         QStringLiteral("1.30"), QStringLiteral("-2.5E+3")},
        {R"({"Orlavex": {"updateVersion": "1.2", "updateDate": "d", "updateDescription": "w",)"
         R"( "updateDownloadLink": "https://x.example/", "updateVersion": "9.9"}})",
         QStringLiteral("1.2"), QStringLiteral("d")},
        {R"({"Orlavex": {"updateVersion": "1.4", "updateDate": "d", "updateDescription": "w",)"
         R"( "updateDownloadLink": "https://x.example/"}, "Orlavex": {}})",
         QStringLiteral("1.4"), QStringLiteral("d")},
        {R"({"Orlavex": {"updateVersion": "\u0031.\u0035 \ud83d\ude00\/\"", "updateDate": 0,)"
         R"( "updateDescription": "w", "updateDownloadLink": "https://x.example/"}})",
         QStringLiteral("1.5 \U0001F600/\""), QStringLiteral("0")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.constData());
        const update::UpdateDocumentReading reading = update::readUpdateDocument(c.body);
        // The ASSERT stops the test before an empty optional would be read below, and prints the
        // reader's reason.
        ASSERT_TRUE(reading.published.has_value()) << reading.failure.toStdString();
        EXPECT_EQ(reading.published->version, c.version);
        EXPECT_EQ(reading.published->date, c.date);
    }
}

TEST(UpdateDocument, TextThatIsNotStrictJsonIsAnInvalidAnswer) {
    // A well-formed entry that would be read if it stood between two braces. The first three cases
    // fail for what is added to that or left off.
    const QByteArray entry =
        R"("Orlavex": {"updateVersion": "1.3", "updateDate": "d", "updateDescription": "w",)"
        R"( "updateDownloadLink": "https://x.example/"})";
    // Several faults lie under the name a, in bodies without Orlavex. A lenient reader would
    // accept the text and report the missing object instead, so the plain message shows that the
    // whole text is held to the JSON rules.
    const QByteArray cases[] = {
        "{" + entry + "} x",                         // something after the value
        "{" + entry + ",}",                          // a trailing comma
        "{" + entry,                                 // unterminated
        "{'Orlavex': 1}",                            // single quotes
        "{\"a\": \"\x01\"}",                         // a raw control character in a string
        "{\"a\": \"\\x\"}",                          // an unknown escape
        "{\"a\": \"\\u12G4\"}",                      // a bad \u escape
        "{\"a\": 01}",                               // a leading zero
        "{\"a\": 1.}",                               // no digits after the point
        "{\"a\": tru}",                              // a cut literal
        "{\"a\": \"\xC3\x28\"}",                     // not UTF-8
        QByteArray(300, '[') + QByteArray(300, ']'), // nested deeper than is read
        "",
    };
    for (const QByteArray& body : cases) {
        SCOPED_TRACE(body.left(80).toHex(' ').constData());
        const update::UpdateDocumentReading reading = update::readUpdateDocument(body);
        EXPECT_FALSE(reading.published.has_value());
        EXPECT_EQ(reading.failure, QStringLiteral("Не верный ответ сервера"));
        EXPECT_TRUE(reading.showValues);
    }
}

TEST(UpdateDocument, AValueThatIsNeitherStringNorNumberIsMissing) {
    // Each value is valid JSON, so the fault is that the entry lacks a usable updateDate. A number
    // is taken, as the 0 in a test above shows.
    for (const QByteArray value : {"true", "null", "[]", "{}"}) {
        SCOPED_TRACE(value.constData());
        const update::UpdateDocumentReading reading = update::readUpdateDocument(
            R"({"Orlavex": {"updateVersion": "1.3", "updateDate": )" + value +
            R"(, "updateDescription": "w", "updateDownloadLink": "https://x.example/"}})");
        EXPECT_FALSE(reading.published.has_value());
        EXPECT_EQ(reading.failure,
                  QStringLiteral("Не верный ответ сервера: в «Orlavex» нет строки «updateDate»"));
        EXPECT_FALSE(reading.showValues);
    }
}

// The command line waits for the answer, logs the same block, and opens nothing; an error
// line of the check makes its exit status 1.
TEST(UpdateCheck, CommandLineStepLogsTheBlock) {
    const struct {
        QByteArray body;
        QStringList lines;
        int status;
    } cases[] = {{document("1.3"), publishedLines(QStringLiteral("1.3")), 0},
                 {"<html>", QStringList{QStringLiteral("Не верный ответ сервера")} + emptyValueLines, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.constData());
        UpdateRun run;
        const QString endpoint = serveUpdateDocument(run.server, c.body);
        QTemporaryDir home;
        QProcess cli;
        // Waiting in an event loop keeps this process handling its sockets and timers while the
        // child runs; a blocking wait would leave them unserved.
        QEventLoop loop;
        QObject::connect(&cli, &QProcess::finished, &loop, &QEventLoop::quit);
        // QProcess does not emit finished for a program that fails to start, so this timer ends
        // the wait then too.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        cli.start(QStringLiteral(TARVOLIN_CLI),
                  {QStringLiteral("--home"), home.path(), QStringLiteral("check-update"),
                   QStringLiteral("--url"), endpoint});
        loop.exec();
        ASSERT_EQ(cli.state(), QProcess::NotRunning);
        EXPECT_EQ(cli.exitCode(), c.status) << cli.readAllStandardError().toStdString();
        const QString out = QString::fromUtf8(cli.readAllStandardOutput());
        // Only the end of the output is fixed, so lines before the block are allowed and lines
        // after it are not.
        EXPECT_TRUE(out.endsWith(block(c.lines).join(u'\n') + u'\n')) << out.toStdString();
        EXPECT_EQ(run.server.requestedPaths, QStringList{QStringLiteral("/run.php")});
    }
}

#ifdef Q_OS_UNIX
// Ctrl+C while the command line waits for the server ends the check and the run at once.
TEST(UpdateCheck, CtrlCStopsTheCommandLineCheck) {
    UpdateRun run;
    run.server.answer("/run.php", LocalHttpServer::Answer::silence());
    QTemporaryDir home;
    QProcess cli;
    QEventLoop loop;
    QObject::connect(&cli, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit); // the check itself would wait 60 s
    QTimer asked;
    QObject::connect(&asked, &QTimer::timeout, &loop, [&] {
        // Polled every 10 ms, because the signal has to wait for the request: sent earlier, it
        // could reach the program before the check is waiting.
        if (!run.server.requestedPaths.isEmpty()) {
            asked.stop();
            ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
        }
    });
    asked.start(10);
    // A further word, clear, follows the address. The output must still end with the block, so
    // nothing may be printed after the cancel.
    cli.start(QStringLiteral(TARVOLIN_CLI),
              {QStringLiteral("--home"), home.path(), QStringLiteral("check-update"), QStringLiteral("--url"),
               run.server.url(QStringLiteral("/run.php")), QStringLiteral("clear")});
    loop.exec();
    ASSERT_EQ(cli.state(), QProcess::NotRunning);
    // 128 plus 2, the number of SIGINT, following the shell convention for a program stopped by
    // Ctrl+C.
    EXPECT_EQ(cli.exitCode(), 130);
    const QString out = QString::fromUtf8(cli.readAllStandardOutput());
    EXPECT_TRUE(
        out.endsWith(block({QStringLiteral("Проверка обновлений прервана оператором")}).join(u'\n') + u'\n'))
        << out.toStdString();
}
#endif

} // namespace
