#pragma once

// An immutable JSON value: null, a boolean, a 64-bit integer, a double, a
// text, a list or a map from text (in insertion order). Values are frozen by
// construction: nobody can change one after it is built, so states, rows and
// views share them freely; a copy costs a reference count. A number may be
// non-finite only until it is frozen (`freezeJson`), which every register and
// plain row does. Texts are kept as sync texts (see sync_text.hpp): invalid
// UTF-8 given to a constructor becomes U+FFFD. A text's bytes live inside its
// node (one allocation per text: a state file holds hundreds of thousands),
// so texts are read as views. Any thread.

#include <cstddef>
#include <cstdint>
#include <concepts>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bramet {

class JsonValue;
using JsonMember = std::pair<std::string, JsonValue>;

namespace jsondetail {
struct Node;
}

class JsonValue {
public:
    enum class Type : std::uint8_t { null, boolean, integer, number, string, list, map };

    JsonValue() noexcept : _type(Type::null) { _scalar.i = 0; }
    JsonValue(std::nullptr_t) noexcept : JsonValue() {}
    JsonValue(bool b) noexcept : _type(Type::boolean) { _scalar.b = b; }
    template <std::integral I>
        requires(!std::same_as<I, bool> && !std::same_as<I, char>)
    JsonValue(I i) noexcept {
        if constexpr (std::is_unsigned_v<I> && sizeof(I) >= sizeof(std::int64_t)) {
            if (i > static_cast<I>(INT64_MAX)) {
                _type = Type::number;
                _scalar.d = static_cast<double>(i);
                return;
            }
        }
        _type = Type::integer;
        _scalar.i = static_cast<std::int64_t>(i);
    }
    JsonValue(double d) noexcept : _type(Type::number) { _scalar.d = d; }
    JsonValue(float d) noexcept : JsonValue(static_cast<double>(d)) {}
    JsonValue(std::string text);
    JsonValue(std::string_view text) : JsonValue(std::string(text)) {}
    JsonValue(const char* text) : JsonValue(std::string(text)) {}

    // A later member with a key met before replaces that member's value in
    // its place, as a map assignment would.
    static JsonValue list(std::vector<JsonValue> items);
    static JsonValue map(std::vector<JsonMember> members);
    static JsonValue list(std::initializer_list<JsonValue> items) { return list(std::vector<JsonValue>(items)); }
    static JsonValue map(std::initializer_list<JsonMember> members) { return map(std::vector<JsonMember>(members)); }
    // A text already known to be a sync text (the JSON reader's).
    static JsonValue trustedText(std::string_view text);

    JsonValue(const JsonValue& other) noexcept;
    JsonValue(JsonValue&& other) noexcept;
    JsonValue& operator=(const JsonValue& other) noexcept;
    JsonValue& operator=(JsonValue&& other) noexcept;
    ~JsonValue();

    Type type() const { return _type; }
    bool isNull() const { return _type == Type::null; }
    bool isBool() const { return _type == Type::boolean; }
    bool isInt() const { return _type == Type::integer; }
    bool isDouble() const { return _type == Type::number; }
    bool isNumber() const { return _type == Type::integer || _type == Type::number; }
    bool isString() const { return _type == Type::string; }
    bool isList() const { return _type == Type::list; }
    bool isMap() const { return _type == Type::map; }

    // The accessors expect the matching type (checked only by assertion).
    bool asBool() const { return _scalar.b; }
    std::int64_t asInt() const { return _scalar.i; }
    // An integer or a double, as a double.
    double asDouble() const { return _type == Type::integer ? static_cast<double>(_scalar.i) : _scalar.d; }
    // Valid as long as this value or a copy of it lives.
    std::string_view asString() const;
    const std::vector<JsonValue>& asList() const;
    const std::vector<JsonMember>& asMap() const;

    // The member of a map, or nullptr when absent or when this is no map.
    const JsonValue* find(std::string_view key) const;
    // Number of items of a list or members of a map, else 0.
    std::size_t size() const;

    // False when a non-finite double lies anywhere inside (known at build time).
    bool isFinite() const;
    // The same text, list or map object (or the same scalar).
    bool sameObject(const JsonValue& other) const;

    // JSON equality (`jsonEquals`): 1 equals 1.0.
    friend bool operator==(const JsonValue& a, const JsonValue& b);

private:
    friend struct jsondetail::Node;
    Type _type;
    union {
        bool b;
        std::int64_t i;
        double d;
        jsondetail::Node* node;
    } _scalar;
    bool hasNode() const { return _type == Type::string || _type == Type::list || _type == Type::map; }
};

// The value itself when every number inside is finite; otherwise an argument
// error "numero non finito" named "value". (Map keys are texts and every value
// is JSON by construction here, so the other two refusals cannot arise.)
JsonValue freezeJson(JsonValue value);

// The one text of a value: no whitespace, map keys in UTF-16 order, integral
// doubles below 2^53 as integers, other doubles in the shortest form that
// reads back (ECMAScript's), "\u" escapes only below U+0020 and for lone
// surrogates. Throws the argument error of freezeJson for a non-finite number.
std::string canonicalJsonEncode(const JsonValue& value);
// Appends the canonical text to `out` (one buffer for a whole file).
void canonicalJsonEncodeInto(std::string& out, const JsonValue& value);
// Appends the canonical JSON string of a text.
void canonicalJsonStringInto(std::string& out, std::string_view text);
// The same without the quotation marks around it.
void canonicalJsonEscapedInto(std::string& out, std::string_view text);

bool jsonEquals(const JsonValue& a, const JsonValue& b);
// Agrees with jsonEquals: 1 and 1.0 hash alike; a map's hash does not depend on order.
std::size_t jsonHash(const JsonValue& value);

// A diagnostic text of any value, non-finite numbers included ("Infinity").
std::string jsonDiagnosticText(const JsonValue& value);

}  // namespace bramet
