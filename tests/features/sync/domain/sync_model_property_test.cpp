// Properties of the model over random edit sequences on several devices
// with skewed clocks: merge laws, the clock's order and the codec's round
// trip. Fixed seeds here; BRAMET_SYNC_PROPERTY_LONG=1 runs many more.

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <random>

#include "features/sync/domain/forgotten_devices.hpp"
#include "features/sync/domain/json_reader.hpp"
#include "features/sync/domain/sha256_stream.hpp"
#include "features/sync/domain/sync_merge.hpp"
#include "features/sync/domain/sync_state_codec.hpp"
#include "features/sync/domain/sync_state_editor.hpp"

namespace bramet {
namespace {

// Plays random edits and merges on four simulated devices and collects every intermediate state,
// then checks general laws on those states instead of fixed examples. A seed determines the whole
// history, so a failure can be repeated from the seed in its message. The clock and edit rules are
// checked while the history runs; the merge laws, the round trip of the codec and the pinned
// digest use the collected states afterwards. Smaller generators make JSON values and
// forgotten-device maps. One environment variable, read as exactly "1", raises the number of runs.
bool longMode() {
    const char* v = std::getenv("BRAMET_SYNC_PROPERTY_LONG");
    return v != nullptr && std::string(v) == "1";
}
int seedCount() { return longMode() ? 400 : 12; }

// Times here are in milliseconds, so this is one hour.
constexpr std::int64_t kHour = 3'600'000;
constexpr std::int64_t kStart = 1'700'000'000'000;

JsonValue randomText(std::mt19937& rng) {
    // The pieces mix plain letters, multi-byte characters, JSON escapes and a NUL. The NUL needs
    // its explicit length, because a string built from the bare literal would end before it.
    static const std::vector<std::string> pieces = {
        "a", "B", "é", "\xF0\x9F\x8E\xB8", "\xEF\xBC\x81", std::string("\0", 1), "\n", "\"", "\\", "/", " ", "z",
    };
    std::string s;
    // Zero to four pieces, so empty texts occur too.
    const int n = static_cast<int>(rng() % 5);
    for (int k = 0; k < n; ++k) s += pieces[rng() % pieces.size()];
    if (rng() % 10 == 0) s += "\xED\xA0\x81";  // a kept lone surrogate
    return JsonValue::trustedText(s);
}

JsonValue randomJson(std::mt19937& rng, int depth = 0) {
    // Values at the edges of number formatting: negative zero, exponents of both signs, the
    // smallest positive double, and 2.0, which is whole but not an integer value.
    static const std::vector<double> doubles = {0.5, -0.0, 1e21, 1.5e-7, 5e-324, 1e300, 9007199254740992.0, 2.0, 0.1};
    // Below depth 3 all eight cases are possible; from depth 3 on the draw stops at 5, which
    // leaves out lists and maps. That ends the recursion after at most three nested containers.
    switch (rng() % (depth > 2 ? 6 : 8)) {
        case 0: return JsonValue();
        case 1: return JsonValue(rng() % 2 == 0);
        case 2: return JsonValue(static_cast<std::int64_t>(rng() % 2000) - 1000);
        // The cast comes before the subtraction because the generator returns an unsigned number:
        // a draw of 3 must give -997 and not wrap round. The range is -1000 to 999.
        case 3: return JsonValue(doubles[rng() % doubles.size()]);
        case 4:
        case 5: return randomText(rng);
        case 6: {
            std::vector<JsonValue> items;
            for (int k = static_cast<int>(rng() % 4); k > 0; --k) items.push_back(randomJson(rng, depth + 1));
            return JsonValue::list(std::move(items));
        }
        default: {
            std::vector<JsonMember> members;
            for (int k = static_cast<int>(rng() % 4); k > 0; --k) {
                // Keys come from the same text generator, so they can be empty, hold escapes or
                // repeat within one map.
                members.emplace_back(randomText(rng).asString(), randomJson(rng, depth + 1));
            }
            return JsonValue::map(std::move(members));
        }
    }
}

// A device with its own clock: 0 is on time, 1 three hours ahead, 2 more
// than a day ahead, 3 jumps back by two hours now and then.
struct ModelDevice {
    std::string node;
    int skew;
    // Points to the one time that all devices of a history share; the skew is added when the clock
    // reads it, so moving that time moves every device.
    std::int64_t* now;
    // How far device kind 3 is behind at the moment: zero or two hours.
    std::int64_t jump = 0;
    SyncState state;
    // Declared last, so that the members its callback reads are built before it.
    HlcClock clock;

    // The clock keeps a callback that holds this object's address. A device must therefore stay
    // where it was built, which is why the history keeps them behind unique pointers.
    ModelDevice(std::string id, int skewKind, std::int64_t* sharedNow)
        : node(id), skew(skewKind), now(sharedNow), clock(id, std::nullopt, [this] { return wall(); }) {}
    std::int64_t wall() const {
        switch (skew) {
            case 1: return *now + 3 * kHour;
            case 2: return *now + 25 * kHour;
            case 3: return *now - jump;
            default: return *now;
        }
    }
};

// Just six ids, so that the devices often edit the same rows and the merges have real conflicts to
// settle. One id lies outside ASCII to take that path through the codec as well.
const std::vector<RowId>& rowIds() {
    static const std::vector<RowId> ids = {RowId("song", "s1"), RowId("song", "s2"), RowId("score", "v1"),
                                           RowId("score", "v2"), RowId("tag", "t1"), RowId("setlist", "\xF0\x9F\x8E\xB8")};
    return ids;
}

// Shows the clock each stamp held by the fields and heads of a state. This must happen before
// local edits on the merged state, or a device that is behind could stamp its edit lower than the
// register it replaces.
void observeAll(HlcClock& clock, const SyncState& state) {
    for (const auto& [id, row] : state.rows()) {
        for (const auto& [name, reg] : row->fields()) clock.observe(reg.hlc());
        for (const ContentHead& h : row->heads()) clock.observe(h.hlc());
    }
}

struct History {
    // The state after each step, in order, followed by the final state of each device: 300 steps
    // give 304 entries.
    std::vector<SyncState> states;
    // Collected instead of asserted on the spot, since play returns a value and a fatal gtest
    // assertion needs a void function.
    std::vector<std::string> failures;
};

// Random edits and exchanges; checks the clock and the local-edit rule on the way.
History play(std::uint32_t seed, int steps) {
    std::mt19937 rng(seed);
    std::int64_t now = kStart;
    std::vector<std::unique_ptr<ModelDevice>> devices;
    // The index serves as the kind of skew too, so each history has one device of each kind.
    for (int k = 0; k < 4; ++k) devices.push_back(std::make_unique<ModelDevice>("dev" + std::to_string(k), k, &now));
    History h;
    auto fail = [&](const std::string& what) { h.failures.push_back("seed " + std::to_string(seed) + ": " + what); };
    for (int step = 0; step < steps; ++step) {
        // Moves by 0, 1 or 2 ms, so stamps must often be told apart by more than their
        // milliseconds.
        now += static_cast<std::int64_t>(rng() % 3);  // often the same millisecond
        ModelDevice& d = *devices[rng() % devices.size()];
        // About one turn in eight of that device switches the two hours on or off. Its wall clock
        // thus goes backwards while its stamps must still rise.
        if (d.skew == 3 && rng() % 8 == 0) d.jump = (d.jump == 0) ? 2 * kHour : 0;
        const Hlc lastBefore = d.clock.last();
        // Out of ten draws two merge, four set a field, two set content, one deletes and one
        // restores.
        const int action = static_cast<int>(rng() % 10);
        if (action < 2) {
            // This may be the device itself, in which case the state is merged with itself.
            ModelDevice& other = *devices[rng() % devices.size()];
            observeAll(d.clock, other.state);
            d.state = mergeStates(d.state, other.state);
        } else {
            SyncStateEditor editor(d.state, d.clock);
            const RowId& id = rowIds()[rng() % rowIds().size()];
            // Refers to the row before the edit. The registers read from it are used after the
            // edit as well, and d.state is not replaced until those checks are done.
            const SyncRow& before = *editor.row(id);
            if (action < 6) {
                const std::string field = std::string(1, static_cast<char>('a' + rng() % 3));
                const Reg* old = before.field(field);
                // The old stamp is copied out before the edit, so the comparison below does not
                // depend on what the editor does to the row.
                const std::optional<Hlc> oldStamp = old ? std::optional<Hlc>(old->hlc()) : std::nullopt;
                editor.setField(id, field, randomJson(rng));
                // Inside this block now is the register just written and hides the shared time of
                // the same name.
                const Reg& now = *editor.row(id)->field(field);
                if (oldStamp && !(now.hlc() > *oldStamp)) fail("a local edit did not beat the register it replaced");
                // mergeRegs returns one of its arguments, so the address tells who won. As first
                // argument the new register would also win a full tie, which is why the strict
                // stamp check comes before this one.
                if (old && &mergeRegs(now, *old) != &now) fail("a local edit lost the merge");
            } else if (action < 8) {
                static const std::vector<std::string> keys = {"k1", "k2", "k3"};
                editor.setContent(id, keys[rng() % keys.size()]);
            } else if (action == 8) {
                editor.deleteRow(id);
                // Deleting must work whatever the row held before, so its stamp has to be later
                // than those of all its fields and heads.
                if (isAlive(*editor.row(id))) fail("a deleted row is alive");
            } else {
                editor.undelete(id);
                if (!isAlive(*editor.row(id))) fail("an undeleted row is dead");
            }
            d.state = editor.build();
        }
        // Checked after every action, including a turn where the wall clock has just jumped back
        // two hours.
        if (d.clock.last() < lastBefore) fail("last went back");
        const Hlc t1 = d.clock.tick();
        const Hlc t2 = d.clock.tick();
        // Two ticks in a row see the same wall time, so the order between them has to come from
        // the clock itself. Comparing with the stamp from before the action covers whatever that
        // action consumed.
        if (!(t2 > t1) || !(t1 > lastBefore)) fail("a tick was not greater than the one before");
        // A stamp from elsewhere, up to nearly 30 hours ahead of this device and with a counter of
        // up to 99999. Going past it must work even when the counter has no room left in five
        // digits.
        const Hlc p(d.wall() + static_cast<std::int64_t>(rng() % (30 * kHour)), static_cast<int>(rng() % 100000), "p");
        if (!(d.clock.tickAfter(p) > p)) fail("tickAfter(p) was not after p");
        h.states.push_back(d.state);
    }
    for (auto& d : devices) h.states.push_back(d->state);
    return h;
}

TEST(SyncModelProperties, ClockAndLocalEditsOverSkewedDevices) {
    for (int seed = 1; seed <= seedCount(); ++seed) {
        // Each test adds its own offset to the seed, so that they work on different histories;
        // with 400 seeds the ranges still do not meet.
        const History h = play(static_cast<std::uint32_t>(seed), 300);
        ASSERT_TRUE(h.failures.empty()) << h.failures.front();
    }
}

TEST(SyncModelProperties, MergeStatesIsASemilattice) {
    for (int seed = 1; seed <= seedCount(); ++seed) {
        const History h = play(static_cast<std::uint32_t>(seed) + 1000, 200);
        // A second generator picks the states, so the number of triples can change without
        // changing the history itself.
        std::mt19937 rng(static_cast<std::uint32_t>(seed));
        for (int k = 0; k < 30; ++k) {
            const SyncState& a = h.states[rng() % h.states.size()];
            const SyncState& b = h.states[rng() % h.states.size()];
            const SyncState& c = h.states[rng() % h.states.size()];
            // Merging twice, with nothing, in either order or in any grouping must give the same
            // state. With these laws devices that have seen the same states agree, in whatever
            // order the files arrived.
            ASSERT_EQ(mergeStates(a, a), a) << "seed " << seed;
            ASSERT_EQ(mergeStates(a, SyncState::empty()), a);
            ASSERT_EQ(mergeStates(SyncState::empty(), a), a);
            ASSERT_EQ(mergeStates(a, b), mergeStates(b, a)) << "seed " << seed;
            ASSERT_EQ(mergeStates(mergeStates(a, b), c), mergeStates(a, mergeStates(b, c))) << "seed " << seed;
        }
    }
}

bool sameHeadSet(const std::vector<ContentHead>& a, const std::vector<ContentHead>& b) {
    // A row compares its heads without regard to order or repeats, so wrapping both lists in rows
    // gives set equality.
    return SyncRow({}, a) == SyncRow({}, b);
}

TEST(SyncModelProperties, MergeHeadSetsIsASemilattice) {
    for (int seed = 1; seed <= seedCount(); ++seed) {
        const History h = play(static_cast<std::uint32_t>(seed) + 2000, 200);
        std::vector<std::vector<ContentHead>> sets;
        for (const SyncState& s : h.states) {
            for (const auto& [id, row] : s.rows()) {
                // Empty lists are left out here because the laws for an empty side are checked
                // explicitly below.
                if (!row->heads().empty()) sets.push_back(row->heads());
            }
        }
        // Without this a history with no heads would lead to a remainder by zero.
        if (sets.empty()) continue;
        std::mt19937 rng(static_cast<std::uint32_t>(seed));
        for (int k = 0; k < 40; ++k) {
            const auto& a = sets[rng() % sets.size()];
            const auto& b = sets[rng() % sets.size()];
            const auto& c = sets[rng() % sets.size()];
            ASSERT_TRUE(sameHeadSet(mergeHeadSets(a, a, {}), a));
            ASSERT_TRUE(sameHeadSet(mergeHeadSets(a, {}, {}), a));
            ASSERT_TRUE(sameHeadSet(mergeHeadSets({}, a, {}), a));
            // Nothing is passed as absorbed in these checks, so they concern the ancestor rule and
            // the joining of equal revisions alone.
            ASSERT_TRUE(sameHeadSet(mergeHeadSets(a, b, {}), mergeHeadSets(b, a, {})));
            ASSERT_TRUE(sameHeadSet(mergeHeadSets(mergeHeadSets(a, b, {}), c, {}),
                                    mergeHeadSets(a, mergeHeadSets(b, c, {}), {})));
        }
    }
}

// Entries whose equal stamps carry equal entries: each device writes its own
// decisions with its own clock.
ForgottenMap randomForgotten(std::mt19937& rng) {
    ForgottenMap map;
    for (int k = static_cast<int>(rng() % 4); k > 0; --k) {
        const std::string target = "d" + std::to_string(rng() % 4);
        // Keeps the ids unique, so a map can end up with fewer entries than drawn.
        if (findForgotten(map, target) != nullptr) continue;
        const int writer = static_cast<int>(rng() % 3);
        // Three writers and six times give 18 possible stamps, few enough for two maps to share
        // one often.
        const std::int64_t millis = static_cast<std::int64_t>(rng() % 6);
        // The decision is a function of its stamp, as with real writers.
        const bool on = (millis + writer) % 2 == 0;
        map.emplace_back(target, ForgottenEntry(on, Hlc(millis, 0, "w" + std::to_string(writer)),
                                                "w" + std::to_string(writer)));
    }
    return map;
}

bool sameForgotten(const ForgottenMap& a, const ForgottenMap& b) {
    if (a.size() != b.size()) return false;
    // Looking up one direction is enough: the sizes are equal and the ids in a map are unique, so
    // no entry of b can be left over.
    for (const auto& [id, entry] : a) {
        const ForgottenEntry* other = findForgotten(b, id);
        if (other == nullptr || !(*other == entry)) return false;
    }
    return true;
}

TEST(SyncModelProperties, MergeForgottenIsASemilattice) {
    std::mt19937 rng(7);
    for (int k = 0; k < (longMode() ? 20000 : 500); ++k) {
        const ForgottenMap a = randomForgotten(rng);
        const ForgottenMap b = randomForgotten(rng);
        const ForgottenMap c = randomForgotten(rng);
        ASSERT_TRUE(sameForgotten(mergeForgotten(a, a), a));
        ASSERT_TRUE(sameForgotten(mergeForgotten(a, {}), a));
        ASSERT_TRUE(sameForgotten(mergeForgotten({}, a), a));
        ASSERT_TRUE(sameForgotten(mergeForgotten(a, b), mergeForgotten(b, a)));
        ASSERT_TRUE(sameForgotten(mergeForgotten(mergeForgotten(a, b), c), mergeForgotten(a, mergeForgotten(b, c))));
    }
}

TEST(SyncModelProperties, EncodeThenDecodeGivesTheSameState) {
    for (int seed = 1; seed <= seedCount(); ++seed) {
        const History h = play(static_cast<std::uint32_t>(seed) + 3000, 150);
        // Every seventh state is tried, which for 154 states means 22 per history.
        for (std::size_t k = 0; k < h.states.size(); k += 7) {
            const std::string text = SyncStateCodec::encode(h.states[k]);
            const SyncState back = SyncStateCodec::decode(text);
            ASSERT_EQ(back, h.states[k]) << "seed " << seed;
            // Encoding the decoded state must give the same text again, which is stricter than
            // equal states: equality ignores the order of rows and fields, the text comparison
            // does not.
            ASSERT_EQ(SyncStateCodec::encode(back), text);
            for (const auto& [id, row] : h.states[k].rows()) {
                // A row is also encoded by itself, with its id, and must come back without the
                // rest of the state.
                const auto [rid, rrow] = SyncStateCodec::decodeRow(SyncStateCodec::encodeRow(id, *row));
                ASSERT_EQ(rid, id);
                ASSERT_EQ(rrow, *row);
            }
        }
    }
}

TEST(SyncModelProperties, ParseThenEncodeOfCanonicalTextsIsByteForByte) {
    std::mt19937 rng(11);
    for (int k = 0; k < (longMode() ? 50000 : 2000); ++k) {
        const JsonValue v = randomJson(rng);
        const std::string text = canonicalJsonEncode(v);
        const JsonValue back = parseSyncJson(text);
        ASSERT_EQ(canonicalJsonEncode(back), text);
        ASSERT_TRUE(jsonEquals(back, v)) << text;
        // Equal values must have equal hashes even if one was built in memory and the other was
        // read from text.
        ASSERT_EQ(jsonHash(back), jsonHash(v)) << text;
    }
    // Fixed texts for what random values seldom reach. 9007199254740992.0 and 9007199254740992
    // must each keep their form. In the last text the key that begins with byte F0 comes before
    // the one with EF: keys are ordered by UTF-16 units, not by bytes.
    for (const char* golden : {R"({"B":3,"a":2,"b":1})", "[5,0,0.1,1e+21,1.5e-7,9007199254740992.0,9007199254740992]",
                               "[1e+300,5e-324,-1.7976931348623157e+308,0.000001]",
                               R"(["\b\t\n\f\r\u0001\u001f","/é","\ud800","\udfff\ud800","a\u0000b"])",
                               "{\"\xF0\x90\x80\x80\":2,\"\xEF\xBC\x81\":1}"}) {
        EXPECT_EQ(canonicalJsonEncode(parseSyncJson(golden)), golden);
    }
}

// The bytes the codec writes and reads back, pinned for fixed histories: a
// faster reader or writer must give every file, row text and value text of
// these states exactly as before (peers and stored shadows hold them).
TEST(SyncModelProperties, TheTextsOfFixedHistoriesArePinned) {
    Sha256Stream digest;
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
        // The same histories as the first four of the round trip test, of which every fifth state
        // is used here.
        const History h = play(seed + 3000, 150);
        for (std::size_t k = 0; k < h.states.size(); k += 5) {
            const std::string text = SyncStateCodec::encode(h.states[k]);
            digest.update(text);
            const DecodedSyncState back = SyncStateCodec::decodeWithDevice(text);
            // The rows come from the decoded state, so the digest covers the reader as well as the
            // writer, including the order in which rows and fields are returned.
            for (const auto& [id, row] : back.state.rows()) {
                digest.update(SyncStateCodec::encodeRow(id, *row));
                for (const auto& [name, reg] : row->fields()) {
                    digest.update(name);
                    // A string goes in twice, as its raw bytes and as diagnostic text, so a change
                    // in just one of the two forms is noticed.
                    if (reg.value().isString()) digest.update(reg.value().asString());
                    digest.update(jsonDiagnosticText(reg.value()));
                }
            }
        }
    }
    // The digest depends on the random draws too. An added text piece, a new kind of edit or one
    // more call to the generator in play changes this value even when the codec writes the same
    // bytes as before.
    EXPECT_EQ(digest.finishHex(), "1af87d377e16ebdc74155e8e5080c20476bc6bbaee1f56f7f4299907f70a5abf");
}

}  // namespace
}  // namespace bramet
