#pragma once

// Two small text holders for values a large library keeps many of.
//
// ShortText keeps a text of up to 38 bytes (a 36-character uuid) inside
// itself, 40 bytes in all, and a longer one on the heap: a std::string would
// take 32 bytes plus a 48-byte heap block for every uuid.
//
// InternedText is one pointer to the single copy of a text that many values
// share (version labels, instruments): equal texts are the same copy, which
// lives as long as the process. Only for texts drawn from a small set.
//
//     ShortText id = score.uuid();           if (id == score.uuid()) ...
//     InternedText label = "Version 2";      if (label) use(*label);
//
// Plain values; any thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace bramet {

class ShortText {
public:
    ShortText() noexcept { _size = 0; }
    ShortText(std::string_view text);
    ShortText(const std::string& text) : ShortText(std::string_view(text)) {}
    ShortText(const char* text) : ShortText(std::string_view(text)) {}
    ShortText(const ShortText& other);
    ShortText(ShortText&& other) noexcept;
    ShortText& operator=(const ShortText& other);
    ShortText& operator=(ShortText&& other) noexcept;
    ~ShortText();

    std::string_view view() const noexcept {
        return onHeap() ? std::string_view(*heap()) : std::string_view(_inline, _size);
    }
    std::string str() const { return std::string(view()); }
    operator std::string_view() const noexcept { return view(); }
    operator std::string() const { return str(); }
    std::size_t size() const noexcept { return view().size(); }
    bool empty() const noexcept { return view().empty(); }

    friend bool operator==(const ShortText& a, const ShortText& b) noexcept { return a.view() == b.view(); }
    friend bool operator==(const ShortText& a, std::string_view b) noexcept { return a.view() == b; }
    friend bool operator==(const ShortText& a, const std::string& b) noexcept { return a.view() == b; }
    friend bool operator==(const ShortText& a, const char* b) noexcept { return a.view() == b; }
    friend auto operator<=>(const ShortText& a, const ShortText& b) noexcept { return a.view() <=> b.view(); }
    friend std::ostream& operator<<(std::ostream& out, const ShortText& t) { return out << t.view(); }

private:
    static constexpr std::size_t kInline = 39;
    static constexpr std::uint8_t kHeap = 0xff;
    bool onHeap() const noexcept { return _size == kHeap; }
    std::string* heap() const noexcept;  // the longer text's place, kept in the first bytes

    alignas(8) char _inline[kInline];
    std::uint8_t _size;  // kHeap: the text is on the heap
};

class InternedText {
public:
    InternedText() noexcept = default;
    InternedText(std::nullopt_t) noexcept {}
    InternedText(const std::optional<std::string>& text);
    InternedText(std::string_view text);
    InternedText(const std::string& text) : InternedText(std::string_view(text)) {}
    InternedText(const char* text) : InternedText(std::string_view(text)) {}

    // The text as an optional, for code written against one.
    const std::optional<std::string>& get() const noexcept { return _text ? *_text : kNone; }
    operator const std::optional<std::string>&() const noexcept { return get(); }

    bool has_value() const noexcept { return _text != nullptr; }
    explicit operator bool() const noexcept { return has_value(); }
    const std::string& operator*() const { return **_text; }
    const std::string* operator->() const { return &**_text; }
    const std::string& value() const { return get().value(); }
    std::string value_or(std::string_view fallback) const {
        return _text ? **_text : std::string(fallback);
    }

    // Equal texts share their copy, so the pointers decide.
    friend bool operator==(const InternedText& a, const InternedText& b) noexcept { return a._text == b._text; }
    friend bool operator==(const InternedText& a, const std::optional<std::string>& b) { return a.get() == b; }
    friend bool operator==(const InternedText& a, std::nullopt_t) noexcept { return !a._text; }
    friend bool operator==(const InternedText& a, std::string_view b) noexcept { return a._text && **a._text == b; }
    friend bool operator==(const InternedText& a, const std::string& b) noexcept { return a == std::string_view(b); }
    friend bool operator==(const InternedText& a, const char* b) noexcept { return a == std::string_view(b); }

private:
    static const std::optional<std::string> kNone;
    const std::optional<std::string>* _text = nullptr;
};

}  // namespace bramet

template <>
struct std::hash<bramet::ShortText> {
    std::size_t operator()(const bramet::ShortText& t) const noexcept { return std::hash<std::string_view>{}(t.view()); }
};
