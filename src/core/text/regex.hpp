#pragma once

// Regular expressions with ECMAScript meaning over PCRE2 (16-bit, JIT).
// Subjects are UTF-16, so match positions are UTF-16 code units. `\s`/`\S`
// mean ECMAScript's Unicode white space; `\d`, `\w` and `\b` stay ASCII.
// A match that hits the engine's backtracking or depth limit counts as no
// match, so a hostile line can never hang the caller.
//
// A Regex is immutable after construction and safe to use from any thread;
// keep named patterns in function-local statics so each compiles once:
//   static const Regex kChord(R"(^\[([^\]]*)\])");

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace bramet::text {

enum class RegexOption : unsigned {
    none = 0,
    caseInsensitive = 1,
    multiLine = 2,
    dotAll = 4,
};

constexpr RegexOption operator|(RegexOption a, RegexOption b) {
    return static_cast<RegexOption>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool hasOption(RegexOption set, RegexOption o) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(o)) != 0;
}

// A match points into the text it was found in: that text must outlive it.
class RegexMatch {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    std::size_t start() const { return _spans[0].first; }
    std::size_t end() const { return _spans[0].second; }
    std::size_t groupCount() const { return _spans.size() - 1; }

    // Group 0 is the whole match; an unset group gives none.
    std::optional<std::u16string_view> group(std::size_t i) const;
    std::optional<std::u16string_view> named(std::string_view name) const;
    // The group as UTF-8, empty when unset.
    std::string str(std::size_t i = 0) const;
    std::optional<std::string> namedStr(std::string_view name) const;
    std::size_t groupStart(std::size_t i) const { return _spans.at(i).first; }
    std::size_t groupEnd(std::size_t i) const { return _spans.at(i).second; }
    std::u16string_view subject() const { return _subject; }

private:
    friend class Regex;
    std::u16string_view _subject;
    std::vector<std::pair<std::size_t, std::size_t>> _spans;
    const class Regex* _regex = nullptr;
};

class Regex {
public:
    explicit Regex(std::string_view pattern, RegexOption options = RegexOption::none);
    ~Regex();
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    // First match that starts at or after `from`.
    std::optional<RegexMatch> search(std::u16string_view subject, std::size_t from = 0) const;
    // A match that starts exactly at `at` (Dart's matchAsPrefix).
    std::optional<RegexMatch> matchAt(std::u16string_view subject, std::size_t at = 0) const;
    bool test(std::u16string_view subject) const { return search(subject).has_value(); }
    bool test(std::string_view utf8) const;
    // Matches the whole subject.
    bool fullMatch(std::u16string_view subject) const;

    // Non-overlapping matches from the start (an empty match moves one unit on).
    std::vector<RegexMatch> all(std::u16string_view subject) const;

    // A match keeps a view of its subject, so a temporary string (such as
    // `search(text::toUtf16(line))`) would leave it pointing at freed memory:
    // such calls do not build. Keep the converted text in a named variable.
    template <typename S>
        requires std::is_same_v<S, std::u16string>
    std::optional<RegexMatch> search(S&& temporary, std::size_t from = 0) const = delete;
    template <typename S>
        requires std::is_same_v<S, std::u16string>
    std::optional<RegexMatch> matchAt(S&& temporary, std::size_t at = 0) const = delete;
    template <typename S>
        requires std::is_same_v<S, std::u16string>
    std::vector<RegexMatch> all(S&& temporary) const = delete;

    std::u16string replaceAll(std::u16string_view subject,
                              const std::function<std::u16string(const RegexMatch&)>& replacement) const;
    // `$1`..`$99`, `$&` and `$$` in the template, as in JavaScript.
    std::u16string replaceAll(std::u16string_view subject, std::u16string_view templ) const;
    std::u16string replaceFirst(std::u16string_view subject, std::u16string_view templ) const;
    std::string replaceAll(std::string_view utf8Subject, std::string_view utf8Template) const;

    // Splits at every match (JavaScript's String.split with a regex, without captures).
    std::vector<std::u16string> split(std::u16string_view subject) const;

    int groupIndex(std::string_view name) const;

    // Escapes every character that has a meaning in a pattern.
    static std::string escape(std::string_view literal);

private:
    std::optional<RegexMatch> run(std::u16string_view subject, std::size_t from, bool anchored) const;

    struct Impl;
    std::unique_ptr<Impl> _impl;
};

// Thrown only for a pattern that does not compile: a programming error.
class RegexError : public std::exception {
public:
    explicit RegexError(std::string message) : _message(std::move(message)) {}
    const char* what() const noexcept override { return _message.c_str(); }

private:
    std::string _message;
};

}  // namespace bramet::text
