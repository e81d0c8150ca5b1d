/*
 * Turns a song into search expressions and sifts the JSON that comes back. Titles and artists are
 * compared by their matchKey, so case, punctuation and accents on common vowels don't separate
 * them. extractAndFilterReleases parses the response, decides for each recording whether it is the
 * song, lets isCleanRelease judge the releases under it and hands the accepted ones to
 * rankByReleaseGroup. textOf, listOf and objectOf treat a missing or null member as absent and
 * throw on a wrong type; extractAndFilterReleases turns these throws into an empty result. Nothing
 * is kept between calls but constant tables and compiled patterns.
 */
#include "core/domain/services/cover_search_matching.hpp"

#include "core/text/regex.hpp"
#include "core/text/text.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <unordered_set>

namespace bramet::cover {

using nlohmann::json;
using text::Regex;
using text::RegexOption;

namespace {

bool isLetterOrNumber(char32_t c) {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

// White-space runs to one blank, none at either end.
std::string collapseSearchSpaces(std::string_view input) {
    std::string out;
    bool inSpace = false;
    std::size_t i = 0;
    while (i < input.size()) {
        char32_t c = text::decodeUtf8(input, i);
        if (text::isWhiteSpace(c)) {
            inSpace = true;
            continue;
        }
        // A run is written as one blank once the next character arrives, so a trailing run is
        // never written, and a leading one is dropped because out is still empty.
        if (inSpace && !out.empty()) out.push_back(' ');
        inSpace = false;
        text::appendUtf8(out, c);
    }
    return out;
}

// The search key form of a text: white-space runs to one blank, trimmed,
// lower-cased, the accented vowels à..ü folded to their plain vowels.
std::string normalizeQuery(std::string_view input) {
    std::string lower = text::toLower(collapseSearchSpaces(input));
    std::string folded;
    std::size_t i = 0;
    while (i < lower.size()) {
        char32_t c = text::decodeUtf8(lower, i);
        // Lower-casing came first, so the lower-case forms are enough here. Letters outside this
        // list, such as ñ or ç, stay as they are.
        switch (c) {
            case U'à': case U'á': case U'â': case U'ä': c = U'a'; break;
            case U'è': case U'é': case U'ê': case U'ë': c = U'e'; break;
            case U'ì': case U'í': case U'î': case U'ï': c = U'i'; break;
            case U'ò': case U'ó': case U'ô': case U'ö': c = U'o'; break;
            case U'ù': case U'ú': case U'û': case U'ü': c = U'u'; break;
            default: break;
        }
        text::appendUtf8(folded, c);
    }
    return folded;
}

// Merges a missing key and a JSON null into nullptr. The result points into object, so it is valid
// only while object lives unchanged.
const json* member(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

// A text member: missing counts as empty, any other type is a shape error.
std::string textOf(const json& object, const char* key) {
    const json* value = member(object, key);
    if (value == nullptr) return {};
    return value->get<std::string>();
}

const json* listOf(const json& object, const char* key) {
    const json* value = member(object, key);
    if (value != nullptr && !value->is_array()) throw std::domain_error(std::string(key) + " is not a list");
    return value;
}

const json* objectOf(const json& object, const char* key) {
    const json* value = member(object, key);
    if (value != nullptr && !value->is_object()) throw std::domain_error(std::string(key) + " is not an object");
    return value;
}

std::string releaseGroupId(const json& release) {
    const json* group = objectOf(release, "release-group");
    return group == nullptr ? std::string() : textOf(*group, "id");
}

int typeRank(const json& release) {
    const json* group = objectOf(release, "release-group");
    std::string type = group == nullptr ? std::string() : text::toLower(textOf(*group, "primary-type"));
    if (type == "album") return 0;
    if (type == "single") return 1;
    if (type == "ep") return 2;
    return 3;
}

// Dates are compared as text, which fits year-first forms: "1999" sorts before "1999-05-01", and
// "9999" puts an undated release behind the dated ones.
std::string dateOf(const json& release) {
    std::string date = textOf(release, "date");
    return date.empty() ? "9999" : date;
}

// Lower is better, and official status outweighs the medium: an official vinyl gets 1 and still
// beats a bootleg CD with 10. One CD or digital medium is enough for the whole release, and "cd"
// is searched within the format, so "Enhanced CD" counts.
int releaseRank(const json& release) {
    bool official = text::toLower(textOf(release, "status")) == "official";
    bool usualMedium = false;
    if (const json* media = listOf(release, "media")) {
        for (const auto& medium : *media) {
            if (!medium.is_object()) throw std::domain_error("medium is not an object");
            std::string format = text::toLower(textOf(medium, "format"));
            if (format.find("cd") != std::string::npos || format.find("digital") != std::string::npos) usualMedium = true;
        }
    }
    if (official) return usualMedium ? 0 : 1;
    return usualMedium ? 10 : 11;
}

// Written in matchKey form, without blanks, because they are looked up by key. These names don't
// identify a performer, so extractAndFilterReleases accepts no recording for them.
const std::set<std::string>& genericArtistKeys() {
    static const std::set<std::string> keys = {"traditional", "misctraditional", "trad",
                                               "anonymous",   "unknown",         "variousartists"};
    return keys;
}

}  // namespace

std::string cleanTitle(std::string_view title) {
    static const Regex parenthesised(R"(\s*\([^)]*\))");
    static const Regex bracketed(R"(\s*\[[^\]]*\])");
    // Only after white space: "Left Behind" must not lose "t Behind".
    static const Regex featuring(R"(\s+(?:ft\.?|feat\.?)\s+[\s\S]*$)", RegexOption::caseInsensitive);
    // White space before a bracket goes with it, so "One (Live) Day" becomes "One Day". Brackets
    // go before the featuring tail: "Halo (Live) ft. Someone" first becomes "Halo ft. Someone",
    // then "Halo". The tail pattern runs to the end of the text, line breaks included, so one
    // replacement is enough.
    std::u16string text = text::toUtf16(title);
    text = parenthesised.replaceAll(text, u"");
    text = bracketed.replaceAll(text, u"");
    text = featuring.replaceFirst(text, u"");
    return text::toUtf8(text::trim(std::u16string_view(text)));
}

std::string matchKey(std::string_view input, KeyForm form) {
    // "&" is spelled out before the letter filter below, which would drop it. As an artist, "The
    // Rock & Roll Band" ends as "rockandrollband", the same key as with "and" written out.
    std::string normal = text::replaceAll(normalizeQuery(cleanTitle(input)), "&", " and ");
    if (form == KeyForm::artist) {
        static const Regex leadingThe(R"(^the\s+)");
        // Needs white space after the word, so "Therapy" keeps its start; this has to run while
        // the blanks are still there.
        normal = leadingThe.replaceAll(normal, "");
    }
    std::string key;
    std::size_t i = 0;
    while (i < normal.size()) {
        char32_t c = text::decodeUtf8(normal, i);
        // Blanks and punctuation vanish, so "AC/DC" and "ACDC" share the key "acdc". A text made
        // of punctuation alone gives an empty key.
        if (isLetterOrNumber(c)) text::appendUtf8(key, c);
    }
    return key;
}

// Skips entries and values of the wrong type instead of throwing, unlike textOf. For the names
// "Simon" and "Garfunkel" joined by " & " the keys are "simonandgarfunkel", "simon" and
// "garfunkel", so a song filed under either name or both is found.
std::set<std::string> creditKeys(const json* credits) {
    std::set<std::string> keys;
    if (credits == nullptr || !credits->is_array()) return keys;
    std::string whole;
    for (const auto& entry : *credits) {
        if (!entry.is_object()) continue;
        for (const char* key : {"name", "joinphrase"}) {
            const json* part = member(entry, key);
            if (part != nullptr && part->is_string()) whole += part->get<std::string>();
        }
    }
    if (!whole.empty()) keys.insert(matchKey(whole, KeyForm::artist));
    for (const auto& entry : *credits) {
        if (!entry.is_object()) continue;
        const json* name = member(entry, "name");
        if (name != nullptr && name->is_string()) keys.insert(matchKey(name->get<std::string>(), KeyForm::artist));
        const json* artist = member(entry, "artist");
        if (artist != nullptr && artist->is_object()) {
            const json* artistName = member(*artist, "name");
            if (artistName != nullptr && artistName->is_string()) {
                keys.insert(matchKey(artistName->get<std::string>(), KeyForm::artist));
            }
        }
    }
    return keys;
}

std::string escapePhrase(std::string_view input) {
    return text::trim(text::replaceAll(input, "\"", " "));
}

std::string stripPunctuation(std::string_view input) {
    std::string spaced;
    std::size_t i = 0;
    while (i < input.size()) {
        char32_t c = text::decodeUtf8(input, i);
        if (isLetterOrNumber(c) || text::isWhiteSpace(c)) {
            text::appendUtf8(spaced, c);
        } else {
            // A blank takes its place so that words don't run together: "Rock'n'Roll" ends as
            // "Rock n Roll".
            spaced.push_back(' ');
        }
    }
    return collapseSearchSpaces(spaced);
}

// For each spelling of the artist the chain runs from the exact title to the cleaned title to
// loose words, and last to the exact title without the status and type filters. That gives at most
// four expressions per spelling and eight in all.
std::vector<std::string> buildQueryChain(const std::optional<std::string>& artist, std::string_view title) {
    std::vector<std::string> chain;
    if (!artist || text::isBlank(*artist)) return chain;
    const std::string t1 = escapePhrase(title);
    const std::string cleaned = cleanTitle(title);
    const std::string t2 = escapePhrase(cleaned);
    const std::string t3 = stripPunctuation(cleaned);

    // Builds a second spelling without white space: "AC DC" also gives "ACDC". For a one-word
    // artist both are equal, and the duplicate check below keeps one.
    std::string joined;
    std::size_t i = 0;
    while (i < artist->size()) {
        char32_t c = text::decodeUtf8(*artist, i);
        if (!text::isWhiteSpace(c)) text::appendUtf8(joined, c);
    }
    std::vector<std::string> phrases;
    for (const auto& candidate : {*artist, joined}) {
        std::string phrase = escapePhrase(candidate);
        if (!phrase.empty() && std::find(phrases.begin(), phrases.end(), phrase) == phrases.end()) {
            phrases.push_back(phrase);
        }
    }
    const std::string filters = " AND NOT comment:live AND status:official AND primarytype:(album OR single OR ep)";
    for (const auto& a : phrases) {
        const std::string artistPart = "artist:\"" + a + "\"";
        chain.push_back(artistPart + " AND recording:\"" + t1 + "\"" + filters);
        if (!t2.empty() && t2 != t1) chain.push_back(artistPart + " AND recording:\"" + t2 + "\"" + filters);
        // Parentheses instead of quotes let the words match apart from each other; t3 has no
        // punctuation left that could be read as query syntax.
        if (!t3.empty()) chain.push_back(artistPart + " AND recording:(" + t3 + ")" + filters);
        chain.push_back(artistPart + " AND recording:\"" + t1 + "\" AND NOT comment:live");
    }
    return chain;
}

bool isCleanRelease(const json& release, const std::string& artistKey, const DirtyTest& isDirty) {
    static const std::set<std::string> badStatuses = {"bootleg", "promotion", "pseudo-release"};
    static const std::set<std::string> badSecondary = {"compilation", "live",      "remix",     "dj-mix",
                                                       "mixtape/street", "interview", "spokenword", "audiobook",
                                                       "audio drama", "field recording"};
    if (badStatuses.count(text::toLower(textOf(release, "status"))) != 0) return false;
    const json* group = objectOf(release, "release-group");
    if (group != nullptr) {
        if (const json* secondary = listOf(*group, "secondary-types")) {
            for (const auto& type : *secondary) {
                if (badSecondary.count(text::toLower(type.get<std::string>())) != 0) return false;
            }
        }
    }
    static const json none;
    auto valueOr = [](const json& object, const char* key) -> const json& {
        const json* value = member(object, key);
        return value == nullptr ? none : *value;
    };
    if (isDirty(valueOr(release, "title")) || isDirty(valueOr(release, "disambiguation"))) return false;
    if (group != nullptr && isDirty(valueOr(*group, "title"))) return false;
    const json* credits = listOf(release, "artist-credit");
    // A release with no credits of its own is accepted. Where there are credits, one of their keys
    // has to be the artist's, which keeps out records issued under another name.
    if (credits != nullptr && !credits->empty() && creditKeys(credits).count(artistKey) == 0) return false;
    return true;
}

std::vector<json> rankByReleaseGroup(const std::vector<json>& releases) {
    struct Member {
        const json* release;
        int rank;
        std::string date;
    };
    struct Group {
        std::vector<Member> members;
        std::string earliest;
    };
    std::vector<Group> groups;
    std::map<std::string, std::size_t> indexOf;
    for (const auto& release : releases) {
        std::string key = releaseGroupId(release);
        // Without a group id the release is grouped by its own id; the prefix keeps that key apart
        // from the group ids.
        if (key.empty()) key = "release:" + textOf(release, "id");
        auto [it, added] = indexOf.emplace(key, groups.size());
        if (added) groups.emplace_back();
        groups[it->second].members.push_back({&release, releaseRank(release), dateOf(release)});
    }
    for (auto& group : groups) {
        std::stable_sort(group.members.begin(), group.members.end(), [](const Member& a, const Member& b) {
            if (a.rank != b.rank) return a.rank < b.rank;
            return a.date < b.date;
        });
        group.earliest = group.members.front().date;
        // The front member has the best rank, not necessarily the oldest date: an official CD of
        // 2005 leads an official vinyl of 1975, yet the group counts as 1975.
        for (const auto& m : group.members) group.earliest = std::min(group.earliest, m.date);
    }
    // The pointers into groups hold because groups no longer grows from here on. A group takes its
    // type from its front member, and groups equal in type, earliest date and front rank keep
    // their response order.
    std::vector<std::pair<int, const Group*>> order;
    for (const auto& group : groups) order.emplace_back(typeRank(*group.members.front().release), &group);
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        if (a.second->earliest != b.second->earliest) return a.second->earliest < b.second->earliest;
        return a.second->members.front().rank < b.second->members.front().rank;
    });
    std::vector<json> ranked;
    ranked.reserve(releases.size());
    for (const auto& [rank, group] : order) {
        for (const auto& m : group->members) ranked.push_back(*m.release);
    }
    return ranked;
}

std::vector<json> extractAndFilterReleases(std::string_view responseText, std::string_view title,
                                           const std::optional<std::string>& artist, std::vector<long long>* lengths,
                                           ReleaseFilter filter) {
    try {
        json response = json::parse(responseText);
        if (!response.is_object()) return {};
        const json* recordings = listOf(response, "recordings");
        if (recordings == nullptr || recordings->empty()) return {};

        const std::string titleKey = matchKey(title);
        const std::string artistKey = artist ? matchKey(*artist, KeyForm::artist) : std::string();

        struct DirtyWord {
            std::string pattern;
            Regex inTitle;
        };
        static const std::vector<DirtyWord> dirtyWords = [] {
            std::vector<DirtyWord> words;
            for (std::string_view word : {"remix", "edit", "cover", "sped up", "slowed", "live", "acoustic",
                                          "instrumental", "bootleg", "promo", "promotion", "tribute", "karaoke"}) {
                std::string wrapped = "\\b" + Regex::escape(word) + "\\b";
                Regex inTitle(wrapped, RegexOption::caseInsensitive);
                words.push_back({std::move(wrapped), std::move(inTitle)});
            }
            return words;
        }();
        // A word in the wanted title is no sign of a different recording: for "Live Forever" the
        // word "live" leaves the pattern while the others stay. The word boundaries keep "live"
        // from matching "Alive".
        const std::u16string lowerTitle = text::toUtf16(text::toLower(title));
        std::vector<std::string> alternatives;
        for (const auto& word : dirtyWords) {
            if (!word.inTitle.test(lowerTitle)) alternatives.push_back(word.pattern);
        }
        std::optional<Regex> dirtyPattern;
        if (!alternatives.empty()) dirtyPattern.emplace(text::join(alternatives, "|"), RegexOption::caseInsensitive);
        DirtyTest isDirty = [&dirtyPattern](const json& value) {
            return dirtyPattern && value.is_string() && dirtyPattern->test(std::string_view(value.get_ref<const std::string&>()));
        };

        std::unordered_set<std::string> seen;
        std::vector<json> clean;
        std::vector<json> others;
        std::vector<long long> found;
        for (const auto& recording : *recordings) {
            if (!recording.is_object()) continue;
            static const json none;
            const json* disambiguation = member(recording, "disambiguation");
            // Without an artist, or with a generic one, nothing matches, so the releases can only
            // land in others.
            bool matches = !artistKey.empty() && genericArtistKeys().count(artistKey) == 0 &&
                           matchKey(textOf(recording, "title")) == titleKey &&
                           creditKeys(listOf(recording, "artist-credit")).count(artistKey) != 0 &&
                           !isDirty(disambiguation == nullptr ? none : *disambiguation);
            bool anyClean = false;
            if (const json* releases = listOf(recording, "releases")) {
                for (const auto& release : *releases) {
                    if (!release.is_object()) continue;
                    std::string id = textOf(release, "id");
                    // The id is noted before the verdict, so a release listed under several
                    // recordings is judged once, under the first. Releases without an id enter
                    // neither list.
                    if (id.empty() || !seen.insert(id).second) continue;
                    if (matches && isCleanRelease(release, artistKey, isDirty)) {
                        clean.push_back(release);
                        anyClean = true;
                    } else {
                        others.push_back(release);
                    }
                }
            }
            // A length is taken only from a recording that added a clean release; zero and
            // negative values are left out.
            if (lengths != nullptr && anyClean) {
                const json* length = member(recording, "length");
                if (length != nullptr) {
                    if (!length->is_number()) throw std::domain_error("length is not a number");
                    double ms = length->get<double>();
                    if (ms > 0) found.push_back(std::llround(ms));
                }
            }
        }
        std::vector<json> result = rankByReleaseGroup(clean);
        if (filter == ReleaseFilter::withOthers) result.insert(result.end(), others.begin(), others.end());
        // Written last, so a throw halfway through the response leaves the caller's list as it
        // was.
        if (lengths != nullptr) lengths->insert(lengths->end(), found.begin(), found.end());
        return result;
    } catch (const json::exception&) {
        return {};
    } catch (const std::domain_error&) {
        return {};
    }
}

}  // namespace bramet::cover
