#pragma once

#include "base/Outcome.h"
#include "config/ProgramConstants.h"
#include "update/UpdateDocument.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace base {
class Log;
} // namespace base

namespace update {

struct UpdateRequestState;

// What one update check found: the values the endpoint published for this program (empty when
// the check failed), and the question to put to the operator when they name a newer version
// (empty otherwise). As an outcome it holds the error line the check logged, or that the
// operator stopped it.
struct UpdateResult : base::Outcome {
    PublishedUpdate published;
    QString offer;
};

// Asks the update endpoint which version is current. The request goes out at once and the
// check returns; the whole update block is logged when the answer or the failure arrives,
// then `finished` carries the result. The answer is bounded in size and the whole check in time.
class UpdateChecker : public QObject {
    Q_OBJECT

public:
    explicit UpdateChecker(base::Log& log, QObject* parent = nullptr);

    // The address asked; empty turns the check off.
    void setEndpoint(const QString& endpoint) { endpoint_ = endpoint; }
    const QString& endpoint() const { return endpoint_; }
    // How long the whole check may take, from the request to the last byte of the answer.
    void setTimeoutMs(int timeoutMs) { timeoutMs_ = timeoutMs; }

    void check();
    // Stops a check under way at once: the block says it was stopped, `finished` follows.
    void cancel();
    // The operator accepted the offer: the download address when it is a web address; otherwise
    // an error line is logged and the address is empty.
    QString acceptOffer(const UpdateResult& result);

signals:
    void finished(const update::UpdateResult& result);

private:
    void takeReply(QNetworkReply& reply, UpdateRequestState& state);

    base::Log& log_;
    QNetworkAccessManager* network_;
    QPointer<QNetworkReply> pendingReply_;
    std::shared_ptr<UpdateRequestState> pendingState_;
    QString endpoint_ = appUpdateLink.toString();
    int timeoutMs_ = 60000;
};

} // namespace update
