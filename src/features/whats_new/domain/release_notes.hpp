#pragma once

// The release history and the reader of the shipped release-note texts.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bramet {

struct PastRelease {
    std::string version;  // a minor version, "0.25"
    int buildNumber = 0;
    int year = 0;
    int month = 0;
    int day = 0;

    bool operator==(const PastRelease&) const = default;
};

// Newest first.
const std::vector<PastRelease>& releaseHistory();
std::optional<PastRelease> releaseOf(std::string_view minorVersion);

struct ReleaseNote {
    std::string body;  // may be empty
    std::optional<std::string> title;

    bool operator==(const ReleaseNote&) const = default;
};

struct PastReleaseEntry {
    std::vector<ReleaseNote> notes;  // never empty
    PastRelease release;
};

// Blocks split at blank lines; a one-line block without closing punctuation
// is the title of the block after it.
std::vector<ReleaseNote> parseReleaseNotes(std::string_view text);

// The folder of the notes for a language: "it-IT", "es-ES", else "en-GB".
std::string releaseNotesLocale(std::string_view languageCode);
// The asset key of a release's notes in that folder.
std::string releaseNotesAsset(std::string_view storeLocale, int buildNumber);

}  // namespace bramet
