/*
 * Turns the bytes of an update answer into the four published texts, or into a line that says why
 * it cannot. The bytes pass through three stages: UTF-8 decoding, a recursive-descent JSON reader
 * that builds a small tree of values, and a lookup of the program's entry and its fields in that
 * tree. The reader's methods share one cursor that moves forward and never back, so they depend on
 * being called in the order of the grammar. A failure before the tree exists and a failure in its
 * shape give the caller different results.
 */
#include "update/UpdateDocument.h"

#include "config/ProgramConstants.h"

#include <QStringDecoder>

#include <array>
#include <vector>

namespace update {

namespace {

// JsonValue and JsonMember contain each other. A vector may be declared with an incomplete element
// type, but JsonMember must be complete before `members` is used, which is why member() is defined
// below it.
struct JsonMember;

// A JSON value as far as the update document needs it: a string keeps its content, a number
// and a literal the text they are written with, an object its members in the order written.
// The elements of an array are checked but not kept.
struct JsonValue {
    enum class Kind { String, Number, Literal, Array, Object };
    Kind kind = Kind::Literal;
    QString text;
    std::vector<JsonMember> members;

    // The first member of that name; a repeated name does not replace it.
    const JsonValue* member(QStringView name) const;
};

struct JsonMember {
    QString name;
    JsonValue value;
};

// A value that is no object has no members and so gives null. The pointer leads into this value's
// own vector and holds until the value is changed or destroyed.
const JsonValue* JsonValue::member(QStringView name) const {
    for (const JsonMember& m : members) {
        if (m.name == name)
            return &m.value;
    }
    return nullptr;
}

// A strict reader of JSON text. Qt's own reader keeps the last of two members with the same
// name and turns numbers into doubles, so it cannot give what the document says.
class JsonReader {
public:
    // Keeps a view, not a copy: the text must outlive the reader. The values it gives own their
    // strings and may outlive both.
    explicit JsonReader(QStringView text) : text_(text) {}

    // The one value the text holds, or nothing when the text is not JSON.
    std::optional<JsonValue> read() {
        JsonValue value;
        if (!readValue(value, 0))
            return std::nullopt;
        // Blanks may follow the value, but anything else refuses the text: `{} x` stops at the x.
        skipSpace();
        if (at_ != text_.size())
            return std::nullopt;
        return value;
    }

private:
    // Deeper documents are refused rather than read with a recursion that could exhaust the stack.
    static constexpr int maxDepth = 256;

    // Picks the reader by the first character after the blanks. On success the cursor stands just
    // behind the value; on failure `value` may be half filled, so the callers give up at once.
    bool readValue(JsonValue& value, int depth) {
        skipSpace();
        // The outermost value has depth 0, so 257 nested levels pass and the next one is refused.
        if (depth > maxDepth || at_ == text_.size())
            return false;
        const QChar c = text_[at_];
        if (c == u'{')
            return readObject(value, depth);
        if (c == u'[')
            return readArray(value, depth);
        if (c == u'"') {
            value.kind = JsonValue::Kind::String;
            return readString(value.text);
        }
        if (c == u'-' || (c >= u'0' && c <= u'9')) {
            value.kind = JsonValue::Kind::Number;
            return readNumber(value.text);
        }
        value.kind = JsonValue::Kind::Literal;
        return readLiteral(value.text);
    }

    bool readObject(JsonValue& value, int depth) {
        value.kind = JsonValue::Kind::Object;
        ++at_;
        skipSpace();
        // The empty object is settled here because the loop demands a member after each comma:
        // `{"a":1,}` fails at the closing brace.
        if (take(u'}'))
            return true;
        do {
            JsonMember member;
            skipSpace();
            if (!peek(u'"') || !readString(member.name))
                return false;
            skipSpace();
            if (!take(u':') || !readValue(member.value, depth + 1))
                return false;
            value.members.push_back(std::move(member));
            skipSpace();
        } while (take(u','));
        return take(u'}');
    }

    bool readArray(JsonValue& value, int depth) {
        value.kind = JsonValue::Kind::Array;
        ++at_;
        skipSpace();
        if (take(u']'))
            return true;
        do {
            // Read for its syntax and dropped at the end of the round; its nesting still counts
            // towards the depth.
            JsonValue element;
            if (!readValue(element, depth + 1))
                return false;
            skipSpace();
        } while (take(u','));
        return take(u']');
    }

    // Reads a string starting at its opening quote; escapes are resolved, a \u pair of
    // surrogates gives its one character.
    bool readString(QString& out) {
        ++at_;
        // Start of the plain characters not copied yet. A run is appended whole when a quote or a
        // backslash ends it.
        qsizetype runStart = at_;
        while (at_ < text_.size()) {
            const QChar c = text_[at_];
            if (c == u'"' || c == u'\\') {
                out += text_.sliced(runStart, at_ - runStart);
                ++at_;
                if (c == u'"')
                    return true;
                if (!readEscape(out))
                    return false;
                runStart = at_;
            } else if (c.unicode() < 0x20) {
                // JSON wants control characters escaped, so a raw line break inside a string
                // refuses the document.
                return false;
            } else {
                ++at_;
            }
        }
        return false;
    }

    // Called with the cursor just behind the backslash; appends one UTF-16 unit on success.
    bool readEscape(QString& out) {
        if (at_ == text_.size())
            return false;
        const char16_t c = text_[at_++].unicode();
        static constexpr std::array<std::pair<char16_t, char16_t>, 8> simple = {{{u'"', u'"'},
                                                                                 {u'\\', u'\\'},
                                                                                 {u'/', u'/'},
                                                                                 {u'b', u'\b'},
                                                                                 {u'f', u'\f'},
                                                                                 {u'n', u'\n'},
                                                                                 {u'r', u'\r'},
                                                                                 {u't', u'\t'}}};
        for (const auto& [name, meaning] : simple) {
            if (c == name) {
                out += QChar(meaning);
                return true;
            }
        }
        // The four digits must lie within the text, since the loop below reads them without a
        // bounds check.
        if (c != u'u' || at_ + 4 > text_.size())
            return false;
        char16_t unit = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexDigitValue(text_[at_++]);
            if (digit < 0)
                return false;
            // The digits `00e9` give 0, 0, 14 and then 233, which is é.
            unit = static_cast<char16_t>(unit * 16 + digit);
        }
        out += QChar(unit);
        return true;
    }

    static int hexDigitValue(QChar c) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            return u - u'0';
        if (u >= u'a' && u <= u'f')
            return u - u'a' + 10;
        if (u >= u'A' && u <= u'F')
            return u - u'A' + 10;
        return -1;
    }

    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?, kept as written.
    bool readNumber(QString& out) {
        const qsizetype start = at_;
        take(u'-');
        // A leading zero stands alone: of `01` the 0 is taken and the 1 is left, which the caller
        // refuses as neither a comma, a closing bracket nor the end.
        if (!take(u'0') && skipDigits() == 0)
            return false;
        if (take(u'.') && skipDigits() == 0)
            return false;
        if (take(u'e') || take(u'E')) {
            // One sign at most: after a plus no minus is looked for, so `1e+-5` finds no digits
            // and fails.
            if (!take(u'+'))
                take(u'-');
            if (skipDigits() == 0)
                return false;
        }
        out = text_.sliced(start, at_ - start).toString();
        return true;
    }

    bool readLiteral(QString& out) {
        for (const QStringView literal : {u"true", u"false", u"null"}) {
            // Compares the beginning only; of `trueish` the rest is left for the caller, which
            // refuses it.
            if (text_.sliced(at_).startsWith(literal)) {
                at_ += literal.size();
                out = literal.toString();
                return true;
            }
        }
        return false;
    }

    // Returns how many digits it passed, so that callers can require at least one.
    qsizetype skipDigits() {
        const qsizetype start = at_;
        while (at_ < text_.size() && text_[at_] >= u'0' && text_[at_] <= u'9')
            ++at_;
        return at_ - start;
    }

    void skipSpace() {
        // The four blanks of JSON; another Unicode space between values is not skipped and refuses
        // the document.
        while (at_ < text_.size() &&
               (text_[at_] == u' ' || text_[at_] == u'\t' || text_[at_] == u'\n' || text_[at_] == u'\r'))
            ++at_;
    }

    bool peek(QChar c) const { return at_ < text_.size() && text_[at_] == c; }

    // Moves the cursor only on a match, so after a failed take another character can be tried at
    // the same place.
    bool take(QChar c) {
        if (!peek(c))
            return false;
        ++at_;
        return true;
    }

    QStringView text_;
    qsizetype at_ = 0;
};

const QString invalidAnswer = QStringLiteral("Не верный ответ сервера");

// For a document that is JSON but lacks what is needed: the value lines are left out.
UpdateDocumentReading wrongShape(const QString& what) {
    return {std::nullopt, invalidAnswer + QStringLiteral(": ") + what, false};
}

// The body as text, or nothing when it is not UTF-8. The decoder skips a leading byte-order mark.
std::optional<QString> decodeBody(QByteArrayView body) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(body);
    // Asked after the conversion above, because the decoder notes an error while it decodes.
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

UpdateDocumentReading readEntry(const JsonValue& document) {
    const QString identificator = appUpdateIdentificator.toString();
    if (document.kind != JsonValue::Kind::Object)
        return wrongShape(QStringLiteral("ответ не является объектом JSON"));
    const JsonValue* entry = document.member(identificator);
    if (!entry || entry->kind != JsonValue::Kind::Object)
        return wrongShape(QStringLiteral("нет объекта «") + identificator + QStringLiteral("»"));

    // Filled aside and returned once the four fields are there; a missing one returns earlier,
    // without values.
    PublishedUpdate published;
    const std::array<std::pair<QStringView, QString*>, 4> fields = {{
        {u"updateVersion", &published.version},
        {u"updateDate", &published.date},
        {u"updateDescription", &published.description},
        {u"updateDownloadLink", &published.downloadLink},
    }};
    for (const auto& [name, target] : fields) {
        const JsonValue* value = entry->member(name);
        // A number keeps its spelling, so a version written as 1.10 stays "1.10". Literals, arrays
        // and objects count as missing.
        if (!value || (value->kind != JsonValue::Kind::String && value->kind != JsonValue::Kind::Number))
            return wrongShape(QStringLiteral("в «") + identificator + QStringLiteral("» нет строки «") +
                              name.toString() + QStringLiteral("»"));
        *target = value->text;
    }
    return {published, {}, true};
}

} // namespace

UpdateDocumentReading readUpdateDocument(QByteArrayView body) {
    const std::optional<QString> text = decodeBody(body);
    const std::optional<JsonValue> document = text ? JsonReader(*text).read() : std::nullopt;
    // Bad UTF-8 and bad JSON end alike: the bare message, with the value lines still to follow.
    if (!document)
        return {std::nullopt, invalidAnswer, true};
    return readEntry(*document);
}

} // namespace update
