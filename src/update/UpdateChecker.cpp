#include "update/UpdateChecker.h"

#include "base/Log.h"
#include "base/VisibleText.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace update {

namespace {

// The document is a few hundred bytes; an answer beyond this is refused as it arrives, so an
// endless one cannot fill the memory.
constexpr qsizetype maxAnswerBytes = 64 * 1024;

// How the check ended: a line naming what went wrong (empty when all went well), and whether
// the four lines of the published values follow it. A check the operator stopped is no error.
struct UpdateOutcome {
    QString failure;
    bool showValues = true;
    bool cancelled = false;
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

} // namespace

// What happened to the one request of a check, as it went.
struct UpdateRequestState {
    QByteArray body;
    bool tooLarge = false;
    bool deadlinePassed = false;
    bool cancelled = false;
};

namespace {

using RequestState = UpdateRequestState;

QString deadlineFailure(const QNetworkReply& reply, const RequestState& state, int timeoutMs) {
    const QString limit =
        QStringLiteral(" за отведённое время (") + QString::number(timeoutMs) + QStringLiteral(" мс)");
    if (!reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return QStringLiteral("Сервер обновлений не ответил") + limit;
    return QStringLiteral("Сервер обновлений не передал ответ целиком") + limit +
           QStringLiteral(": получено байт: ") + QString::number(state.body.size());
}

QString offerText(const PublishedUpdate& published) {
    const QString lineBreak = QStringLiteral("\r\n");
    return QStringLiteral("Обнаружена новая версия!") + lineBreak + QStringLiteral("Версия: ") +
           published.version + lineBreak + QStringLiteral("Дата сборки: ") + published.date + lineBreak +
           lineBreak + QStringLiteral("Что нового: ") + published.description + lineBreak + lineBreak +
           QStringLiteral("Начать загрузку новой версии?") + lineBreak;
}

void writeUpdateBlock(base::Log& log, const UpdateOutcome& outcome, const PublishedUpdate& published) {
    log.line(QString());
    log.heading(QStringLiteral("Проверка обновлений программы через интернет"));
    if (outcome.cancelled)
        log.line(outcome.failure);
    else if (!outcome.failure.isEmpty())
        log.error(outcome.failure);
    if (!outcome.showValues)
        return;
    log.line(QStringLiteral("Актуальная версия программы: ") + published.version);
    log.line(QStringLiteral("Дата выпуска версии: : ") + published.date);
    log.line(QStringLiteral("В последнем обновлении: : ") + published.description);
    log.line(QStringLiteral("Ссылки на загрузку актуальных версий: ") + published.downloadLink);
}

// The whole update block goes to the log at once: no line of an operation running on the worker
// comes between. Returns the error line it logged, if any.
QStringList logUpdateBlock(base::Log& log, const UpdateOutcome& outcome, const PublishedUpdate& published) {
    QStringList errors;
    log.together([&] {
        const qsizetype from = log.lineCount();
        writeUpdateBlock(log, outcome, published);
        errors = log.errorsSince(from);
    });
    return errors;
}

// Reads the document; the values are taken only when the entry is complete, so a half-read
// answer leaves nothing behind.
UpdateOutcome readAnswer(const QByteArray& body, PublishedUpdate& published) {
    const UpdateDocumentReading reading = readUpdateDocument(body);
    if (reading.published)
        published = *reading.published;
    return {reading.failure, reading.showValues};
}

UpdateOutcome readReply(QNetworkReply& reply, RequestState& state, int timeoutMs,
                        PublishedUpdate& published) {
    if (state.cancelled)
        return {QStringLiteral("Проверка обновлений прервана оператором"), false, true};
    if (state.tooLarge)
        return {QStringLiteral("Ответ сервера обновлений длиннее ") + QString::number(maxAnswerBytes) +
                    QStringLiteral(" байт: передача прервана"),
                false};
    if (state.deadlinePassed)
        return {deadlineFailure(reply, state, timeoutMs), false};
    if (isTransportFailure(reply))
        return {QStringLiteral("Не удалось получить ответ сервера обновлений: ") + reply.errorString(),
                false};
    return readAnswer(state.body, published);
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
    // The answer comes as it is, so that the bound counts the bytes that arrive: a compressed
    // answer that inflates to gigabytes is refused at the bound like any other. (Qt's own
    // inflating also stops for good once the read buffer is full, until the deadline.)
    request.setRawHeader("Accept-Encoding", "identity");
    return request;
}

} // namespace

// One network manager for every check of this checker: each manager runs a thread of its own for
// its connections, which is started once and stopped once, not for every check.
UpdateChecker::UpdateChecker(base::Log& log, QObject* parent)
    : QObject(parent), log_(log), network_(new QNetworkAccessManager(this)) {}

void UpdateChecker::check() {
    const QString endpoint = endpoint_.trimmed();
    if (endpoint.isEmpty()) {
        log_.line(QStringLiteral("Проверка обновлений отключена: адрес сервера обновлений не задан"));
        emit finished({});
        return;
    }

    QNetworkReply* reply = network_->get(updateRequest(endpoint));
    // Qt holds no more of the answer than the bound allows before it is taken.
    reply->setReadBufferSize(maxAnswerBytes + 1);
    auto state = std::make_shared<RequestState>();
    connect(reply, &QNetworkReply::readyRead, reply, [reply, state] { gatherAnswer(*reply, *state); });

    // One deadline for the whole check: connecting, waiting and receiving together.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, [reply, state] {
        state->deadlinePassed = true;
        reply->abort();
    });
    deadline->start(timeoutMs_);

    pendingReply_ = reply;
    pendingState_ = state;
    connect(reply, &QNetworkReply::finished, this, [this, reply, deadline, state] {
        deadline->stop();
        pendingReply_.clear();
        pendingState_.reset();
        takeReply(*reply, *state);
        reply->deleteLater();
    });
}

void UpdateChecker::cancel() {
    if (!pendingReply_)
        return;
    pendingState_->cancelled = true;
    pendingReply_->abort();
}

void UpdateChecker::takeReply(QNetworkReply& reply, UpdateRequestState& state) {
    gatherAnswer(reply, state);
    UpdateResult result;
    const UpdateOutcome outcome = readReply(reply, state, timeoutMs_, result.published);
    result.errors = logUpdateBlock(log_, outcome, result.published);
    result.cancelled = outcome.cancelled;
    const QString& version = result.published.version;
    if (outcome.failure.isEmpty() && !version.isEmpty() && version != appVersion)
        result.offer = base::visibleText(offerText(result.published), base::LineBreaks::Kept);
    emit finished(result);
}

QString UpdateChecker::acceptOffer(const UpdateResult& result) {
    const QString& address = result.published.downloadLink;
    const QUrl url(address);
    const bool web = url.scheme() == QStringLiteral("http") || url.scheme() == QStringLiteral("https");
    if (!web || !url.isValid() || url.host().isEmpty()) {
        log_.error(QStringLiteral("Ссылка на загрузку не открыта: разрешены только адреса http и https: ") +
                   address);
        return QString();
    }
    return address;
}

} // namespace update
