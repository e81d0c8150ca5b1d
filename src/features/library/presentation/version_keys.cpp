/*
 * Turns a song's versions into key pills for the eye and one sentence for a screen reader. Both
 * take a version's key through keyOf and spell it with the same transposer call, by zero steps, so
 * the column and its label agree on notation and accidentals. The pills merge versions and may
 * hide some behind a count, while the label names every version.
 */
#include "features/library/presentation/version_keys.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/text/text.hpp"
#include "features/library/presentation/library_texts.hpp"
#include "features/songs/domain/utils/chords/chord_transposer.hpp"

namespace bramet {

namespace {

// A key of nothing but blanks counts as no key, so callers need only test the optional.
std::optional<std::string> keyOf(const ScoreVersionSummary& version) {
    if (!version.musicalKey) return std::nullopt;
    std::string trimmed = text::toUtf8(text::trim(text::toUtf16(*version.musicalKey)));
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

}  // namespace

// Groups keep the order in which their keys first appear, and the versions without a key share one
// group that comes last.
VersionKeyColumn groupVersionKeys(const std::vector<ScoreVersionSummary>& versions, ChordNotation notation,
                                  PreferredAccidentals accidentals,
                                  const std::function<VersionIcon(const ScoreVersionSummary&)>& iconOf) {
    VersionKeyColumn column;
    if (versions.empty()) return column;
    const bool single = versions.size() == 1;
    std::vector<KeyPill> keyed;
    std::optional<KeyPill> keyless;
    for (const auto& version : versions) {
        const std::optional<std::string> key = keyOf(version);
        if (single && !key) return column;
        const std::string display = key ? ChordTransposer::transposeChord(*key, 0, notation, accidentals) : "";
        KeyPill* group = nullptr;
        if (key) {
            // Compares the shown spelling, not the stored one: two stored keys that read the same
            // share a pill, which keeps the stored key of the first.
            auto it = std::find_if(keyed.begin(), keyed.end(), [&](const KeyPill& p) { return p.displayKey == display; });
            if (it == keyed.end()) {
                keyed.push_back({key, display, {}});
                // Points into the vector, so it holds only until the next push_back and is found
                // anew for each version.
                group = &keyed.back();
            } else {
                group = &*it;
            }
        } else {
            if (!keyless) keyless = KeyPill{std::nullopt, "", {}};
            group = &*keyless;
        }
        const VersionIcon icon = iconOf(version);
        // A lone chord sheet needs no icon: the key says it all.
        if (single && (icon == VersionIcon::named("piano") || icon == VersionIcon::named("music_note"))) continue;
        if (std::find(group->icons.begin(), group->icons.end(), icon) == group->icons.end()) group->icons.push_back(icon);
    }
    std::vector<KeyPill> groups = std::move(keyed);
    if (keyless) groups.push_back(std::move(*keyless));
    // Two groups fit as they are. Versions in G, without a key and in D make three, G, D and
    // keyless, shown as G and "+2": the count is of groups, not versions.
    if (groups.size() <= 2) {
        column.pills = std::move(groups);
    } else {
        column.pills = {groups.front()};
        column.more = static_cast<int>(groups.size()) - 1;
    }
    return column;
}

// Two versions A in C and B without a key read "2 versions: A C, B".
std::string versionKeysLabel(const std::vector<ScoreVersionSummary>& versions, ChordNotation notation,
                             PreferredAccidentals accidentals, const VersionNames& names, std::string_view localeName) {
    auto named = [&](const ScoreVersionSummary& v) {
        std::string out = versionDisplayName(names, v);
        if (auto key = keyOf(v)) out += " " + ChordTransposer::transposeChord(*key, 0, notation, accidentals);
        return out;
    };
    if (versions.empty()) return {};
    if (versions.size() == 1) return named(versions.front());
    std::string out = fmt::format("{} {}: ", versions.size(),
                                  libraryText(localeName, "versions", "versiones", "versioni"));
    for (std::size_t i = 0; i < versions.size(); ++i) {
        if (i > 0) out += ", ";
        out += named(versions[i]);
    }
    return out;
}

}  // namespace bramet
