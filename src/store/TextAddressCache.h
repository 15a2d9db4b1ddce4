#pragma once

// What was worked out for a text, remembered by where the text lies. Records completed from the
// references read the organisation's and the measure's texts from the shared reference rows,
// so the same address and size mean the same text, and a text met before is told without
// hashing or comparing it. Each place holds the last text that fell on it.

#include <QByteArrayView>

#include <array>
#include <bit>
#include <cstddef>
#include <utility>

namespace store {

template <typename Value, size_t places> class TextAddressCache {
    static_assert(std::has_single_bit(places), "the places are found by the high bits of a product");

public:
    // What was remembered for this very text, or nothing.
    const Value* find(QByteArrayView text) const {
        const Entry& entry = entries_[placeOf(text.data())];
        return entry.data == text.data() && entry.size == text.size() ? &entry.value : nullptr;
    }
    void remember(QByteArrayView text, Value value) {
        entries_[placeOf(text.data())] = {text.data(), text.size(), std::move(value)};
    }

private:
    // The texts of neighbouring reference rows lie some hundred bytes apart: the address is
    // mixed, so that they spread over the places instead of sharing a few.
    static size_t placeOf(const char* data) {
        const auto mixed = static_cast<quint64>(reinterpret_cast<quintptr>(data)) * 0x9E3779B97F4A7C15ULL;
        return static_cast<size_t>(mixed >> (64 - std::countr_zero(places)));
    }

    struct Entry {
        const char* data = nullptr;
        qsizetype size = -1; // no text has it: an empty place matches nothing
        Value value{};
    };
    std::array<Entry, places> entries_{};
};

} // namespace store
