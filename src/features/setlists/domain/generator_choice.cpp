/*
 * Narrows a list of songs to those the chosen tags allow and a set can be built from, and sums
 * them up for display. The pool method applies the tags, and usable and overviewOf start from its
 * result and add the duration test. generatorInput applies both tests itself in one pass, so a
 * change to either rule must be made there as well.
 */
#include "features/setlists/domain/generator_choice.hpp"

#include <algorithm>

namespace bramet {

std::vector<Score> GeneratorChoice::pool(const std::vector<Score>& scores) const {
    if (tagIds.empty()) return scores;
    std::vector<Score> out;
    for (const auto& s : scores) {
        for (const auto& tag : s.tagIds()) {
            if (tagIds.contains(tag)) {
                out.push_back(s);
                // One matching tag is enough; going on would add a version with two chosen tags
                // twice.
                break;
            }
        }
    }
    return out;
}

std::vector<Score> GeneratorChoice::usable(const std::vector<Score>& scores) const {
    std::vector<Score> out;
    // The pool is a fresh copy, so moving versions out of it leaves the caller's list intact.
    for (auto& s : pool(scores)) {
        if (s.durationSec() && *s.durationSec() > 0) out.push_back(std::move(s));
    }
    return out;
}

std::vector<GeneratorSong> GeneratorChoice::generatorInput(const std::vector<Score>& scores) const {
    std::vector<GeneratorSong> out;
    out.reserve(scores.size());
    for (const auto& s : scores) {
        const auto duration = s.durationSec();
        if (!duration || *duration <= 0) continue;
        if (!tagIds.empty()) {
            const auto& tags = s.tagIds();
            if (std::none_of(tags.begin(), tags.end(), [&](const std::string& t) { return tagIds.contains(t); })) continue;
        }
        out.push_back({s.uuid(), *duration});
    }
    return out;
}

GeneratorOverview overviewOf(const GeneratorChoice& choice, const std::vector<Score>& scores) {
    GeneratorOverview o;
    const auto pool = choice.pool(scores);
    o.poolSize = pool.size();
    for (const auto& s : pool) {
        if (s.durationSec() && *s.durationSec() > 0) {
            ++o.usableCount;
            o.totalSec += *s.durationSec();
        }
    }
    o.targetSec = choice.minutes * 60;
    // With 3 sets of 45 minutes the limit is 3 x 2700 - 180 = 7920 seconds: 7919 is short, 7920 is
    // not. Without a usable song it stays false.
    o.isShort = o.usableCount > 0 && o.totalSec < choice.sets * o.targetSec - 180;
    o.fit = o.targetSec > 0 ? o.totalSec / o.targetSec : 0;
    return o;
}

std::string generatorSpan(int seconds) {
    // Rounding comes before the split into hours, so 3570 seconds becomes 60 minutes and reads "1
    // h 0 min".
    const int minutes = (seconds + 30) / 60;
    if (minutes < 60) return std::to_string(minutes) + " min";
    return std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min";
}

}  // namespace bramet
