/*
 * Finds out whom and which site a song credits, and builds the one-line note from it. label
 * combines three independent lookups: sourceName works on the address alone, while authorOf and
 * creditOf search the song text. splitAuthor and authorDirective handle the stored author line,
 * which they share with authorOf through one format. Lookups that find only blanks give none, so
 * callers needn't test for empty names.
 */
#include "features/songs/domain/utils/chordpro/source_note.hpp"

#include <vector>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "core/utils/uri.hpp"
#include "features/songs/domain/utils/chordpro/directive_value.hpp"
#include "features/songs/domain/song_site.hpp"

namespace bramet {

namespace {

using text::Regex;
using text::RegexOption;

const Regex& creditPattern() {
    // The word boundary after "to" keeps "thanks together" from counting. With dotAll the name may
    // run over a line break, which a directive body can contain.
    static const Regex k(
        R"(^(?:c|ci|cb|comment|comment_italic|comment_box)\s*:\s*(?:with\s+)?thanks\s+to\b\s*(.*)$)",
        RegexOption::caseInsensitive | RegexOption::dotAll);
    return k;
}

const Regex& wholeLineDirectivePattern() {
    static const Regex k(R"(^[ \t]*\{([^}]*)\}[ \t]*$)", RegexOption::multiLine);
    return k;
}

const Regex& authorLinePattern() {
    static const Regex k(R"(^[ \t]*\{[ \t]*x_bramet_source_author[ \t]*:([^}]*)\}[ \t]*$)",
                         RegexOption::multiLine | RegexOption::caseInsensitive);
    return k;
}

std::optional<std::string> creditOf16(std::u16string_view inner) {
    // The pattern is anchored at its start and allows no blanks there, hence the trim.
    const auto m = creditPattern().search(text::trim(inner));
    if (!m) return std::nullopt;
    std::string credit = text::trim(m->str(1));
    if (credit.empty()) return std::nullopt;
    return credit;
}

}  // namespace

std::optional<std::string> SourceNote::creditOfDirective(std::string_view inner) {
    return creditOf16(text::toUtf16(inner));
}

std::optional<std::string> SourceNote::creditOf(std::string_view text) {
    if (text.find('{') == std::string_view::npos) return std::nullopt;
    const std::u16string subject = text::toUtf16(text);
    for (const auto& m : wholeLineDirectivePattern().all(subject)) {
        // A thanks comment without a name gives none, so the search goes on to the next directive.
        if (auto credit = creditOf16(*m.group(1))) return credit;
    }
    return std::nullopt;
}

std::pair<std::string, std::string> SourceNote::splitAuthor(std::string_view text) {
    std::string authors;
    std::vector<std::string> rest;
    for (auto& line : text::splitLines(text)) {
        // A line with an empty author is taken out too, although authorOf gives none for it.
        if (authorLinePattern().test(std::string_view(line))) {
            authors += text::trim(line);
            authors += '\n';
        } else {
            rest.push_back(std::move(line));
        }
    }
    return {std::move(authors), text::join(rest, "\n")};
}

std::optional<std::string> SourceNote::authorOf(std::string_view text) {
    const std::u16string subject = text::toUtf16(text);
    const auto m = authorLinePattern().search(subject);
    if (!m) return std::nullopt;
    std::string author = text::trim(m->str(1));
    if (author.empty()) return std::nullopt;
    return author;
}

std::string SourceNote::authorDirective(std::string_view author) {
    return "{x_bramet_source_author: " + directiveValue(author) + "}";
}

std::optional<std::string> SourceNote::sourceName(const std::optional<std::string>& url) {
    if (!url) return std::nullopt;
    // A recognised site wins over the host, so its display name is shown instead of the bare
    // address.
    if (const auto site = SongSite::ofUrl(*url)) return std::string(site->displayName());
    const auto uri = Uri::parse(text::trim(*url));
    if (!uri || (uri->scheme() != "http" && uri->scheme() != "https")) return std::nullopt;
    std::string host = uri->host();  // already lower case
    if (host.starts_with("www.")) host.erase(0, 4);
    if (host.empty()) return std::nullopt;
    return host;
}

std::optional<std::string> SourceNote::label(std::string_view text, const std::optional<std::string>& url,
                                             const std::function<std::string(const std::string&)>& thanks) {
    std::vector<std::string> parts;
    if (const auto name = sourceName(url)) {
        std::string part = *name;
        // An author shows only beside a recognised source.
        if (const auto author = authorOf(text)) part += " \u2013 " + *author;
        parts.push_back(std::move(part));
    }
    // The callback gets only the name and returns the finished phrase. The separator dot appears
    // only when a source part came before it.
    if (const auto credit = creditOf(text)) parts.push_back(thanks(*credit));
    if (parts.empty()) return std::nullopt;
    return text::join(parts, " \u00B7 ");
}

}  // namespace bramet
