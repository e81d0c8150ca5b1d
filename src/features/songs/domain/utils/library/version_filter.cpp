/*
 * Builds the filter chips offered for a list of songs and applies a chosen one to a song's
 * versions. availableVersionFilters gathers facets from the songs, groups labels and instrument
 * names by lower-case form, and emits the type chips before the remaining label chips. Each
 * resulting VersionFilter carries the lower-case labels and stored instruments that matches later
 * compares with a facet. Both sides must therefore lower labels in the same way.
 */
#include "features/songs/domain/utils/library/version_filter.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "core/text/text.hpp"
#include "core/utils/record_ops.hpp"

namespace bramet {

// The type tests come first and need no label: a pdf labelled "Live" passes the pdf filter. After
// them a label settles the answer, so a version labelled "Live" with instrument "bass" fails a
// filter that lists only that instrument.
bool VersionFilter::matches(const VersionFacet& facet) const {
    if (kind && kind == facet.kind) return true;
    if (tab && facet.hasTab) return true;
    if (facet.label) return labels.contains(text::toLower(*facet.label));
    if (facet.instrument) return instruments.contains(*facet.instrument);
    return false;
}

std::vector<VersionFacet> VersionFilter::matchingVersions(const Score& score) const {
    std::vector<VersionFacet> facets = score.versionFacets();
    // A song that lists no facets is judged by one made from the song itself, so it can still
    // pass.
    if (facets.empty()) facets.push_back(VersionFacet::of(score));
    std::vector<VersionFacet> out;
    for (auto& facet : facets) {
        if (matches(facet)) out.push_back(std::move(facet));
    }
    auto shown = std::find_if(out.begin(), out.end(), [&](const VersionFacet& f) { return f.uuid == score.uuid(); });
    // Rotating instead of swapping keeps the other versions in order: a, b, shown, c becomes
    // shown, a, b, c.
    if (shown != out.end() && shown != out.begin()) std::rotate(out.begin(), shown, shown + 1);
    return out;
}

// Covers the same fields as the defaulted equality, and the sets iterate in sorted order, so equal
// filters hash alike. A new field that takes part in equality may be added here, but nothing
// outside equality may.
std::size_t VersionFilter::hash() const {
    HashBuilder h;
    h.add(key).add(label).add(kind).add(tab);
    for (const auto& l : labels) h.add(l);
    for (const auto& i : instruments) h.add(i);
    return h.value();
}

std::string VersionFilter::toString() const {
    return RecordText("VersionFilter")
        .field("key", key)
        .field("label", label)
        .field("kind", kind)
        .field("tab", tab)
        .field("labels", std::vector<std::string>(labels.begin(), labels.end()))
        .field("instruments", std::vector<std::string>(instruments.begin(), instruments.end()))
        .str();
}

std::vector<VersionFilter> availableVersionFilters(const std::vector<Score>& songs,
                                                   const std::map<std::string, std::string>& instrumentNames,
                                                   const std::string& pdfLabel, const std::string& tabLabel,
                                                   const std::string& textLabel) {
    // The songs' own facets are looked at in place, in the songs' order: a
    // library holds tens of thousands of them and this runs each time the
    // list's songs change. Only a song without facets lends one, made here.
    std::size_t bare = 0;
    std::size_t total = 0;
    for (const auto& song : songs) {
        // A song without facets still counts as one, for the facet made below. Songs with 2, 0 and
        // 1 facets give a total of 4 and one bare song.
        total += std::max<std::size_t>(1, song.versionFacets().size());
        if (song.versionFacets().empty()) ++bare;
    }
    std::vector<VersionFacet> made;
    made.reserve(bare);  // no reallocation: the pointers below stay valid
    std::vector<const VersionFacet*> facets;
    facets.reserve(total);
    for (const auto& song : songs) {
        if (song.versionFacets().empty()) {
            facets.push_back(&made.emplace_back(VersionFacet::of(song)));
        } else {
            for (const auto& facet : song.versionFacets()) facets.push_back(&facet);
        }
    }
    // Lower-case label to the form first seen; std::map keeps code-unit order
    // of UTF-8 keys, which matches UTF-16 order outside the surrogate range.
    std::map<std::string, std::string> labelNames;
    // Most versions share a few labels: each form is lowered once.
    std::unordered_set<std::string_view> formsSeen;
    for (const VersionFacet* facet : facets) {
        // The set holds views into the facets' own label strings, which stay in place while this
        // function runs.
        if (!facet->label || !formsSeen.insert(*facet->label).second) continue;
        labelNames.try_emplace(text::toLower(*facet->label), *facet->label);
    }
    std::map<std::string, std::set<std::string>> instrumentsByName;
    for (const VersionFacet* facet : facets) {
        // Labelled facets are skipped because matches never consults their instrument. An
        // instrument without a display name gets no chip of its own.
        if (facet->label || !facet->instrument) continue;
        auto name = instrumentNames.find(*facet->instrument);
        if (name == instrumentNames.end()) continue;
        std::string lower = text::toLower(name->second);
        // Labels were entered first, so their spelling wins: a label "BASS" and an instrument
        // shown as "Bass" share one chip, "BASS", which passes both. Several stored instruments
        // with one display name also gather under a single key.
        labelNames.try_emplace(lower, name->second);
        instrumentsByName[lower].insert(*facet->instrument);
    }
    auto instrumentsOf = [&](const std::string& lower) {
        auto it = instrumentsByName.find(lower);
        return it == instrumentsByName.end() ? std::set<std::string>{} : it->second;
    };

    std::vector<VersionFilter> out;
    // Taking the chip's name out of labelNames prevents a second chip of the same name, and the
    // type chip passes that label and its instruments instead. With the chip "PDF", a text version
    // labelled "pdf" passes it too. The chip is also offered when only such a label exists and no
    // version has the type.
    auto addType = [&](std::string key, const std::string& chip, bool present, std::optional<ScoreContentKind> kind,
                       bool tab) {
        std::string lower = text::toLower(chip);
        bool removed = labelNames.erase(lower) > 0;
        if (!present && !removed) return;
        VersionFilter filter{.key = std::move(key), .label = chip, .kind = kind, .tab = tab};
        if (removed) filter.labels.insert(lower);
        filter.instruments = instrumentsOf(lower);
        out.push_back(std::move(filter));
    };
    auto any = [&](auto predicate) {
        return std::any_of(facets.begin(), facets.end(), [&](const VersionFacet* f) { return predicate(*f); });
    };
    // These calls must run before the loop over labelNames, which emits whatever they leave. Their
    // order is also the order of the chips.
    addType("pdf", pdfLabel, any([](const VersionFacet& f) { return f.kind == ScoreContentKind::pdf; }),
            ScoreContentKind::pdf, false);
    addType("text", textLabel, any([](const VersionFacet& f) { return f.kind == ScoreContentKind::text; }),
            ScoreContentKind::text, false);
    addType("tab", tabLabel, any([](const VersionFacet& f) { return f.hasTab; }), std::nullopt, true);

    for (const auto& [lower, shown] : labelNames) {
        out.push_back(VersionFilter{.key = "label:" + lower,
                                    .label = shown,
                                    .labels = {lower},
                                    .instruments = instrumentsOf(lower)});
    }
    return out;
}

}  // namespace bramet
