#pragma once

// The name of a row's field: a handle to one immutable text that its copies
// share. A state repeats a few dozen names hundreds of thousands of times, so
// each register keeps one pointer instead of a text of its own: the names of
// the sync schema (and "deleted") are made once per process and never freed;
// any other name (an outside file's, a test's) is a counted text of its own,
// which a decoder makes once per file. Any thread (the count is atomic).

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace bramet {

class FieldName {
public:
    // The empty name.
    FieldName() noexcept;
    FieldName(std::string_view text);
    FieldName(const std::string& text) : FieldName(std::string_view(text)) {}
    FieldName(const char* text) : FieldName(std::string_view(text)) {}

    FieldName(const FieldName& other) noexcept : _block(other._block) { retain(); }
    FieldName(FieldName&& other) noexcept : _block(other._block) { other._block = emptyBlock(); }
    FieldName& operator=(const FieldName& other) noexcept {
        if (_block != other._block) {
            other.retain();
            release();
            _block = other._block;
        }
        return *this;
    }
    FieldName& operator=(FieldName&& other) noexcept {
        if (this != &other) {
            release();
            _block = other._block;
            other._block = emptyBlock();
        }
        return *this;
    }
    ~FieldName() { release(); }

    const std::string& str() const noexcept;
    operator const std::string&() const noexcept { return str(); }
    operator std::string_view() const noexcept { return str(); }
    std::string_view view() const noexcept { return str(); }
    std::size_t size() const noexcept { return str().size(); }
    bool empty() const noexcept { return str().empty(); }

    // A name of the schema (or "deleted", or empty): made once per process.
    bool lasting() const noexcept;
    // The same text object (a name of the schema, or one decoder's name).
    bool sameObject(const FieldName& other) const noexcept { return _block == other._block; }

    friend bool operator==(const FieldName& a, const FieldName& b) noexcept {
        return a._block == b._block || a.str() == b.str();
    }
    friend bool operator==(const FieldName& a, std::string_view b) noexcept { return a.str() == b; }
    friend bool operator==(const FieldName& a, const std::string& b) noexcept { return a.str() == b; }
    friend bool operator==(const FieldName& a, const char* b) noexcept { return a.str() == b; }
    // Byte order.
    friend bool operator<(const FieldName& a, const FieldName& b) noexcept { return a.str() < b.str(); }

    struct Block;

private:
    static Block* emptyBlock() noexcept;
    void retain() const noexcept;
    void release() noexcept;

    // Never null: a moved-from name is the empty one.
    Block* _block;
};

// "name" + text
inline std::string operator+(const FieldName& a, const std::string& b) { return a.str() + b; }
inline std::string operator+(const FieldName& a, const char* b) { return a.str() + b; }
inline std::string operator+(const std::string& a, const FieldName& b) { return a + b.str(); }
inline std::string operator+(const char* a, const FieldName& b) { return a + b.str(); }

}  // namespace bramet

template <>
struct std::hash<bramet::FieldName> {
    std::size_t operator()(const bramet::FieldName& name) const noexcept { return std::hash<std::string>{}(name.str()); }
};
