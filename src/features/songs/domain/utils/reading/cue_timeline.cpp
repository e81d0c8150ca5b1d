/*
 * Builds a list of time and offset anchors from the cues and reads it in both directions.
 * cuePoints establishes the order that offsetForCues and positionForCues depend on: neither sorts
 * nor checks the list, so anchors from elsewhere must keep both values non-decreasing. The text
 * helpers at the end are independent of the anchors.
 */
#include "features/songs/domain/utils/reading/cue_timeline.hpp"

#include <algorithm>
#include <cmath>

#include "core/text/text.hpp"

namespace bramet {

std::vector<CueAnchor> cuePoints(const std::vector<ListenCue>& cues, std::chrono::microseconds duration,
                                 const LineTopLookup& lineTop, double lead, double endOffset) {
    using std::chrono::microseconds;
    std::vector<CueAnchor> anchors{CueAnchor{0, microseconds::zero()}};
    if (duration.count() <= 0) return anchors;

    // A negative end offset would give the clamp below an upper bound under its lower one, which
    // std::clamp does not allow.
    const double ceiling = std::max(0.0, endOffset);
    for (const auto& cue : cues) {
        const microseconds time = std::chrono::milliseconds(cue.ms());
        if (time > duration) continue;  // unreachable while playing
        const std::optional<double> top = lineTop ? lineTop(cue.line()) : std::nullopt;
        if (!top || !std::isfinite(*top)) continue;
        const CueAnchor& previous = anchors.back();
        // Keep both orders non-decreasing, as the interpolations require:
        // a cue placed above an earlier one waits at the earlier offset.
        const double offset = std::max(previous.offset, std::clamp(*top - lead, 0.0, ceiling));
        // With a lead of 100, line tops of 500 and then 300 give offsets 400 and 400. A cue whose
        // time lies before the previous anchor takes that anchor's time.
        anchors.push_back(CueAnchor{offset, std::max(previous.time, time)});
    }

    const CueAnchor& last = anchors.back();
    // A cue exactly at the duration already closes the list, so no second anchor is added there.
    if (last.time < duration) anchors.push_back(CueAnchor{std::max(endOffset, last.offset), duration});
    return anchors;
}

double offsetForCues(const std::vector<CueAnchor>& anchors, std::chrono::microseconds position) {
    if (anchors.empty()) return 0;
    if (position <= anchors.front().time) return anchors.front().offset;
    for (std::size_t i = 1; i < anchors.size(); ++i) {
        const CueAnchor& b = anchors[i];
        // Skipping anchors before the position leaves a.time strictly below b.time, so anchors
        // sharing a time cannot cause a division by zero.
        if (b.time < position) continue;
        const CueAnchor& a = anchors[i - 1];  // a.time < position <= b.time
        const double fraction = static_cast<double>((position - a.time).count()) /
                                static_cast<double>((b.time - a.time).count());
        // Between (0, 0 s) and (100, 10 s), a position of 4 s gives offset 40.
        return a.offset + (b.offset - a.offset) * fraction;
    }
    return anchors.back().offset;
}

std::chrono::microseconds positionForCues(const std::vector<CueAnchor>& anchors, double offset) {
    using std::chrono::microseconds;
    if (anchors.empty()) return microseconds::zero();
    if (!(offset > anchors.front().offset)) return anchors.front().time;  // NaN too
    for (std::size_t i = 1; i < anchors.size(); ++i) {
        const CueAnchor& b = anchors[i];
        // Where several anchors share an offset, the first of them is used, so the earliest time
        // at that offset is returned and the divisor below stays above zero.
        if (b.offset < offset) continue;
        const CueAnchor& a = anchors[i - 1];  // a.offset < offset <= b.offset
        const double fraction = (offset - a.offset) / (b.offset - a.offset);
        return a.time + microseconds(std::llround(fraction * static_cast<double>((b.time - a.time).count())));
    }
    return anchors.back().time;
}

std::string cueText(std::string_view text) {
    // Trimming comes first so that leading blanks do not use up the unit limit.
    return text::cutUtf16(text::trim(text), ListenCue::maxTextUnits);
}

std::string cueTextOfLine(const ChordProLine& line) {
    if (line.directive) return cueText(*line.directive);
    std::string joined;
    for (const auto& segment : line.segments) joined += segment.text;
    return cueText(joined);
}

}  // namespace bramet
