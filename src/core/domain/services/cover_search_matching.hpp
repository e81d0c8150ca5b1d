#pragma once

// The pure side of the cover lookup: MusicBrainz search expressions for a
// song, and which releases of a recording-search response really are that
// song on an ordinary official record, best cover candidate first. No input
// or output; any thread.

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace bramet::cover {

// Without parenthesised and bracketed parts and without a featuring tail
// ("ft"/"feat" after white space, to the end), trimmed.
std::string cleanTitle(std::string_view title);

enum class KeyForm { title, artist };

// Only Unicode letters and numbers, lower-cased, accents of the common vowels
// folded; "&" counts as "and"; the artist form drops a leading "the".
std::string matchKey(std::string_view text, KeyForm form = KeyForm::title);

// Artist keys of a credit list: the whole credit as written, then every
// credited name and canonical artist name. A missing list gives none.
std::set<std::string> creditKeys(const nlohmann::json* credits);

// Safe inside a quoted search phrase: double quotes become blanks, trimmed.
std::string escapePhrase(std::string_view text);

// Words of letters and numbers separated by single blanks.
std::string stripPunctuation(std::string_view text);

// Search expressions in the order they are to be tried; none for a missing or
// blank artist.
std::vector<std::string> buildQueryChain(const std::optional<std::string>& artist, std::string_view title);

using DirtyTest = std::function<bool(const nlohmann::json& value)>;

enum class ReleaseFilter { strict, withOthers };

// The clean releases of the matching recordings, ranked; with `withOthers`
// every other release follows in order of appearance. Matching recording
// lengths (ms) are appended to `lengths` when given. A response that is not
// JSON or holds values of unexpected types gives no releases.
std::vector<nlohmann::json> extractAndFilterReleases(std::string_view responseText, std::string_view title,
                                                     const std::optional<std::string>& artist,
                                                     std::vector<long long>* lengths = nullptr,
                                                     ReleaseFilter filter = ReleaseFilter::strict);

// Throws nlohmann::json::type_error (or std::domain_error) for values of the
// wrong type, which the caller turns into "no releases".
bool isCleanRelease(const nlohmann::json& release, const std::string& artistKey, const DirtyTest& isDirty);

// Albums before singles before EPs, earlier groups first; inside a group
// official CD or digital releases first, then by date.
std::vector<nlohmann::json> rankByReleaseGroup(const std::vector<nlohmann::json>& releases);

}  // namespace bramet::cover
