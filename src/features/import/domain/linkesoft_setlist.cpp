#include "features/import/domain/linkesoft_setlist.hpp"

#include "core/text/text.hpp"

namespace bramet {

namespace {

std::vector<std::string> nonEmptyTrimmedLines(std::string_view text) {
    std::vector<std::string> out;
    std::string current;
    auto flush = [&] {
        auto line = text::trim(current);
        if (!line.empty()) out.push_back(std::move(line));
        current.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            flush();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            current += c;
        }
    }
    flush();
    return out;
}

char foldAccent(char32_t c) {
    switch (c) {
        case U'à': case U'á': case U'â': case U'ä': case U'ã': return 'a';
        case U'è': case U'é': case U'ê': case U'ë': return 'e';
        case U'ì': case U'í': case U'î': case U'ï': return 'i';
        case U'ò': case U'ó': case U'ô': case U'ö': case U'õ': return 'o';
        case U'ù': case U'ú': case U'û': case U'ü': return 'u';
        case U'ñ': return 'n';
        case U'ç': return 'c';
        default: return 0;
    }
}

}  // namespace

bool LinkesoftSetlist::isSetlistFile(std::string_view path) {
    return path.size() >= 4 && text::asciiLower(path.substr(path.size() - 4)) == ".lst";
}

std::optional<LinkesoftSetlist> LinkesoftSetlist::parse(std::string_view text, std::string_view path) {
    const auto slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (isSetlistFile(name)) name = name.substr(0, name.size() - 4);
    const std::string trimmed = text::trim(name);
    if (trimmed.starts_with("- ") && trimmed.ends_with(" -")) return std::nullopt;
    auto lines = nonEmptyTrimmedLines(text);
    if (lines.size() < 2) return std::nullopt;
    LinkesoftSetlist setlist;
    setlist.name = lines.front();
    setlist.songLines.assign(std::make_move_iterator(lines.begin() + 1), std::make_move_iterator(lines.end()));
    return setlist;
}

std::string SetlistSongMatcher::normalize(std::string_view input) {
    const std::string lower = text::toLower(input);
    std::string out;
    bool pendingBlank = false;
    for (std::size_t i = 0; i < lower.size();) {
        const char32_t c = text::decodeUtf8(lower, i);
        if (c == U'\'' || c == U'\u2019' || c == U'\u2018' || c == U'`') continue;
        char kept = 0;
        if ((c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9')) {
            kept = static_cast<char>(c);
        } else {
            kept = foldAccent(c);
        }
        if (kept == 0) {
            pendingBlank = true;
            continue;
        }
        if (pendingBlank && !out.empty()) out.push_back(' ');
        pendingBlank = false;
        out.push_back(kept);
    }
    return out;
}

SetlistSongMatcher::SetlistSongMatcher(const std::vector<SetlistSongCandidate>& versions,
                                       const std::set<std::string>& preferred) {
    auto add = [&](const SetlistSongCandidate& version) {
        const std::string title = normalize(version.title);
        if (title.empty()) return;
        _byTitleArtist.try_emplace(title + "|" + normalize(version.artist.value_or("")), version.uuid);
        _byTitle[title].push_back(version.uuid);
    };
    for (const auto& version : versions) {
        if (preferred.contains(version.uuid)) add(version);
    }
    for (const auto& version : versions) {
        if (!preferred.contains(version.uuid)) add(version);
    }
}

std::optional<std::string> SetlistSongMatcher::match(std::string_view line) const {
    const auto parts = text::split(line, " - ");
    auto joined = [&](std::size_t from, std::size_t to) {
        return text::join(std::vector<std::string>(parts.begin() + static_cast<std::ptrdiff_t>(from),
                                                   parts.begin() + static_cast<std::ptrdiff_t>(to)),
                          " - ");
    };
    for (std::size_t n = parts.size() - 1; n >= 1; --n) {
        auto hit = _byTitleArtist.find(normalize(joined(0, n)) + "|" + normalize(joined(n, parts.size())));
        if (hit != _byTitleArtist.end()) return hit->second;
    }
    for (std::size_t n = parts.size(); n >= 1; --n) {
        auto hit = _byTitle.find(normalize(joined(0, n)));
        if (hit != _byTitle.end() && !hit->second.empty()) return hit->second.front();
    }
    return std::nullopt;
}

}  // namespace bramet
