/*
 * Merges two sync states row by row and answers what a single row shows. mergeStates pairs rows by
 * id and hands each shared pair to mergeRows, which settles fields through mergeRegs, unites the
 * absorbed revs and only then thins out the heads with mergeHeadSets. Inputs are not modified, and
 * an input's row or state is handed back when it can stand for the result, so a pointer comparison
 * is enough to see that nothing changed. Ties between stamps fall to UTF-16 text order, not to the
 * side a value came from. primaryHead, isAlive and conflictingHeads read one row after the merge.
 */
#include "features/sync/domain/sync_merge.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "features/sync/domain/sync_text.hpp"

namespace bramet {

namespace {

// Heads of one row are few; a peer's file may bring many, and then the
// lookups go through hash maps so that no file makes a merge quadratic.
constexpr std::size_t kSmallHeadSet = 16;

// Both lists must already be sorted by Utf16Less, because std::set_union walks them side by side.
// The result is sorted the same way, so it can be united again: {a, c} and {b, c} give {a, b, c}.
std::vector<std::string> unitedAncestors(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::vector<std::string> out;
    out.reserve(a.size() + b.size());
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out), synctext::Utf16Less{});
    return out;
}

// Expects two heads with the same rev. Content and stamp are picked separately, so the joined head
// can take them from different sides: content "a" at stamp 5 joined with "b" at stamp 3 gives "b"
// at stamp 5. Neither choice depends on which head was met first.
ContentHead joinHeads(const ContentHead& collected, const ContentHead& met) {
    if (collected == met) return collected;
    const std::string& content =
        synctext::compareUtf16(met.content(), collected.content()) > 0 ? met.content() : collected.content();
    const Hlc& hlc = met.hlc() > collected.hlc() ? met.hlc() : collected.hlc();
    return ContentHead(collected.rev(), content, unitedAncestors(collected.ancestors(), met.ancestors()), hlc);
}

// Keeps f's order and adds the revs only s has, in s's order: {x, y} and {y, z} give {x, y, z}.
// The result is never shorter than f, which lets mergeRows detect additions by size alone.
std::vector<std::string> unitedAbsorbed(const std::vector<std::string>& f, const std::vector<std::string>& s) {
    if (s.empty() || f == s) return f;
    if (f.empty()) return s;
    std::vector<std::string> out = f;
    if (f.size() + s.size() <= kSmallHeadSet) {
        for (const std::string& rev : s) {
            if (std::find(out.begin(), out.end(), rev) == out.end()) out.push_back(rev);
        }
        return out;
    }
    // The views point into f and s, not into out, whose strings may move when push_back grows it.
    std::unordered_set<std::string_view> seen(f.begin(), f.end());
    for (const std::string& rev : s) {
        if (seen.insert(rev).second) out.push_back(rev);
    }
    return out;
}

// Order counts: the same heads in another order are a different sequence.
bool sameSequence(const std::vector<ContentHead>& a, const std::vector<ContentHead>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (!(a[k] == b[k])) return false;
    }
    return true;
}

}  // namespace

// Returns a reference to one of its arguments, not a copy, so mergeRows can tell the winner by
// address. Both arguments must outlive the use of the result.
const Reg& mergeRegs(const Reg& a, const Reg& b) {
    const int byStamp = a.hlc().compareTo(b.hlc());
    if (byStamp != 0) return byStamp > 0 ? a : b;
    // Equal values need no encoding, and answering a here makes a full tie count as no change to
    // the first side.
    if (jsonEquals(a.value(), b.value())) return a;
    return synctext::compareUtf16(canonicalJsonEncode(b.value()), canonicalJsonEncode(a.value())) > 0 ? b : a;
}

// Works in two steps: collect every head, one entry per rev in the order first met, then filter.
// Filtering has to wait, because a head met later may name an earlier one and a join may add
// ancestors. With r1 in first and r2 naming r1 in second, only r2 is left.
std::vector<ContentHead> mergeHeadSets(const std::vector<ContentHead>& first, const std::vector<ContentHead>& second,
                                       const std::vector<std::string>& absorbed) {
    std::vector<ContentHead> collected;
    collected.reserve(first.size() + second.size());
    // Counts both sides together: 8 and 8 heads still use plain loops, 8 and 9 use the hash map.
    const bool large = first.size() + second.size() > kSmallHeadSet;
    std::unordered_map<std::string_view, std::size_t> byRev;
    auto collect = [&](const ContentHead& head) {
        // An index equal to the size means not found, and it is also the place push_back will
        // fill.
        std::size_t at = collected.size();
        if (large) {
            auto found = byRev.find(head.rev());
            if (found != byRev.end()) at = found->second;
        } else {
            for (std::size_t k = 0; k < collected.size(); ++k) {
                if (collected[k].rev() == head.rev()) {
                    at = k;
                    break;
                }
            }
        }
        if (at < collected.size()) {
            collected[at] = joinHeads(collected[at], head);
        } else {
            collected.push_back(head);
            // Reserved above: the rev's text stays where it is.
            if (large) byRev.emplace(collected.back().rev(), at);
        }
    };
    for (const ContentHead& head : first) collect(head);
    for (const ContentHead& head : second) collect(head);

    auto isAbsorbed = [&](const std::string& rev) {
        return std::find(absorbed.begin(), absorbed.end(), rev) != absorbed.end();
    };
    std::vector<ContentHead> out;
    out.reserve(collected.size());
    // The short route for few heads and few absorbed revs. It must drop the same heads as the hash
    // route below, so a change to one rule belongs in both.
    if (!large && absorbed.size() <= kSmallHeadSet) {
        for (const ContentHead& head : collected) {
            if (isAbsorbed(head.rev())) continue;
            bool superseded = false;
            for (const ContentHead& other : collected) {
                // A head that lists its own rev as an ancestor must not remove itself.
                if (&other != &head && other.hasAncestor(head.rev())) {
                    superseded = true;
                    break;
                }
            }
            if (!superseded) out.push_back(head);
        }
        return out;
    }
    std::unordered_set<std::string_view> absorbedSet(absorbed.begin(), absorbed.end());
    // Revs some head lists as an ancestor of itself only do not count.
    std::unordered_set<std::string_view> listed;
    // Reads collected, not out, so an absorbed head still removes the ancestors it names. If r2
    // names r1 and r2 is absorbed, both go.
    for (const ContentHead& head : collected) {
        for (const std::string& rev : head.ancestors()) {
            if (rev != head.rev()) listed.insert(rev);
        }
    }
    for (const ContentHead& head : collected) {
        if (absorbedSet.count(head.rev()) == 0 && listed.count(head.rev()) == 0) out.push_back(head);
    }
    return out;
}

namespace {

// Heads that merge into themselves: the same sequence on both sides, nothing
// absorbed, and no head naming another (a set the merge would thin out).
bool headsMergeUnchanged(const std::vector<ContentHead>& f, const std::vector<ContentHead>& s,
                         const std::vector<std::string>& absorbed) {
    if (!absorbed.empty() || !sameSequence(f, s)) return false;
    // Keeps the pairwise check below small. Answering false for a larger set only costs the full
    // merge, whose result mergeRows compares anyway.
    if (f.size() > kSmallHeadSet) return false;
    for (const ContentHead& a : f) {
        for (const ContentHead& b : f) {
            if (&a != &b && b.hasAncestor(a.rev())) return false;
        }
    }
    return true;
}

}  // namespace

// Neither pointer may be null. The first pass works out whether one side's row can stand for the
// result, and a new row is built only if neither can. First is preferred when both would do, and
// mergeStates relies on that to notice that nothing changed.
SyncRowPtr mergeRows(const SyncRowPtr& first, const SyncRowPtr& second) {
    if (first == second) return first;
    const SyncRow& f = *first;
    const SyncRow& s = *second;

    // First only decide: most rows of two states merge into one side's row,
    // and then nothing is copied.
    bool fromFirst = true;
    // A built row lists fields in first's order, so second's row can stand in only with the same
    // fields at the same positions.
    bool fromSecond = f.fields().size() == s.fields().size();
    std::size_t matched = 0;
    for (std::size_t k = 0; k < f.fields().size(); ++k) {
        const auto& [name, reg] = f.fields()[k];
        // Tries the same position before searching by name, since two copies of a row often list
        // their fields alike.
        const bool inPlace = k < s.fields().size() && s.fields()[k].first == name;
        const Reg* other = inPlace ? &s.fields()[k].second : s.field(name);
        if (other == nullptr) {
            fromSecond = false;
            continue;
        }
        ++matched;
        const Reg& winner = mergeRegs(reg, *other);
        // The winner is a reference into one of the two rows, so its address says whose register
        // won.
        fromFirst = fromFirst && &winner == &reg;
        fromSecond = fromSecond && inPlace && &winner == other;
    }
    // Fewer matches than second has fields means second brings a field that first lacks.
    if (matched < s.fields().size()) fromFirst = false;

    std::vector<std::string> absorbed = unitedAbsorbed(f.absorbed(), s.absorbed());
    // The size is enough here because the united list starts with first's revs. Second's revs may
    // come in another order, so that side needs a full comparison.
    fromFirst = fromFirst && absorbed.size() == f.absorbed().size();
    fromSecond = fromSecond && absorbed == s.absorbed();

    const bool headsKept = headsMergeUnchanged(f.heads(), s.heads(), absorbed);
    std::vector<ContentHead> heads;
    if (!headsKept && (!f.heads().empty() || !s.heads().empty())) {
        heads = mergeHeadSets(f.heads(), s.heads(), absorbed);
    }
    fromFirst = fromFirst && (headsKept || sameSequence(heads, f.heads()));
    fromSecond = fromSecond && (headsKept || sameSequence(heads, s.heads()));
    if (fromFirst) return first;
    if (fromSecond) return second;
    // The heads were left empty while deciding, and are copied only now that a new row is needed.
    if (headsKept) heads = f.heads();

    std::vector<SyncRow::Field> fields;
    fields.reserve(std::max(f.fields().size(), s.fields().size()));
    // Picks the winners again, because the first pass kept only the verdict and not the registers.
    for (std::size_t k = 0; k < f.fields().size(); ++k) {
        const auto& [name, reg] = f.fields()[k];
        const bool inPlace = k < s.fields().size() && s.fields()[k].first == name;
        const Reg* other = inPlace ? &s.fields()[k].second : s.field(name);
        fields.emplace_back(name, other == nullptr ? reg : mergeRegs(reg, *other));
    }
    if (matched < s.fields().size()) {
        for (const auto& [name, reg] : s.fields()) {
            if (f.field(name) == nullptr) fields.emplace_back(name, reg);
        }
    }
    return std::make_shared<const SyncRow>(makeTrustedRow(std::move(fields), std::move(heads), std::move(absorbed)));
}

// A row missing on one side is kept from the other, so absence never deletes anything. A deletion
// travels as the "deleted" register that isAlive reads.
SyncState mergeStates(const SyncState& first, const SyncState& second) {
    if (first.sameObject(second) || second.isEmpty()) return first;
    if (first.isEmpty()) return second;
    SyncRowMap merged;
    merged.reserve(first.size() + second.size());
    std::size_t shared = 0;
    bool unchanged = true;
    for (const auto& [id, row] : first.rows()) {
        const SyncRowPtr* other = second.find(id);
        if (other == nullptr) {
            merged.appendNew(id, row);
            continue;
        }
        ++shared;
        SyncRowPtr m = mergeRows(row, *other);
        // Compares row pointers, not contents: mergeRows returns first's own pointer when second
        // adds nothing to the row.
        unchanged = unchanged && m == row;
        merged.appendNew(id, std::move(m));
    }
    // Fewer shared ids than second has rows means some are new. With ids {1, 2} and {2, 3}, one is
    // shared out of two, so 3 is appended.
    if (shared < second.size()) {
        unchanged = false;
        for (const auto& [id, row] : second.rows()) {
            if (!first.contains(id)) merged.appendNew(id, row);
        }
    }
    // Nothing new from second: hand first back, so callers can tell.
    if (unchanged) return first;
    return SyncState(std::move(merged));
}

// The pointer leads into the row's heads and is valid only as long as the row is. The tie on rev
// makes the choice independent of the order of the heads.
const ContentHead* primaryHead(const SyncRow& row) {
    const ContentHead* best = nullptr;
    for (const ContentHead& head : row.heads()) {
        if (best == nullptr) {
            best = &head;
            continue;
        }
        const int byStamp = head.hlc().compareTo(best->hlc());
        if (byStamp > 0 || (byStamp == 0 && synctext::compareUtf16(head.rev(), best->rev()) > 0)) best = &head;
    }
    return best;
}

// An edit made after the deletion brings the row back: deleted at stamp 5 and a title at stamp 7
// is alive, while a title also at stamp 5 is not. A "deleted" value that is not a bool counts as
// not deleted.
bool isAlive(const SyncRow& row) {
    const Reg* deleted = row.field("deleted");
    if (deleted == nullptr || !deleted->value().isBool() || !deleted->value().asBool()) return true;
    for (const auto& [name, reg] : row.fields()) {
        if (name != "deleted" && reg.hlc() > deleted->hlc()) return true;
    }
    for (const ContentHead& head : row.heads()) {
        if (head.hlc() > deleted->hlc()) return true;
    }
    return false;
}

// With heads at stamps 3, 9 and 5, the one at 9 is primary and the result is 5, then 3. The
// primary is left out by value, not by address.
std::vector<ContentHead> conflictingHeads(const SyncRow& row) {
    const ContentHead* primary = primaryHead(row);
    std::vector<ContentHead> out;
    for (const ContentHead& head : row.heads()) {
        if (primary == nullptr || !(head == *primary)) out.push_back(head);
    }
    // Ranks heads by the same rule as primaryHead, so the first one listed is the next in line
    // after the primary.
    std::sort(out.begin(), out.end(), [](const ContentHead& a, const ContentHead& b) {
        const int byStamp = a.hlc().compareTo(b.hlc());
        if (byStamp != 0) return byStamp > 0;
        return synctext::compareUtf16(a.rev(), b.rev()) > 0;
    });
    return out;
}

}  // namespace bramet
