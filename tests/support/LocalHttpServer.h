#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTcpServer>

// An HTTP/1.1 server on 127.0.0.1 for the update check tests: it answers each path with the
// answer set for it (404 for others), or, for a silent answer, accepts and never replies. A
// hostile answer sends its body without end, or one byte at a time at an interval.
class LocalHttpServer : public QObject {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json; charset=utf-8";
        QByteArray location;        // Location header of a redirect
        QByteArray contentEncoding; // Content-Encoding header: the body is sent as it is given
        bool silent = false;
        bool endless = false;
        int byteIntervalMs = 0; // above zero: the body goes out one byte per interval

        static Answer json(const QByteArray& body);
        static Answer page(int status, const QByteArray& html);
        static Answer redirect(const QByteArray& location);
        static Answer silence();
        static Answer endlessBody();
        static Answer trickle(const QByteArray& body, int byteIntervalMs);
        // A body that inflates to about `size` blanks, sent compressed (a thousandth of that).
        static Answer compressed(qsizetype size);
    };

    LocalHttpServer();
    void answer(const QByteArray& path, const Answer& answer);
    // The address of a path on this server, e.g. url("/run.php").
    QString url(const QString& path) const;
    // The paths asked for, in order, and the heads of those requests.
    QStringList requestedPaths;
    QList<QByteArray> requestHeads;

private:
    void serve(QTcpSocket* socket);
    void sendEndlessly(QTcpSocket* socket);
    void trickle(QTcpSocket* socket, const Answer& answer);

    QTcpServer server_;
    QHash<QByteArray, Answer> answers_;
};

// A server with one answer for "/run.php": `body` with status 200.
QString serveUpdateDocument(LocalHttpServer& server, const QByteArray& body);
