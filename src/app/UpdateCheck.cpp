#include "app/TF_function.h"
#include "app/UpdateDocument.h"
#include "app/VisibleText.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {

// The document is a few hundred bytes; an answer beyond this is refused as it arrives, so an
// endless one cannot fill the memory.
constexpr qsizetype maxAnswerBytes = 64 * 1024;

// How the check ended: a line naming what went wrong (empty when all went well), and whether
// the four lines of the published values follow it.
struct UpdateOutcome {
    QString failure;
    bool showValues = true;
};

// What happened to the one request of a check, as it went.
struct RequestState {
    QByteArray body;
    bool tooLarge = false;
    bool deadlinePassed = false;
};

// A reply that carries an HTTP status is an answer whatever the status: its body is read.
// Failures below HTTP (connection, TLS, proxy) are not, even after a status came.
bool isTransportFailure(const QNetworkReply& reply) {
    const QNetworkReply::NetworkError error = reply.error();
    if (error == QNetworkReply::NoError)
        return false;
    const bool hasStatus = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    return !hasStatus || error < QNetworkReply::ContentAccessDenied;
}

QString deadlineFailure(const QNetworkReply& reply, const RequestState& state, int timeoutMs) {
    const QString limit =
        QStringLiteral(" за отведённое время (") + QString::number(timeoutMs) + QStringLiteral(" мс)");
    if (!reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return QStringLiteral("Сервер обновлений не ответил") + limit;
    return QStringLiteral("Сервер обновлений не передал ответ целиком") + limit +
           QStringLiteral(": получено байт: ") + QString::number(state.body.size());
}

QString offerText(const AppData& data) {
    const QString lineBreak = QStringLiteral("\r\n");
    return QStringLiteral("Обнаружена новая версия!") + lineBreak + QStringLiteral("Версия: ") +
           data.appActualVersion + lineBreak + QStringLiteral("Дата сборки: ") + data.appActualBuildDate +
           lineBreak + lineBreak + QStringLiteral("Что нового: ") + data.appActualDesctiption + lineBreak +
           lineBreak + QStringLiteral("Начать загрузку новой версии?") + lineBreak;
}

// The whole update block goes to the log at once, so no other operation's lines come between.
void logUpdateBlock(TF_function& f, const UpdateOutcome& outcome) {
    f.log(QString());
    f.logCap(QStringLiteral("Проверка обновлений программы через интернет"));
    if (!outcome.failure.isEmpty())
        f.logError(outcome.failure);
    if (!outcome.showValues)
        return;
    f.log(QStringLiteral("Актуальная версия программы: ") + f.data.appActualVersion);
    f.log(QStringLiteral("Дата выпуска версии: : ") + f.data.appActualBuildDate);
    f.log(QStringLiteral("В последнем обновлении: : ") + f.data.appActualDesctiption);
    f.log(QStringLiteral("Ссылки на загрузку актуальных версий: ") + f.data.appActualDownloadLink);
}

// Reads the document into `data`; the values are stored only when the entry is complete, so
// a half-read answer leaves nothing behind.
UpdateOutcome readAnswer(const QByteArray& body, AppData& data) {
    const UpdateDocumentReading reading = readUpdateDocument(body);
    if (reading.published) {
        data.appActualVersion = reading.published->version;
        data.appActualBuildDate = reading.published->date;
        data.appActualDesctiption = reading.published->description;
        data.appActualDownloadLink = reading.published->downloadLink;
    }
    return {reading.failure, reading.showValues};
}

UpdateOutcome readReply(QNetworkReply& reply, RequestState& state, TF_function& f) {
    if (state.tooLarge)
        return {QStringLiteral("Ответ сервера обновлений длиннее ") + QString::number(maxAnswerBytes) +
                    QStringLiteral(" байт: передача прервана"),
                false};
    if (state.deadlinePassed)
        return {deadlineFailure(reply, state, f.updateTimeoutMs), false};
    if (isTransportFailure(reply))
        return {QStringLiteral("Не удалось получить ответ сервера обновлений: ") + reply.errorString(),
                false};
    return readAnswer(state.body, f.data);
}

// Takes what has arrived; once the answer outgrows the bound the transfer is aborted.
void gatherAnswer(QNetworkReply& reply, RequestState& state) {
    if (state.tooLarge)
        return;
    state.body += reply.read(maxAnswerBytes + 1 - state.body.size());
    if (state.body.size() > maxAnswerBytes) {
        state.tooLarge = true;
        state.body.clear();
        reply.abort();
    }
}

QNetworkRequest updateRequest(const QString& endpoint) {
    QNetworkRequest request{QUrl(endpoint)};
    // A header value is ASCII: the program's Latin name, not its Cyrillic one.
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Tarvolin/") + appVersion.toString());
    return request;
}

} // namespace

void TF_function::chechkAppUpdate() {
    const QString endpoint = updateEndpoint.trimmed();
    if (endpoint.isEmpty()) {
        log(QStringLiteral("Проверка обновлений отключена: адрес сервера обновлений не задан"));
        emit appUpdateCheckFinished();
        return;
    }

    auto* network = new QNetworkAccessManager(this);
    QNetworkReply* reply = network->get(updateRequest(endpoint));
    // Qt holds no more of the answer than the bound allows before it is taken.
    reply->setReadBufferSize(maxAnswerBytes + 1);
    auto state = std::make_shared<RequestState>();
    connect(reply, &QNetworkReply::readyRead, network, [reply, state] { gatherAnswer(*reply, *state); });

    // One deadline for the whole check: connecting, waiting and receiving together.
    auto* deadline = new QTimer(network);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, network, [reply, state] {
        state->deadlinePassed = true;
        reply->abort();
    });
    deadline->start(updateTimeoutMs);

    connect(reply, &QNetworkReply::finished, this, [this, network, reply, deadline, state] {
        deadline->stop();
        gatherAnswer(*reply, *state);
        const UpdateOutcome outcome = readReply(*reply, *state, *this);
        network->deleteLater();
        logUpdateBlock(*this, outcome);
        const QString& version = data.appActualVersion;
        if (outcome.failure.isEmpty() && !version.isEmpty() && version != appVersion)
            emit appUpdateOffered(visibleText(offerText(data), LineBreaks::Kept));
        emit appUpdateCheckFinished();
    });
}

void TF_function::acceptAppUpdate() {
    const QString& address = data.appActualDownloadLink;
    const QUrl url(address);
    const bool web = url.scheme() == QStringLiteral("http") || url.scheme() == QStringLiteral("https");
    if (!web || !url.isValid() || url.host().isEmpty()) {
        logError(QStringLiteral("Ссылка на загрузку не открыта: разрешены только адреса http и https: ") +
                 address);
        return;
    }
    emit appUpdateDownloadRequested(address);
}
