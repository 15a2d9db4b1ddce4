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
    if (!answer.contentEncoding.isEmpty())
        head += "Content-Encoding: " + answer.contentEncoding + "\r\n";
    // An endless body has no length: it runs until the connection closes.
    if (!answer.endless)
        head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    return head + "Connection: close\r\n\r\n";
}

// Huffman codes go into the stream from their first bit, the stream's bytes from their lowest bit.
class BitWriter {
public:
    void put(quint32 bits, int count) {
        pending_ |= bits << pendingCount_;
        for (pendingCount_ += count; pendingCount_ >= 8; pendingCount_ -= 8, pending_ >>= 8)
            bytes_.append(char(pending_ & 0xff));
    }
    void putCode(quint32 code, int length) {
        quint32 reversed = 0;
        for (int i = 0; i < length; ++i)
            reversed |= ((code >> i) & 1u) << (length - 1 - i);
        put(reversed, length);
    }
    QByteArray finish() {
        if (pendingCount_ > 0)
            bytes_.append(char(pending_ & 0xff));
        return bytes_;
    }

private:
    QByteArray bytes_;
    quint32 pending_ = 0;
    int pendingCount_ = 0;
};

// Writes the code lengths of the block's codes: the literal/length code uses the blank (2 bits),
// the end of the block (2 bits) and the length 258 (1 bit); the distance code has only distance
// 1 (1 bit). The lengths are written in the code-length code, where 1, 2, 17 and 18 (runs of
// zeros) have 2 bits each.
void putBlankCodes(BitWriter& stream) {
    stream.put(29, 5); // 286 literal/length codes
    stream.put(0, 5);  // 1 distance code
    stream.put(14, 4); // 18 code-length codes, in their odd order:
    for (int length : {0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2})
        stream.put(quint32(length), 3);
    const auto one = [&] { stream.putCode(0b00, 2); };
    const auto two = [&] { stream.putCode(0b01, 2); };
    const auto zeros = [&](int count) { // 11 to 138
        stream.putCode(0b11, 2);
        stream.put(quint32(count - 11), 7);
    };
    zeros(32);  // 0..31
    two();      // 32, the blank
    zeros(138); // 33..170
    zeros(85);  // 171..255
    two();      // 256, the end
    zeros(28);  // 257..284
    one();      // 285, the length 258
    one();      // distance 1
}

// A zlib stream of about `size` blanks: one blank, then copies of 258 bytes from one byte back,
// two bits each, as densely as the format allows. Made by hand, as no compressor is at hand here.
QByteArray deflatedBlanks(qsizetype size) {
    const qsizetype copies = (size - 1) / 258;
    BitWriter stream;
    stream.put(1, 1); // the last block
    stream.put(2, 2); // of codes of its own
    putBlankCodes(stream);
    stream.putCode(0b10, 2); // the blank
    for (qsizetype i = 0; i < copies; ++i)
        stream.putCode(0b00, 2); // length 258, distance 1
    stream.putCode(0b11, 2);     // the end
    // Adler-32 of the blanks, in closed form.
    const quint64 n = quint64(1 + copies * 258);
    const quint64 modulus = 65521;
    const quint64 a = (1 + n * ' ') % modulus;
    const quint64 b = (n + ' ' * ((n * (n + 1) / 2) % modulus)) % modulus;
    const quint32 adler = quint32((b << 16) | a);
    QByteArray zlib = "\x78\x01" + stream.finish();
    for (int shift = 24; shift >= 0; shift -= 8)
        zlib.append(char((adler >> shift) & 0xff));
    return zlib;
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

LocalHttpServer::Answer LocalHttpServer::Answer::compressed(qsizetype size) {
    Answer answer = json(deflatedBlanks(size));
    answer.contentEncoding = "deflate";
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
    // The answer says "Connection: close" and its length: the client hangs up once it has read it.
    // Closing from here instead races the client's reading on some socket layers (Wine's under load
    // saw the connection end before the answer and asked again).
    socket->write(answer.body);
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
        if (*sent == body.size())
            return timer->stop();
        socket->write(body.mid((*sent)++, 1));
    });
    timer->start(answer.byteIntervalMs);
}

QString serveUpdateDocument(LocalHttpServer& server, const QByteArray& body) {
    server.answer("/run.php", LocalHttpServer::Answer::json(body));
    return server.url(QStringLiteral("/run.php"));
}
