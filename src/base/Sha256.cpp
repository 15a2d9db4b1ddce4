/*
 * Computes a SHA-256 digest piece by piece through a back end chosen at compile time, CNG on
 * Windows and OpenSSL elsewhere. The constructor prepares the hash in State, addData() feeds it
 * and result() ends it. A failure in any of these steps goes through require() and throws, so no
 * wrong digest is returned.
 */
#include "base/Sha256.h"

#include <stdexcept>

#ifdef Q_OS_WIN
#include <windows.h>

#include <bcrypt.h>
#else
#include <openssl/evp.h>
#endif

namespace base {

namespace {

// The library fails only when the system is broken (no memory, no algorithm provider).
void require(bool done) {
    if (!done)
        throw std::runtime_error("SHA-256 is not available from the system's cryptographic library");
}

} // namespace

#ifdef Q_OS_WIN

struct Sha256::State {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    // The hash goes before the provider it was made from. Either handle may still be null, since
    // this also runs when the constructor throws halfway.
    ~State() {
        if (hash)
            BCryptDestroyHash(hash);
        if (algorithm)
            BCryptCloseAlgorithmProvider(algorithm, 0);
    }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    require(
        BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&state_->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)));
    require(BCRYPT_SUCCESS(BCryptCreateHash(state_->algorithm, &state_->hash, nullptr, 0, nullptr, 0, 0)));
}

void Sha256::addData(QByteArrayView bytes) {
    // CNG takes at most 4 GB at a time.
    constexpr qsizetype piece = 1 << 30;
    // 2.5 GiB goes in as pieces of 1, 1 and 0.5 GiB; empty input makes no call.
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        const QByteArrayView part = bytes.sliced(at, std::min(piece, bytes.size() - at));
        require(BCRYPT_SUCCESS(BCryptHashData(state_->hash,
                                              reinterpret_cast<PUCHAR>(const_cast<char*>(part.data())),
                                              static_cast<ULONG>(part.size()), 0)));
    }
}

QByteArray Sha256::result() {
    QByteArray digest(32, Qt::Uninitialized);
    require(BCRYPT_SUCCESS(BCryptFinishHash(state_->hash, reinterpret_cast<PUCHAR>(digest.data()),
                                            static_cast<ULONG>(digest.size()), 0)));
    return digest;
}

#else

struct Sha256::State {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ~State() { EVP_MD_CTX_free(context); }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    // The context is tested first, as a failed allocation leaves it null.
    require(state_->context && EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr) == 1);
}

void Sha256::addData(QByteArrayView bytes) {
    require(EVP_DigestUpdate(state_->context, bytes.data(), static_cast<size_t>(bytes.size())) == 1);
}

QByteArray Sha256::result() {
    // Room for OpenSSL's largest digest; length comes back as 32 and the array is cut to it.
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    require(EVP_DigestFinal_ex(state_->context, reinterpret_cast<unsigned char*>(digest.data()), &length) ==
            1);
    digest.resize(length);
    return digest;
}

#endif

// Defaulted here, where State is complete, as unique_ptr needs to delete it.
Sha256::~Sha256() = default;

} // namespace base
