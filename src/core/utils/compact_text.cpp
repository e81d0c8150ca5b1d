/*
 * Implements a text holder that stores short texts in its own bytes, and one that points into a
 * shared pool. In the first, the last byte is either the length or a marker saying that the
 * leading bytes hold a pointer to an owned string. Copies duplicate that string, while moves hand
 * the pointer over. The second looks its text up in a process-wide pool under a mutex, so equal
 * texts yield equal pointers.
 */
#include "core/utils/compact_text.hpp"

#include <cstring>
#include <mutex>
#include <unordered_set>

namespace bramet {

// 39 text bytes and one size byte; a larger kInline would grow the object by the 8-byte alignment.
static_assert(sizeof(ShortText) == 40);

ShortText::ShortText(std::string_view text) {
    if (text.size() < kInline) {
        std::memcpy(_inline, text.data(), text.size());
        _size = static_cast<std::uint8_t>(text.size());
    } else {
        auto* held = new std::string(text);
        // The pointer is copied in as bytes because the buffer is a char array; heap() reads it
        // back the same way.
        std::memcpy(_inline, &held, sizeof held);
        _size = kHeap;
    }
}

std::string* ShortText::heap() const noexcept {
    std::string* held;
    std::memcpy(&held, _inline, sizeof held);
    return held;
}

ShortText::ShortText(const ShortText& other) : ShortText(other.view()) {}

ShortText::ShortText(ShortText&& other) noexcept {
    std::memcpy(static_cast<void*>(this), &other, sizeof(ShortText));
    // Size 0 leaves the source empty and no longer the owner, so its destructor does not delete
    // the string just taken over.
    other._size = 0;
}

ShortText& ShortText::operator=(const ShortText& other) {
    // The copy is made before the old text is released, so a failed allocation leaves this object
    // unchanged.
    if (this != &other) *this = ShortText(other);
    return *this;
}

ShortText& ShortText::operator=(ShortText&& other) noexcept {
    if (this != &other) {
        if (onHeap()) delete heap();
        std::memcpy(static_cast<void*>(this), &other, sizeof(ShortText));
        other._size = 0;
    }
    return *this;
}

ShortText::~ShortText() {
    if (onHeap()) delete heap();
}

const std::optional<std::string> InternedText::kNone;

namespace {

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view v) const noexcept { return std::hash<std::string_view>{}(v); }
    std::size_t operator()(const std::optional<std::string>& v) const noexcept {
        // Dereferencing needs no check, since the pool only receives optionals that hold a text.
        return std::hash<std::string_view>{}(std::string_view(*v));
    }
};

struct TextEqual {
    using is_transparent = void;
    static std::string_view of(std::string_view v) { return v; }
    static std::string_view of(const std::optional<std::string>& v) { return std::string_view(*v); }
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const noexcept {
        return of(a) == of(b);
    }
};

// Node-based, so a copy never moves once made; never emptied, so a pointer
// to a copy stays good for the whole run.
const std::optional<std::string>* internedCopy(std::string_view text) {
    static std::mutex mutex;
    // Allocated and not deleted, so the copies outlast the destructors of other static objects.
    static auto* pool = new std::unordered_set<std::optional<std::string>, TextHash, TextEqual>();
    std::lock_guard lock(mutex);
    auto it = pool->find(text);
    if (it == pool->end()) it = pool->emplace(std::string(text)).first;
    return &*it;
}

}  // namespace

InternedText::InternedText(const std::optional<std::string>& text)
    : _text(text ? internedCopy(*text) : nullptr) {}

InternedText::InternedText(std::string_view text) : _text(internedCopy(text)) {}

}  // namespace bramet
