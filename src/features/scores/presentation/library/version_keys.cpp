/*
 * Turns a song's versions into the pills of its key column. Each version's key is trimmed and
 * rendered for display, then the version joins the group with that same display text, or one
 * shared group when it has no key. Icon names gather inside each group, and the finished groups
 * are cut down to what the column can show. Input order decides both the pill order and which
 * stored key a pill keeps.
 */
#include "features/scores/presentation/library/version_keys.hpp"

#include <algorithm>

#include "core/text/text.hpp"
#include "features/scores/domain/utils/chords/chord_transposer.hpp"

namespace bramet {

std::string versionIconName(const ScoreVersionSummary& version) {
    if (version.contentKind == ScoreContentKind::pdf) return "pdf";
    if (version.hasTab) return "tab";
    // An instrument of "chords" falls through like a missing one, so a text version then gets
    // "piano".
    if (version.instrument && !version.instrument->empty() && *version.instrument != "chords") return *version.instrument;
    if (version.contentKind == ScoreContentKind::text) return "piano";
    return "music_note";
}

VersionKeyColumn groupVersionKeys(const std::vector<ScoreVersionSummary>& versions, ChordNotation notation,
                                  PreferredAccidentals accidentals,
                                  const std::function<std::string(const ScoreVersionSummary&)>& iconOf) {
    VersionKeyColumn column;
    if (versions.empty()) return column;
    const bool single = versions.size() == 1;
    std::vector<KeyPill> keyed;
    std::optional<KeyPill> keyless;
    for (const auto& version : versions) {
        std::optional<std::string> key;
        if (version.musicalKey) {
            std::string trimmed = text::toUtf8(text::trim(text::toUtf16(*version.musicalKey)));
            if (!trimmed.empty()) key = std::move(trimmed);
        }
        if (single && !key) return column;
        // Grouping compares this text, not the stored key, so two spellings that display alike
        // share one pill.
        const std::string display = key ? ChordTransposer::transposeChord(*key, 0, notation, accidentals) : "";
        // Looked up afresh for each version, because push_back can move the earlier pills.
        KeyPill* group = nullptr;
        if (key) {
            auto it = std::find_if(keyed.begin(), keyed.end(), [&](const KeyPill& p) { return p.displayKey == display; });
            if (it == keyed.end()) {
                keyed.push_back({key, display, {}});
                group = &keyed.back();
            } else {
                group = &*it;
            }
        } else {
            if (!keyless) keyless = KeyPill{std::nullopt, "", {}};
            group = &*keyless;
        }
        const std::string icon = iconOf(version);
        // A lone chord sheet needs no icon: the key says it all.
        if (single && (icon == "piano" || icon == "music_note")) continue;
        if (std::find(group->icons.begin(), group->icons.end(), icon) == group->icons.end()) group->icons.push_back(icon);
    }
    std::vector<KeyPill> groups = std::move(keyed);
    // The keyless group goes last, wherever its first version stood.
    if (keyless) groups.push_back(std::move(*keyless));
    // Two groups give two pills; four give the first pill and more = 3.
    if (groups.size() <= 2) {
        column.pills = std::move(groups);
    } else {
        column.pills = {groups.front()};
        column.more = static_cast<int>(groups.size()) - 1;
    }
    return column;
}

}  // namespace bramet
