/*
 * Runs ECMAScript-style patterns on PCRE2's 16-bit library. A pattern is rewritten where the
 * dialects differ and compiled once in the constructor; limits, JIT stack and result buffer are
 * kept per thread, not in the Regex. Searching, replacing and splitting go through run(), which
 * copies the spans out of that buffer before the next match reuses it, while fullMatch calls the
 * matcher directly. A RegexMatch refers back to its subject text and its Regex, so both must stay
 * alive and in place while it is used.
 */
#include "core/text/regex.hpp"

// Must come before the include: it makes the unsuffixed pcre2 names mean the 16-bit functions,
// whose code units fit char16_t.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include "core/text/text.hpp"

namespace bramet::text {

namespace {

// ECMAScript's white space and line terminators, for \s inside a class.
constexpr std::u16string_view kSpaceClassBody =
    u"\\t\\n\\u000B\\f\\r \\u00A0\\u1680\\u2000-\\u200A\\u2028\\u2029"
    u"\\u202F\\u205F\\u3000\\uFEFF";
// Its complement, for \S inside a class.
constexpr std::u16string_view kNonSpaceClassBody =
    u"\\u0000-\\u0008\\u000E-\\u001F\\u0021-\\u009F\\u00A1-\\u167F\\u1681-\\u1FFF"
    u"\\u200B-\\u2027\\u202A-\\u202E\\u2030-\\u205E\\u2060-\\u2FFF"
    u"\\u3001-\\uFEFE\\uFF00-\\u{10FFFF}";

// These bound the backtracking of one match. A pattern that exceeds them ends with an error code,
// which the callers here treat as no match.
constexpr uint32_t kMatchLimit = 5'000'000;
constexpr uint32_t kDepthLimit = 10'000;

// ECMAScript's "." without the dot-all flag: anything but its four line
// terminators. PCRE2's own "." would also refuse VT, FF and U+0085.
constexpr std::u16string_view kDotClass = u"[^\\n\\r\\u2028\\u2029]";

// Rewrites \s, \S and "." to ECMAScript's sets; everything else passes through.
std::u16string rewritePattern(std::u16string_view p, bool dotAll) {
    std::u16string out;
    out.reserve(p.size() + 16);
    bool inClass = false;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const char16_t c = p[i];
        // Escapes are taken as a pair before brackets and dots are looked at, so an escaped
        // bracket does not change inClass.
        if (c == u'\\' && i + 1 < p.size()) {
            const char16_t n = p[i + 1];
            if (n == u's' || n == u'S') {
                const auto body = n == u's' ? kSpaceClassBody : kNonSpaceClassBody;
                // Within a class only the body is inserted, since the surrounding brackets are
                // already there: [\s,] becomes one class with the white space and the comma.
                if (inClass) {
                    out += body;
                } else {
                    out += u'[';
                    out += body;
                    out += u']';
                }
                ++i;
                continue;
            }
            // Copying both characters keeps an escaped dot from being rewritten, and keeps the s
            // after an escaped backslash a plain letter.
            out += c;
            out += n;
            ++i;
            continue;
        }
        // With dotAll the dot stays as it is, and PCRE2_DOTALL lets it match line ends too.
        if (!inClass && c == u'.' && !dotAll) {
            out += kDotClass;
            continue;
        }
        if (!inClass && c == u'[') {
            inClass = true;
            out += c;
            // A leading ']' or '^]' is literal in PCRE2 but ends the class in
            // ECMAScript ("[]" matches nothing, "[^]" anything): ALLOW_EMPTY_CLASS
            // gives the ECMAScript reading, so nothing to do here.
            continue;
        }
        if (inClass && c == u']') inClass = false;
        out += c;
    }
    return out;
}

// What a running match writes to. PCRE2 does not allow two matches to use these at the same time,
// so one set per thread lets threads share a compiled pattern without a lock.
struct ThreadState {
    pcre2_match_context* context = nullptr;
    pcre2_jit_stack* jitStack = nullptr;
    pcre2_match_data* data = nullptr;
    uint32_t dataPairs = 0;

    ThreadState() {
        context = pcre2_match_context_create(nullptr);
        pcre2_set_match_limit(context, kMatchLimit);
        pcre2_set_depth_limit(context, kDepthLimit);
        // Starts at 32 KiB and may grow to 4 MiB. If it cannot be made, matching goes on with
        // PCRE2's default JIT stack.
        jitStack = pcre2_jit_stack_create(32 * 1024, 4 * 1024 * 1024, nullptr);
        if (jitStack) pcre2_jit_stack_assign(context, nullptr, jitStack);
    }
    ~ThreadState() {
        if (data) pcre2_match_data_free(data);
        if (jitStack) pcre2_jit_stack_free(jitStack);
        pcre2_match_context_free(context);
    }
    // Returns a block with room for at least `pairs` spans; it only grows. A pattern with 2 groups
    // needs 3 pairs and gets 16, and a later one with 20 groups replaces the block by one of 21.
    // The next match on this thread overwrites the contents.
    pcre2_match_data* dataFor(uint32_t pairs) {
        if (!data || dataPairs < pairs) {
            if (data) pcre2_match_data_free(data);
            dataPairs = std::max<uint32_t>(pairs, 16);
            data = pcre2_match_data_create(dataPairs, nullptr);
        }
        return data;
    }
};

ThreadState& threadState() {
    thread_local ThreadState state;
    return state;
}

// An empty view may have a null data pointer, which PCRE2 refuses.
PCRE2_SPTR subjectData(std::u16string_view subject) {
    static const char16_t kEmpty[1] = {0};
    return reinterpret_cast<PCRE2_SPTR>(subject.empty() ? kEmpty : subject.data());
}

}  // namespace

struct Regex::Impl {
    pcre2_code* code = nullptr;
    // Groups without the whole match, so a result has captures + 1 spans.
    uint32_t captures = 0;
    bool jit = false;
    ~Impl() {
        if (code) pcre2_code_free(code);
    }
};

Regex::Regex(std::string_view pattern, RegexOption options) : _impl(std::make_unique<Impl>()) {
    const std::u16string rewritten =
        rewritePattern(toUtf16(pattern), hasOption(options, RegexOption::dotAll));
    // MATCH_INVALID_UTF lets a subject with lone surrogates be searched instead of refused.
    // MATCH_UNSET_BACKREF makes a back reference to a group that took no part match the empty
    // text, as in ECMAScript.
    uint32_t flags = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_MATCH_UNSET_BACKREF |
                     PCRE2_ALLOW_EMPTY_CLASS;
    if (hasOption(options, RegexOption::caseInsensitive)) flags |= PCRE2_CASELESS;
    if (hasOption(options, RegexOption::multiLine)) {
        flags |= PCRE2_MULTILINE;
    } else {
        flags |= PCRE2_DOLLAR_ENDONLY;  // ECMAScript's $ never matches before a final LF
    }
    if (hasOption(options, RegexOption::dotAll)) flags |= PCRE2_DOTALL;

    pcre2_compile_context* cctx = pcre2_compile_context_create(nullptr);
    // ECMAScript line terminators: LF, CR, U+2028, U+2029 (ANY adds VT, FF and NEL).
    pcre2_set_newline(cctx, PCRE2_NEWLINE_ANY);
    // \uhhhh and \u{h...} escapes as in ECMAScript (the \s rewrite uses them too).
    pcre2_set_compile_extra_options(cctx, PCRE2_EXTRA_ALT_BSUX);
    int error = 0;
    PCRE2_SIZE offset = 0;
    _impl->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(rewritten.data()), rewritten.size(), flags,
                                &error, &offset, cctx);
    pcre2_compile_context_free(cctx);
    if (!_impl->code) {
        PCRE2_UCHAR16 buffer[256];
        pcre2_get_error_message(error, buffer, 256);
        throw RegexError("bad pattern /" + std::string(pattern) + "/ at " + std::to_string(offset) + ": " +
                         toUtf8(reinterpret_cast<const char16_t*>(buffer)));
    }
    pcre2_pattern_info(_impl->code, PCRE2_INFO_CAPTURECOUNT, &_impl->captures);
    // A failure here is no error: pcre2_match falls back to the interpreter.
    _impl->jit = pcre2_jit_compile(_impl->code, PCRE2_JIT_COMPLETE) == 0;
}

// Defaulted here and not in a header because unique_ptr needs the complete Impl to delete it.
Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

std::optional<RegexMatch> Regex::run(std::u16string_view subject, std::size_t from, bool anchored) const {
    // An offset equal to the size is allowed, as an empty match can still lie at the end.
    if (from > subject.size()) return std::nullopt;
    auto& state = threadState();
    pcre2_match_data* data = state.dataFor(_impl->captures + 1);
    // The whole subject goes in with an offset, not a substring, so that lookbehind, \b and ^ see
    // the text before `from`.
    const int rc = pcre2_match(_impl->code, subjectData(subject), subject.size(), from,
                               anchored ? PCRE2_ANCHORED : 0, data, state.context);
    if (rc < 0) return std::nullopt;  // no match, or a limit was hit
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data);
    RegexMatch m;
    m._subject = subject;
    m._regex = this;
    m._spans.resize(_impl->captures + 1);
    for (uint32_t i = 0; i <= _impl->captures; ++i) {
        // rc is one more than the highest group that matched, and lower groups may be unset too.
        // For (a)|(b)|(c) on "b", rc is 3: group 1 is unset, group 2 spans 0 to 1 and group 3 lies
        // beyond rc.
        if (static_cast<int>(i) < rc && ov[2 * i] != PCRE2_UNSET) {
            m._spans[i] = {ov[2 * i], ov[2 * i + 1]};
        } else {
            m._spans[i] = {RegexMatch::npos, RegexMatch::npos};
        }
    }
    return m;
}

std::optional<RegexMatch> Regex::search(std::u16string_view subject, std::size_t from) const {
    return run(subject, from, false);
}

std::optional<RegexMatch> Regex::matchAt(std::u16string_view subject, std::size_t at) const {
    return run(subject, at, true);
}

bool Regex::test(std::string_view utf8) const {
    // The match refers to this local text, so only the yes or no leaves the function.
    const std::u16string s = toUtf16(utf8);
    return search(s).has_value();
}

bool Regex::fullMatch(std::u16string_view subject) const {
    // PCRE2_ENDANCHORED makes a shorter first alternative give way to one
    // that reaches the end.
    auto& state = threadState();
    pcre2_match_data* data = state.dataFor(_impl->captures + 1);
    // For a|ab on "ab" the first alternative ends at 1, so the matcher goes on to the second,
    // which ends at 2.
    return pcre2_match(_impl->code, subjectData(subject), subject.size(), 0, PCRE2_ANCHORED | PCRE2_ENDANCHORED,
                       data, state.context) >= 0;
}

std::vector<RegexMatch> Regex::all(std::u16string_view subject) const {
    std::vector<RegexMatch> out;
    std::size_t from = 0;
    while (from <= subject.size()) {
        auto m = search(subject, from);
        if (!m) break;
        // After an empty match the search moves on by one unit, or it would find the same place
        // forever. For x* on "ab" the matches lie at 0, 1 and 2; then `from` is 3 and the loop
        // ends. It is computed before the match is moved away.
        from = m->end() == m->start() ? m->end() + 1 : m->end();
        out.push_back(std::move(*m));
    }
    return out;
}

std::u16string Regex::replaceAll(std::u16string_view subject,
                                 const std::function<std::u16string(const RegexMatch&)>& replacement) const {
    std::u16string out;
    std::size_t last = 0;
    // All matches are collected before the first callback runs, so a replacement may itself use a
    // regex, although that reuses the thread's match data.
    for (const auto& m : all(subject)) {
        out.append(subject.substr(last, m.start() - last));
        out += replacement(m);
        last = m.end();
    }
    out.append(subject.substr(last));
    return out;
}

namespace {

// Expands $$, $& and $1 to $99 in a replacement template. A dollar sign that begins none of these,
// or ends the template, stays as text.
std::u16string expandTemplate(const RegexMatch& m, std::u16string_view t) {
    std::u16string out;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] != u'$' || i + 1 >= t.size()) {
            out += t[i];
            continue;
        }
        const char16_t n = t[i + 1];
        if (n == u'$') {
            out += u'$';
            ++i;
        } else if (n == u'&') {
            // Group 0 is set in any successful match, so it can be read without a check.
            out += *m.group(0);
            ++i;
        } else if (n >= u'0' && n <= u'9') {
            std::size_t idx = n - u'0';
            std::size_t used = 1;
            if (i + 2 < t.size() && t[i + 2] >= u'0' && t[i + 2] <= u'9') {
                std::size_t two = idx * 10 + (t[i + 2] - u'0');
                // Two digits count only if such a group exists: with 3 groups, $12 is group 1
                // followed by the character 2; with 12 groups it is group 12.
                if (two >= 1 && two <= m.groupCount()) {
                    idx = two;
                    used = 2;
                }
            }
            if (idx >= 1 && idx <= m.groupCount()) {
                // A group that took no part in the match adds nothing, but its reference is still
                // consumed.
                if (auto g = m.group(idx)) out += *g;
                i += used;
            } else {
                // For a number with no group only the dollar sign is written here; the digits
                // follow as plain text in the next rounds.
                out += u'$';
            }
        } else {
            out += u'$';
        }
    }
    return out;
}

}  // namespace

std::u16string Regex::replaceAll(std::u16string_view subject, std::u16string_view templ) const {
    return replaceAll(subject, [&](const RegexMatch& m) { return expandTemplate(m, templ); });
}

std::u16string Regex::replaceFirst(std::u16string_view subject, std::u16string_view templ) const {
    auto m = search(subject);
    if (!m) return std::u16string(subject);
    std::u16string out(subject.substr(0, m->start()));
    out += expandTemplate(*m, templ);
    out.append(subject.substr(m->end()));
    return out;
}

std::string Regex::replaceAll(std::string_view utf8Subject, std::string_view utf8Template) const {
    const std::u16string s = toUtf16(utf8Subject);
    const std::u16string t = toUtf16(utf8Template);
    return toUtf8(replaceAll(std::u16string_view(s), std::u16string_view(t)));
}

// Returns the pieces between matches; captured groups are not added to them. For "," on "a,b," the
// pieces are "a", "b" and an empty one.
std::vector<std::u16string> Regex::split(std::u16string_view subject) const {
    std::vector<std::u16string> out;
    if (subject.empty()) {
        // An empty subject gives one empty piece, or none at all if the pattern matches the empty
        // text.
        if (!matchAt(subject, 0)) out.emplace_back();
        return out;
    }
    std::size_t last = 0;
    std::size_t from = 0;
    while (from < subject.size()) {
        auto m = search(subject, from);
        // A match that starts at the very end cuts nothing off.
        if (!m || m->end() > subject.size() || m->start() >= subject.size()) break;
        if (m->end() == m->start()) {
            // An empty match where the current piece begins would cut off an empty piece, so the
            // search steps on. The empty pattern on "ab" skips 0, cuts at 1 and yields "a" and
            // "b".
            if (m->start() == last) {
                from = m->start() + 1;
                continue;
            }
        }
        out.emplace_back(subject.substr(last, m->start() - last));
        last = m->end();
        from = m->end() == m->start() ? m->end() + 1 : m->end();
    }
    out.emplace_back(subject.substr(last));
    return out;
}

int Regex::groupIndex(std::string_view name) const {
    const std::u16string n = toUtf16(name);
    // The name is passed without a length, so the zero at the end of c_str() is needed. Any PCRE2
    // error, such as an unknown name, becomes -1.
    const int rc = pcre2_substring_number_from_name(_impl->code, reinterpret_cast<PCRE2_SPTR>(n.c_str()));
    return rc < 0 ? -1 : rc;
}

std::string Regex::escape(std::string_view literal) {
    std::string out;
    for (char c : literal) {
        // The hyphen is escaped too, so the result can also stand inside a character class.
        if (std::string_view("\\^$.|?*+()[]{}/-").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

std::optional<std::u16string_view> RegexMatch::group(std::size_t i) const {
    // No value means that the group does not exist or took no part; a group that matched the empty
    // text gives an empty view instead.
    if (i >= _spans.size() || _spans[i].first == npos) return std::nullopt;
    return _subject.substr(_spans[i].first, _spans[i].second - _spans[i].first);
}

std::optional<std::u16string_view> RegexMatch::named(std::string_view name) const {
    if (!_regex) return std::nullopt;
    // Names are looked up in the Regex, not in the match, so a Regex moved or destroyed since then
    // cannot serve this call.
    const int idx = _regex->groupIndex(name);
    if (idx < 0) return std::nullopt;
    return group(static_cast<std::size_t>(idx));
}

std::string RegexMatch::str(std::size_t i) const {
    auto g = group(i);
    // An unset group and an empty one both give an empty string here; group() and namedStr() tell
    // them apart.
    return g ? toUtf8(*g) : std::string();
}

std::optional<std::string> RegexMatch::namedStr(std::string_view name) const {
    auto g = named(name);
    if (!g) return std::nullopt;
    return toUtf8(*g);
}

}  // namespace bramet::text
