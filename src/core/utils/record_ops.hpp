#pragma once

// The value operations shared by immutable records: the text form
// `Name(field: value, ...)`, a hash that agrees with field-wise equality, and
// the JSON form with the field names as keys. Any thread (pure functions).
//
//     std::string Tag::toString() const {
//         return RecordText("Tag").field("uuid", uuid).field("name", name).str();
//     }
//     std::size_t Tag::hash() const { return HashBuilder().add(uuid).add(name).value(); }
//
// Text form of values: texts as written (no quotes), none as "null", reals
// always with a fraction ("18.0"), enumerations as "Type.member", lists as
// "[a, b]", times as UTC ISO-8601 ("2024-03-05T14:07:09.120Z"), records by
// their own toString().

#include <chrono>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/utils/enum_names.hpp"

namespace bramet {

using TimePoint = std::chrono::system_clock::time_point;

// "2024-03-05T14:07:09.120Z": milliseconds always, microseconds only when not
// zero (the UTC form of the database; sub-microsecond parts are dropped).
std::string isoUtcText(TimePoint time);

// A real as text, always with a fraction or exponent ("18.0", "0.5", "1e+21").
std::string realText(double value);

template <typename T>
concept NamedEnum = std::is_enum_v<T> && requires { EnumNames<T>::names; };

template <typename T>
concept HasToString = requires(const T& v) {
    { v.toString() } -> std::convertible_to<std::string>;
};

template <typename T>
concept HasToJson = requires(const T& v) {
    { v.toJson() } -> std::convertible_to<nlohmann::json>;
};

template <typename T>
concept HasHash = requires(const T& v) {
    { v.hash() } -> std::convertible_to<std::size_t>;
};

namespace record_ops {

inline void appendText(std::string& out, std::string_view v) { out += v; }
inline void appendText(std::string& out, const std::string& v) { out += v; }
inline void appendText(std::string& out, const char* v) { out += v; }
inline void appendText(std::string& out, bool v) { out += v ? "true" : "false"; }
inline void appendText(std::string& out, double v) { out += realText(v); }
inline void appendText(std::string& out, TimePoint v) { out += isoUtcText(v); }
template <typename T>
    requires(std::integral<T> && !std::same_as<T, bool>)
void appendText(std::string& out, T v) {
    out += std::to_string(v);
}
template <NamedEnum E>
void appendText(std::string& out, E v) {
    out += enumText(v);
}
template <HasToString T>
void appendText(std::string& out, const T& v) {
    out += v.toString();
}
template <typename T>
void appendText(std::string& out, const std::optional<T>& v);
template <typename T>
void appendText(std::string& out, const std::vector<T>& v);
template <typename... Ts>
void appendText(std::string& out, const std::variant<Ts...>& v);

template <typename T>
void appendText(std::string& out, const std::optional<T>& v) {
    if (v) {
        appendText(out, *v);
    } else {
        out += "null";
    }
}
template <typename T>
void appendText(std::string& out, const std::vector<T>& v) {
    out += '[';
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (i > 0) out += ", ";
        appendText(out, v[i]);
    }
    out += ']';
}
template <typename... Ts>
void appendText(std::string& out, const std::variant<Ts...>& v) {
    std::visit([&out](const auto& alt) { appendText(out, alt); }, v);
}

inline nlohmann::json jsonValue(const std::string& v) { return v; }
inline nlohmann::json jsonValue(bool v) { return v; }
inline nlohmann::json jsonValue(double v) { return v; }
inline nlohmann::json jsonValue(TimePoint v) { return isoUtcText(v); }
template <typename T>
    requires(std::integral<T> && !std::same_as<T, bool>)
nlohmann::json jsonValue(T v) {
    return v;
}
template <NamedEnum E>
nlohmann::json jsonValue(E v) {
    return std::string(enumName(v));
}
template <HasToJson T>
nlohmann::json jsonValue(const T& v) {
    return v.toJson();
}
template <typename T>
nlohmann::json jsonValue(const std::optional<T>& v);
template <typename T>
nlohmann::json jsonValue(const std::vector<T>& v);
template <typename... Ts>
nlohmann::json jsonValue(const std::variant<Ts...>& v);

template <typename T>
nlohmann::json jsonValue(const std::optional<T>& v) {
    return v ? jsonValue(*v) : nlohmann::json(nullptr);
}
template <typename T>
nlohmann::json jsonValue(const std::vector<T>& v) {
    auto out = nlohmann::json::array();
    for (const auto& e : v) out.push_back(jsonValue(e));
    return out;
}
template <typename... Ts>
nlohmann::json jsonValue(const std::variant<Ts...>& v) {
    return std::visit([](const auto& alt) { return jsonValue(alt); }, v);
}

}  // namespace record_ops

// Builds the text form `Name(field: value, other: value)`.
class RecordText {
public:
    explicit RecordText(std::string_view className) : _out(className) { _out += '('; }

    template <typename T>
    RecordText& field(std::string_view name, const T& value) {
        if (_count++ > 0) _out += ", ";
        _out += name;
        _out += ": ";
        record_ops::appendText(_out, value);
        return *this;
    }

    // A field whose value text is already written (for example a set "{A, B}").
    RecordText& rawField(std::string_view name, std::string_view valueText) {
        if (_count++ > 0) _out += ", ";
        _out += name;
        _out += ": ";
        _out += valueText;
        return *this;
    }

    std::string str() const { return _out + ')'; }

private:
    std::string _out;
    int _count = 0;
};

// Builds the JSON form: one key per field, in field order of the calls.
class RecordJson {
public:
    template <typename T>
    RecordJson& field(const std::string& name, const T& value) {
        _json[name] = record_ops::jsonValue(value);
        return *this;
    }
    nlohmann::json json() const { return _json; }

private:
    nlohmann::json _json = nlohmann::json::object();
};

// Combines the hashes of the fields in order; lists hash element by element,
// so equal records (field-wise equality) always hash alike.
class HashBuilder {
public:
    HashBuilder& add(std::string_view v) { return mix(std::hash<std::string_view>{}(v)); }
    HashBuilder& add(const std::string& v) { return add(std::string_view(v)); }
    HashBuilder& add(const char* v) { return add(std::string_view(v)); }
    HashBuilder& add(bool v) { return mix(v ? 1231 : 1237); }
    HashBuilder& add(double v) { return mix(std::hash<double>{}(v)); }
    HashBuilder& add(TimePoint v) { return mix(std::hash<std::int64_t>{}(v.time_since_epoch().count())); }
    template <typename T>
        requires(std::integral<T> && !std::same_as<T, bool>)
    HashBuilder& add(T v) {
        return mix(std::hash<T>{}(v));
    }
    template <typename E>
        requires std::is_enum_v<E>
    HashBuilder& add(E v) {
        return mix(std::hash<std::underlying_type_t<E>>{}(static_cast<std::underlying_type_t<E>>(v)));
    }
    template <HasHash T>
    HashBuilder& add(const T& v) {
        return mix(v.hash());
    }
    template <typename T>
    HashBuilder& add(const std::optional<T>& v) {
        if (!v) return mix(0x9e3779b9u);
        mix(1);
        return add(*v);
    }
    template <typename T>
    HashBuilder& add(const std::vector<T>& v) {
        mix(v.size());
        for (const auto& e : v) add(e);
        return *this;
    }
    template <typename... Ts>
    HashBuilder& add(const std::variant<Ts...>& v) {
        mix(v.index());
        std::visit([this](const auto& alt) { add(alt); }, v);
        return *this;
    }

    std::size_t value() const { return _seed; }

private:
    HashBuilder& mix(std::size_t h) {
        _seed ^= h + 0x9e3779b97f4a7c15ull + (_seed << 6) + (_seed >> 2);
        return *this;
    }
    std::size_t _seed = 0xcbf29ce484222325ull;
};

// Records that name their fields once, in a member
//     template <typename Visit> void forEachField(Visit&& visit) const
// calling visit("name", value) in field order, get their forms from that list.
template <typename Record>
std::string fieldsText(std::string_view className, const Record& record) {
    RecordText text(className);
    record.forEachField([&](std::string_view name, const auto& value) { text.field(name, value); });
    return text.str();
}

template <typename Record>
nlohmann::json fieldsJson(const Record& record) {
    RecordJson json;
    record.forEachField([&](std::string_view name, const auto& value) { json.field(std::string(name), value); });
    return json.json();
}

template <typename Record>
std::size_t fieldsHash(const Record& record) {
    HashBuilder hash;
    record.forEachField([&](std::string_view, const auto& value) { hash.add(value); });
    return hash.value();
}

}  // namespace bramet
