/*
 * Holds the list of releases and turns a release-note text into titled notes. Parsing runs in
 * stages: CRLF pairs become LF, blank lines cut the text into blocks, and each block is taken
 * either as a body or as a title that waits for the next body. The naming functions at the end
 * turn a language and a build number into the key under which such a text is loaded.
 */
#include "features/whats_new/domain/release_notes.hpp"

#include <algorithm>

namespace bramet {

// Nothing sorts these rows, so a new release has to go at the front to keep the order that callers
// rely on.
const std::vector<PastRelease>& releaseHistory() {
    static const std::vector<PastRelease> history = {
        {"1.0", 57, 2026, 12, 10},  {"0.25", 46, 2026, 11, 24}, {"0.24", 40, 2026, 11, 18},
        {"0.23", 36, 2026, 11, 15}, {"0.22", 35, 2026, 11, 13}, {"0.21", 34, 2026, 11, 12},
        {"0.20", 33, 2026, 11, 9},  {"0.19", 31, 2026, 11, 6},  {"0.18", 28, 2026, 10, 23},
        {"0.17", 27, 2026, 10, 21}, {"0.16", 24, 2026, 10, 20}, {"0.15", 23, 2026, 10, 8},
        {"0.14", 22, 2026, 10, 7},  {"0.13", 21, 2026, 9, 26},  {"0.12", 20, 2026, 9, 18},
        {"0.11", 18, 2026, 9, 16},  {"0.10", 17, 2026, 9, 16},
    };
    return history;
}

// The whole string must match: "1.0" is found, "1.0.0" is not.
std::optional<PastRelease> releaseOf(std::string_view minorVersion) {
    for (const auto& release : releaseHistory()) {
        if (release.version == minorVersion) return release;
    }
    return std::nullopt;
}

namespace {

bool isAsciiSpaceChar(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// The result is a view into the caller's buffer and must not outlive it.
std::string_view trim(std::string_view text) {
    while (!text.empty() && isAsciiSpaceChar(text.front())) text.remove_prefix(1);
    while (!text.empty() && isAsciiSpaceChar(text.back())) text.remove_suffix(1);
    return text;
}

// Blocks of text between blank lines (lines of white space only); the
// lines of one block keep their line breaks.
std::vector<std::string> blocks(std::string_view text) {
    std::vector<std::string> out;
    std::string current;
    bool open = false;
    std::size_t start = 0;
    // A text that ends in a newline gets one more pass with an empty line at start == size(),
    // where substr is still valid; start then moves past the end and the loop stops.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        if (trim(line).empty()) {
            if (open) out.push_back(std::move(current));
            // A moved-from string has an unspecified value, so it is cleared before the next block
            // is gathered.
            current.clear();
            open = false;
        } else {
            if (open) current.push_back('\n');
            current.append(line);
            open = true;
        }
        start = end + 1;
    }
    // The last block has no blank line after it when the text ends without one.
    if (open) out.push_back(std::move(current));
    return out;
}

bool endsLikeASentence(std::string_view block) {
    // The closers are strings, not characters, because the ellipsis and the closing guillemet take
    // several bytes in UTF-8.
    static constexpr std::string_view kClosers[] = {".", "!", "?", ":", "\xE2\x80\xA6" /* … */, "\xC2\xBB" /* » */, "\""};
    return std::any_of(std::begin(kClosers), std::end(kClosers),
                       [block](std::string_view closer) { return block.ends_with(closer); });
}

}  // namespace

std::vector<ReleaseNote> parseReleaseNotes(std::string_view raw) {
    std::string text;
    text.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // Only a carriage return that is followed by a line feed is dropped; a lone one stays in
        // the text.
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
        text.push_back(raw[i]);
    }
    std::vector<ReleaseNote> notes;
    std::optional<std::string> pendingTitle;
    for (const std::string& whole : blocks(text)) {
        const std::string_view block = trim(whole);
        if (block.empty()) continue;
        // A block with a line break is a body whatever its ending. "Voice", a blank line and "Tap
        // the mic." give one note with the title "Voice" and the body "Tap the mic.".
        if (block.find('\n') != std::string_view::npos || endsLikeASentence(block)) {
            notes.push_back({std::string(block), std::move(pendingTitle)});
            // Moving from an optional leaves it engaged, so without the reset the next block would
            // be given a stale title.
            pendingTitle.reset();
        } else {
            // Two titles in a row: the earlier one becomes a note of its own with an empty body,
            // so its text isn't lost.
            if (pendingTitle) notes.push_back({"", std::move(pendingTitle)});
            pendingTitle = std::string(block);
        }
    }
    // A title at the very end has no body to wait for and is kept in the same way.
    if (pendingTitle) notes.push_back({"", std::move(pendingTitle)});
    return notes;
}

// Matches the bare two-letter code only, so "it-IT" as input falls through to "en-GB".
std::string releaseNotesLocale(std::string_view languageCode) {
    if (languageCode == "it") return "it-IT";
    if (languageCode == "es") return "es-ES";
    return "en-GB";
}

// The locale "it-IT" and build 57 give "assets/whats_new/it-IT/changelogs/57.txt".
std::string releaseNotesAsset(std::string_view storeLocale, int buildNumber) {
    return "assets/whats_new/" + std::string(storeLocale) + "/changelogs/" + std::to_string(buildNumber) + ".txt";
}

}  // namespace bramet
