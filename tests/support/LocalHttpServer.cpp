#include "support/LocalHttpServer.h"

#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace {

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    default:
        return "Error";
    }
}

QByteArray responseHead(const LocalHttpServer::Answer& answer) {
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonPhrase(answer.status) + "\r\n";
    head += "Content-Type: " + answer.contentType + "\r\n";
    if (!answer.location.isEmpty())
        head += "Location: " + answer.location + "\r\n";
    // An endless body has no length: it runs until the connection closes.
    if (!answer.endless)
        head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    return head + "Connection: close\r\n\r\n";
}

} // namespace

LocalHttpServer::Answer LocalHttpServer::Answer::json(const QByteArray& body) {
    Answer answer;
    answer.body = body;
    return answer;
}

LocalHttpServer::Answer LocalHttpServer::Answer::page(int status, const QByteArray& html) {
    Answer answer;
    answer.status = status;
    answer.body = html;
    answer.contentType = "text/html";
    return answer;
}

LocalHttpServer::Answer LocalHttpServer::Answer::redirect(const QByteArray& location) {
    Answer answer = page(302, {});
    answer.location = location;
    return answer;
}

LocalHttpServer::Answer LocalHttpServer::Answer::silence() {
    Answer answer;
    answer.silent = true;
    return answer;
}

LocalHttpServer::Answer LocalHttpServer::Answer::endlessBody() {
    Answer answer;
    answer.endless = true;
    return answer;
}

LocalHttpServer::Answer LocalHttpServer::Answer::trickle(const QByteArray& body, int byteIntervalMs) {
    Answer answer = json(body);
    answer.byteIntervalMs = byteIntervalMs;
    return answer;
}

LocalHttpServer::LocalHttpServer() {
    server_.listen(QHostAddress::LocalHost);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection())
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
    });
}

void LocalHttpServer::answer(const QByteArray& path, const Answer& answer) {
    answers_.insert(path, answer);
}

QString LocalHttpServer::url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:") + QString::number(server_.serverPort()) + path;
}

// Answers once the request's head is complete; the request line names the path.
void LocalHttpServer::serve(QTcpSocket* socket) {
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    if (!request.contains("\r\n\r\n"))
        return;
    const QByteArray path = request.left(request.indexOf("\r\n")).split(' ').value(1);
    requestedPaths.append(QString::fromLatin1(path));
    requestHeads.append(request.left(request.indexOf("\r\n\r\n")));
    const Answer answer = answers_.value(path, Answer::page(404, "<html>Not Found</html>"));
    if (answer.silent)
        return;
    socket->write(responseHead(answer));
    if (answer.endless)
        return sendEndlessly(socket);
    if (answer.byteIntervalMs > 0)
        return trickle(socket, answer);
    socket->write(answer.body);
    socket->disconnectFromHost();
}

// Each time the last piece has gone out, another follows, until the client hangs up.
void LocalHttpServer::sendEndlessly(QTcpSocket* socket) {
    const QByteArray piece(16 * 1024, ' ');
    socket->write(piece);
    connect(socket, &QTcpSocket::bytesWritten, socket, [socket, piece] {
        if (socket->bytesToWrite() == 0)
            socket->write(piece);
    });
}

void LocalHttpServer::trickle(QTcpSocket* socket, const Answer& answer) {
    auto* timer = new QTimer(socket);
    auto sent = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, socket, [socket, timer, sent, body = answer.body] {
        if (*sent == body.size()) {
            timer->stop();
            socket->disconnectFromHost();
            return;
        }
        socket->write(body.mid((*sent)++, 1));
    });
    timer->start(answer.byteIntervalMs);
}

QString serveUpdateDocument(LocalHttpServer& server, const QByteArray& body) {
    server.answer("/run.php", LocalHttpServer::Answer::json(body));
    return server.url(QStringLiteral("/run.php"));
}
