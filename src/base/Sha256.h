#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

namespace base {

// SHA-256 as the system's cryptographic library computes it, with the processor's own
// instructions where it has them: a package of a million records is close to a gigabyte, which
// a portable implementation takes seconds to digest. OpenSSL's libcrypto on Linux, CNG (bcrypt)
// on Windows.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void addData(QByteArrayView bytes);
    // The 32 bytes of the digest of everything added; nothing may be added after.
    QByteArray result();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace base
