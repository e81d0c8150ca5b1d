/*
 * Splits songs into sets near a target length by random restarts. generateSets filters the songs,
 * decides whether they can fill the sets at all, then repeats: greedy builds a plan from a
 * shuffled order, improve moves and swaps songs while that lowers the deviation, and cost ranks
 * the result. Plans hold indexes into the filtered candidates, not into the caller's list, and
 * become ids only at the end. In short mode the last set takes every leftover song and stays out
 * of the cost; otherwise leftovers wait in a pool and do not appear in the result.
 */
#include "features/setlists/domain/setlist_generator.hpp"

#include <chrono>
#include <cmath>
#include <optional>
#include <random>
#include <set>

namespace bramet {

namespace {

// Seconds a set may miss the target by, either way. The same figure caps the greedy fill, marks a
// set as off in cost and sets the threshold for short mode, so a change moves all three.
constexpr int kDurationTolerance = 180;
// Added for each set out of tolerance, so plans with fewer such sets win first: deviations of 170
// and 170 cost 340, while 0 and 181 cost 100,000,181.
constexpr std::int64_t kPenalty = 100'000'000;
constexpr int kAttempts = 300;
constexpr std::int64_t kBudgetMicros = 150'000;
constexpr int kPasses = 60;

struct Plan {
    const std::vector<GeneratorSong>* songs;
    int target;
    bool isShort;
    std::vector<std::vector<std::size_t>> sets;
    std::vector<std::size_t> pool;

    int duration(std::size_t index) const { return (*songs)[index].durationSec; }
    int total(const std::vector<std::size_t>& set) const {
        int sum = 0;
        for (auto i : set) sum += duration(i);
        return sum;
    }
    // How many sets, from the front, are held to the target. A short plan with a single set counts
    // none and so costs 0.
    std::size_t counted() const { return isShort ? (sets.empty() ? 0 : sets.size() - 1) : sets.size(); }
    // Where improve takes songs from and puts dropped ones. In short mode that is the last set
    // itself, so sets must not be empty then.
    std::vector<std::size_t>& source() { return isShort ? sets.back() : pool; }
    std::int64_t cost() const {
        std::int64_t sum = 0;
        std::int64_t off = 0;
        for (std::size_t i = 0; i < counted(); ++i) {
            const int deviation = std::abs(total(sets[i]) - target);
            sum += deviation;
            if (deviation > kDurationTolerance) ++off;
        }
        return sum + kPenalty * off;
    }
};

Plan greedy(const std::vector<GeneratorSong>& songs, int setCount, int target, bool isShort,
            const std::function<std::size_t(std::size_t)>& below) {
    std::vector<std::size_t> order(songs.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // A Fisher-Yates shuffle: below(i) must answer within 0 to i - 1, or the swap leaves the
    // unshuffled part.
    for (std::size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[below(i)]);
    Plan plan{&songs, target, isShort, {}, {}};
    std::vector<bool> used(songs.size(), false);
    const int toFill = isShort ? setCount - 1 : setCount;
    for (int s = 0; s < toFill; ++s) {
        std::vector<std::size_t> set;
        int t = 0;
        for (auto index : order) {
            if (t >= target) break;
            if (used[index]) continue;
            // A song too long for the room left is passed over without ending the set, so a
            // shorter one later can still fit. With target 3600 and 3500 filled, a song of 280
            // fits (3780) and one of 281 does not.
            if (t + songs[index].durationSec <= target + kDurationTolerance) {
                set.push_back(index);
                used[index] = true;
                t += songs[index].durationSec;
            }
        }
        plan.sets.push_back(std::move(set));
    }
    std::vector<std::size_t> rest;
    for (auto index : order) {
        if (!used[index]) rest.push_back(index);
    }
    if (isShort) {
        plan.sets.push_back(std::move(rest));
    } else {
        plan.pool = std::move(rest);
    }
    return plan;
}

// Local search on the plain deviations; the penalty plays no part here. Each accepted step
// strictly lowers their sum, so steps cannot cycle, and the search ends after a pass without a
// change or after kPasses. b follows the running length of the current set and must be updated
// with every move.
void improve(Plan& plan) {
    const int T = plan.target;
    const std::size_t counted = plan.counted();
    bool changed = true;
    for (int pass = 0; pass < kPasses && changed; ++pass) {
        changed = false;
        for (std::size_t j = 0; j < counted; ++j) {
            int b = plan.total(plan.sets[j]);
            auto& set = plan.sets[j];
            // Drop.
            for (std::size_t k = 0; k < set.size();) {
                const int d = plan.duration(set[k]);
                // Strictly closer only: at 3700 with target 3600, dropping 150 leaves 3550 and is
                // taken, dropping 200 leaves 3500 and is not. After an erase k stays, as the next
                // song has slid into its place.
                if (std::abs(b - d - T) < std::abs(b - T)) {
                    plan.source().push_back(set[k]);
                    set.erase(set.begin() + static_cast<std::ptrdiff_t>(k));
                    b -= d;
                    changed = true;
                } else {
                    ++k;
                }
            }
            // Add.
            auto& source = plan.source();
            for (std::size_t k = 0; k < source.size();) {
                const int d = plan.duration(source[k]);
                if (std::abs(b + d - T) < std::abs(b - T)) {
                    set.push_back(source[k]);
                    source.erase(source.begin() + static_cast<std::ptrdiff_t>(k));
                    b += d;
                    changed = true;
                } else {
                    ++k;
                }
            }
            // Exchange with the source.
            for (std::size_t k = 0; k < set.size(); ++k) {
                for (std::size_t l = 0; l < source.size(); ++l) {
                    // Read again on each turn, because a swap puts another song at k.
                    const int d = plan.duration(set[k]);
                    const int e = plan.duration(source[l]);
                    const int next = b - d + e;
                    if (std::abs(next - T) < std::abs(b - T)) {
                        std::swap(set[k], source[l]);
                        b = next;
                        changed = true;
                    }
                }
            }
            // Exchange with later sets (the overflow set included).
            for (std::size_t m = j + 1; m < plan.sets.size(); ++m) {
                // The overflow set has no target, so for it only the current set's deviation
                // decides.
                const bool counts = !(plan.isShort && m == plan.sets.size() - 1);
                auto& other = plan.sets[m];
                for (std::size_t k = 0; k < set.size(); ++k) {
                    for (std::size_t l = 0; l < other.size(); ++l) {
                        const int d = plan.duration(set[k]);
                        const int e = plan.duration(other[l]);
                        const int g = b;
                        const int o = plan.total(other);
                        const int next = b - d + e;
                        const int otherNext = o + d - e;
                        // Both sets are judged together. With target 3600, sets of 3800 and 3400
                        // that trade a 400 for a 200 both reach 3600: the sum falls from 400 to 0.
                        const int after = std::abs(next - T) + (counts ? std::abs(otherNext - T) : 0);
                        const int before = std::abs(g - T) + (counts ? std::abs(o - T) : 0);
                        if (after < before) {
                            std::swap(set[k], other[l]);
                            b = next;
                            changed = true;
                        }
                    }
                }
            }
        }
    }
}

}  // namespace

GeneratorResult generateSets(const std::vector<GeneratorSong>& songs, int sets, int targetSec,
                             GeneratorSources sources) {
    std::vector<GeneratorSong> candidates;
    std::set<std::string> seen;
    long long total = 0;
    for (const auto& song : songs) {
        // The length is tested first, so an entry without a length does not claim its id, and a
        // later one with the same id and a length still counts.
        if (song.durationSec <= 0 || !seen.insert(song.id).second) continue;
        candidates.push_back(song);
        total += song.durationSec;
    }
    // Short when even sets at the lower edge of the tolerance cannot all be filled: 2 sets of 3600
    // need 2 x 3420 = 6840 seconds. The cast comes before the product to keep it out of int range
    // limits.
    const bool isShort = total < static_cast<long long>(sets) * (targetSec - kDurationTolerance);
    int setCount = sets;
    if (isShort) {
        // Rounded up so that the remainder gets a set of its own: 3700 seconds at 3600 give 2
        // sets, one filled towards the target and one with the rest.
        const int needed = static_cast<int>(std::ceil(static_cast<double>(total) / targetSec));
        setCount = std::max(1, std::min(sets, needed));
    }
    if (candidates.empty()) return GeneratorResult{{}, true};

    std::optional<std::mt19937_64> engine;
    if (!sources.below) {
        engine.emplace(std::random_device{}());
        sources.below = [&engine](std::size_t bound) {
            return std::uniform_int_distribution<std::size_t>(0, bound - 1)(*engine);
        };
    }
    if (!sources.elapsedMicros) {
        const auto start = std::chrono::steady_clock::now();
        sources.elapsedMicros = [start] {
            return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
                .count();
        };
    }
    std::optional<Plan> best;
    std::int64_t bestCost = 0;
    // The first attempt runs without asking the clock, so best is set when it is read below. Time
    // is checked between attempts only; a running one is not cut off.
    for (int attempt = 0; attempt < kAttempts && (attempt == 0 || sources.elapsedMicros() <= kBudgetMicros);
         ++attempt) {
        Plan plan = greedy(candidates, setCount, targetSec, isShort, sources.below);
        improve(plan);
        const auto cost = plan.cost();
        if (!best || cost < bestCost) {
            best = std::move(plan);
            bestCost = cost;
        }
        // Costs are not negative, so no later attempt could beat 0.
        if (bestCost == 0) break;
    }
    GeneratorResult result{{}, isShort};
    for (const auto& set : best->sets) {
        GeneratedSet out{.targetSec = targetSec};
        for (auto index : set) {
            out.songIds.push_back(candidates[index].id);
            out.totalSec += candidates[index].durationSec;
        }
        result.sets.push_back(std::move(out));
    }
    return result;
}

}  // namespace bramet
