#include "store/TextCollation.h"

#include <QChar>

#include <algorithm>

namespace store {

namespace {

// One code point of valid UTF-8 (the tables hold nothing else) starting at `at`, which moves on.
char32_t nextCodePoint(const char*& at) {
    const auto lead = static_cast<unsigned char>(*at++);
    if (lead < 0x80)
        return lead;
    const int followers = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    char32_t code = lead & (0x3F >> followers);
    for (int i = 0; i < followers; ++i)
        code = (code << 6) | (static_cast<unsigned char>(*at++) & 0x3F);
    return code;
}

// Writes a code point as UTF-8 at `out` and returns the end.
char* writeCodePoint(char* out, char32_t code) {
    if (code < 0x80) {
        *out++ = static_cast<char>(code);
    } else if (code < 0x800) {
        *out++ = static_cast<char>(0xC0 | (code >> 6));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (code >> 12));
        *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (code >> 18));
        *out++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

// Simple case folding; ASCII and the Cyrillic block, most of the tables' letters, without Qt's
// tables.
char32_t folded(char32_t code) {
    if (code < 0x80)
        return code >= 'A' && code <= 'Z' ? code + 32 : code;
    if (code >= 0x400 && code < 0x460)
        return code < 0x410 ? code + 0x50 : code < 0x430 ? code + 0x20 : code;
    return QChar::toCaseFolded(code);
}

constexpr char32_t smallIe = 0x0435; // е
constexpr char32_t smallIo = 0x0451; // ё

// The place of a code point in alphabetical order, never 0 (that stands for "no letter"): twice
// the folded code point plus one, and «ё» the odd place between «е» and «ж».
quint32 alphabeticalWeight(char32_t code) {
    const char32_t folded =
        code < 0x80 ? (code >= 'A' && code <= 'Z' ? code + 32 : code) : QChar::toCaseFolded(code);
    return folded == smallIo ? 2 * smallIe + 2 : 2 * folded + 1;
}

} // namespace

// Most of the tables' text is ASCII or Cyrillic, whose two-byte capitals are folded in place.
char* writeFolded(char* to, QByteArrayView utf8) {
    const char* at = utf8.data();
    const char* const end = at + utf8.size();
    while (at < end) {
        const auto lead = static_cast<unsigned char>(*at);
        if (lead < 0x80) {
            *to++ = static_cast<char>(lead >= 'A' && lead <= 'Z' ? lead + 32 : lead);
            ++at;
        } else if (lead == 0xD0 && static_cast<unsigned char>(at[1]) >= 0x90 &&
                   static_cast<unsigned char>(at[1]) < 0xB0) { // А..Я
            const auto second = static_cast<unsigned char>(at[1]);
            *to++ = second < 0xA0 ? '\xD0' : '\xD1';
            *to++ = static_cast<char>(second < 0xA0 ? second + 0x20 : second - 0x20);
            at += 2;
        } else {
            to = writeCodePoint(to, folded(nextCodePoint(at)));
        }
    }
    return to;
}

void appendFolded(QByteArray& out, QByteArrayView utf8) {
    const qsizetype start = out.size();
    out.resize(start + 2 * utf8.size());
    out.truncate(writeFolded(out.data() + start, utf8) - out.constData());
}

int compareAlphabetically(QByteArrayView a, QByteArrayView b) {
    const char* x = a.data();
    const char* y = b.data();
    const char* const xEnd = x + a.size();
    const char* const yEnd = y + b.size();
    while (x < xEnd && y < yEnd) {
        const quint32 left = alphabeticalWeight(nextCodePoint(x));
        const quint32 right = alphabeticalWeight(nextCodePoint(y));
        if (left != right)
            return left < right ? -1 : 1;
    }
    return (x < xEnd) - (y < yEnd);
}

// Three weights of 21 bits; a larger weight (a letter beyond the basic plane) is cut to the
// largest, which keeps the order and leaves such ties to the full comparison.
quint64 alphabeticalPrefix(QByteArrayView utf8) {
    constexpr quint32 largest = (1u << 21) - 1;
    const char* at = utf8.data();
    const char* const end = at + utf8.size();
    quint64 prefix = 0;
    for (int i = 0; i < 3; ++i) {
        const quint32 weight = at < end ? std::min(alphabeticalWeight(nextCodePoint(at)), largest) : 0;
        prefix = (prefix << 21) | weight;
    }
    return prefix;
}

} // namespace store
