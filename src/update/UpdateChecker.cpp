#include "update/UpdateChecker.h"

#include "base/Log.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <array>

namespace {

const QString invalidAnswer = QStringLiteral("Не верный ответ сервера");
const QString identificator = appUpdateIdentificator.toString();

// How the check ended: a line naming what went wrong (empty when all went well), and whether
// the four lines of the published values follow it.
struct UpdateOutcome {
    QString failure;
    bool showValues = true;
};

QString wrongShape(const QString& what) {
    return invalidAnswer + QStringLiteral(": ") + what;
}

// Reads this program's entry of the update document into `data`. The values are stored only
// when the entry is complete, so a half-read answer leaves nothing behind.
UpdateOutcome readUpdateDocument(QByteArray body, UpdateResult& result) {
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return {invalidAnswer, true};
    if (!document.isObject())
        return {wrongShape(QStringLiteral("ответ не является объектом JSON")), false};
    const QJsonValue entry = document.object().value(identificator);
    if (!entry.isObject())
        return {wrongShape(QStringLiteral("нет объекта «") + identificator + QStringLiteral("»")), false};

    const std::array<QString, 4> names = {QStringLiteral("updateVersion"), QStringLiteral("updateDate"),
                                          QStringLiteral("updateDescription"),
                                          QStringLiteral("updateDownloadLink")};
    std::array<QString, 4> values;
    for (size_t i = 0; i < names.size(); ++i) {
        const QJsonValue value = entry.toObject().value(names[i]);
        if (!value.isString())
            return {wrongShape(QStringLiteral("в «") + identificator + QStringLiteral("» нет строки «") +
                               names[i] + QStringLiteral("»")),
                    false};
        values[i] = value.toString();
    }
    result.version = values[0];
    result.buildDate = values[1];
    result.description = values[2];
    result.downloadLink = values[3];
    return {};
}

// A reply that carries an HTTP status is an answer whatever the status: its body is read.
// Failures below HTTP (connection, time-out, TLS, proxy) are not, even after a status came.
bool isTransportFailure(const QNetworkReply& reply) {
    const QNetworkReply::NetworkError error = reply.error();
    if (error == QNetworkReply::NoError)
        return false;
    const bool hasStatus = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    return !hasStatus || error < QNetworkReply::ContentAccessDenied;
}

QString transportFailure(const QNetworkReply& reply, int timeoutMs) {
    if (reply.error() == QNetworkReply::OperationCanceledError ||
        reply.error() == QNetworkReply::TimeoutError)
        return QStringLiteral("Сервер обновлений не ответил за отведённое время (") +
               QString::number(timeoutMs) + QStringLiteral(" мс)");
    return QStringLiteral("Не удалось получить ответ сервера обновлений: ") + reply.errorString();
}

QString offerText(const UpdateResult& result) {
    const QString lineBreak = QStringLiteral("\r\n");
    return QStringLiteral("Обнаружена новая версия!") + lineBreak + QStringLiteral("Версия: ") + result.version +
           lineBreak + QStringLiteral("Дата сборки: ") + result.buildDate + lineBreak + lineBreak +
           QStringLiteral("Что нового: ") + result.description + lineBreak +
           lineBreak + QStringLiteral("Начать загрузку новой версии?") + lineBreak;
}

// The whole update block goes to the log at once, so no other operation's lines come between.
void logUpdateBlock(Log& log, const UpdateOutcome& outcome, const UpdateResult& result) {
    log.line(QString());
    log.heading(QStringLiteral("Проверка обновлений программы через интернет"));
    if (!outcome.failure.isEmpty())
        log.error(outcome.failure);
    if (!outcome.showValues)
        return;
    log.line(QStringLiteral("Актуальная версия программы: ") + result.version);
    log.line(QStringLiteral("Дата выпуска версии: : ") + result.buildDate);
    log.line(QStringLiteral("В последнем обновлении: : ") + result.description);
    log.line(QStringLiteral("Ссылки на загрузку актуальных версий: ") + result.downloadLink);
}

} // namespace

UpdateChecker::UpdateChecker(Log& log, QObject* parent) : QObject(parent), log_(log) {}

void UpdateChecker::check() {
    const QString endpoint = endpoint_.trimmed();
    if (endpoint.isEmpty()) {
        log_.line(QStringLiteral("Проверка обновлений отключена: адрес сервера обновлений не задан"));
        emit finished({});
        return;
    }

    auto* network = new QNetworkAccessManager(this);
    QNetworkRequest request{QUrl(endpoint)};
    request.setTransferTimeout(timeoutMs_);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      appName.toString() + QStringLiteral("/") + appVersion.toString());
    QNetworkReply* reply = network->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, network, reply] {
        takeReply(*reply);
        network->deleteLater();
    });
}

void UpdateChecker::takeReply(QNetworkReply& reply) {
    UpdateResult result;
    const UpdateOutcome outcome = isTransportFailure(reply) ? UpdateOutcome{transportFailure(reply, timeoutMs_), false}
                                                            : readUpdateDocument(reply.readAll(), result);
    logUpdateBlock(log_, outcome, result);
    if (outcome.failure.isEmpty() && !result.version.isEmpty() && result.version != appVersion)
        result.offer = offerText(result);
    emit finished(result);
}

QString UpdateChecker::acceptOffer(const UpdateResult& result) {
    const QString& address = result.downloadLink;
    const QUrl url(address);
    const bool web = url.scheme() == QStringLiteral("http") || url.scheme() == QStringLiteral("https");
    if (!web || !url.isValid() || url.host().isEmpty()) {
        log_.error(QStringLiteral("Ссылка на загрузку не открыта: разрешены только адреса http и https: ") +
                   address);
        return QString();
    }
    return address;
}
