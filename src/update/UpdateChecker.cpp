#include "app/TF_function.h"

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
UpdateOutcome readUpdateDocument(QByteArray body, AppData& data) {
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
    data.appActualVersion = values[0];
    data.appActualBuildDate = values[1];
    data.appActualDesctiption = values[2];
    data.appActualDownloadLink = values[3];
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

UpdateOutcome readReply(QNetworkReply& reply, TF_function& f) {
    if (isTransportFailure(reply))
        return {transportFailure(reply, f.updateTimeoutMs), false};
    return readUpdateDocument(reply.readAll(), f.data);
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
    QNetworkRequest request{QUrl(endpoint)};
    request.setTransferTimeout(updateTimeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      appName.toString() + QStringLiteral("/") + appVersion.toString());
    QNetworkReply* reply = network->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, network, reply] {
        const UpdateOutcome outcome = readReply(*reply, *this);
        network->deleteLater();
        logUpdateBlock(*this, outcome);
        const QString& version = data.appActualVersion;
        if (outcome.failure.isEmpty() && !version.isEmpty() && version != appVersion)
            emit appUpdateOffered(offerText(data));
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
