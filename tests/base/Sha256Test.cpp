// The packages' digest comes from the system's library: it must agree with the standard's
// vectors and with a second, portable implementation, however the bytes arrive.

#include "base/Sha256.h"

#include <QByteArrayList>
#include <QCryptographicHash>

#include <gtest/gtest.h>

namespace {

QByteArray digestOf(const QByteArrayList& pieces) {
    base::Sha256 hash;
    for (const QByteArray& piece : pieces)
        hash.addData(piece);
    return hash.result().toHex();
}

TEST(Sha256, AgreesWithTheStandardAndWithAPortableDigest) {
    EXPECT_EQ(digestOf({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(digestOf({"abc"}), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(digestOf({"a", "", "bc"}), digestOf({"abc"}));

    QByteArray large;
    for (int i = 0; i < 300000; ++i)
        large += QByteArray::number(i) + ",пакет\r\n";
    EXPECT_EQ(digestOf({large.left(12345), large.mid(12345)}),
              QCryptographicHash::hash(large, QCryptographicHash::Sha256).toHex());
}

} // namespace
