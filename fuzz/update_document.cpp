// The reader of the update answer over any bytes the update server could send.

#include "update/UpdateDocument.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const update::UpdateDocumentReading reading = update::readUpdateDocument(body);
    // Either the values are read or a failure says why, never both or neither.
    if (reading.published.has_value() == !reading.failure.isEmpty())
        __builtin_trap();
    // A value comes from the body, so it is never longer than the body.
    if (reading.published && reading.published->description.size() > body.size())
        __builtin_trap();
    return 0;
}
