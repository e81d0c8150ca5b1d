// The shadow over random states: what is stored loads back equal, and the
// file joined from the stored texts is byte for byte the codec's file of the
// same state, also after partial writes. Uuids mix characters whose UTF-8
// byte order and UTF-16 order disagree, and U+0000. Fixed seeds here;
// BRAMET_SYNC_PROPERTY_LONG=1 runs many more.

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "core/data/database/database_connection.hpp"
#include "core/data/database_test_support.hpp"
#include "features/sync/data/sync_shadow_store.hpp"
#include "features/sync/domain/content_keys.hpp"
#include "features/sync/domain/sync_state_codec.hpp"

namespace bramet {
namespace {

// Only the exact text "1" turns the long mode on; an unset or empty variable or "true" leaves the
// short run.
bool shadowPropertyLongMode() {
    const char* v = std::getenv("BRAMET_SYNC_PROPERTY_LONG");
    return v != nullptr && std::string(v) == "1";
}

std::string shadowRandomText(std::mt19937& rng) {
    // In UTF-8 bytes the four-byte character sorts after the three-byte ones (F0 against EF and
    // EE), but in UTF-16 it becomes a surrogate pair and sorts before them. U+0000 needs the
    // explicit length, since a plain literal would end at it and give an empty string.
    static const std::vector<std::string> pieces = {
        "a", "Z", "0", "-", "é", "\xF0\x9F\x8E\xB8", "\xEF\xBC\x81", "\xEE\x80\x80", std::string("\0", 1), "\"", "\\",
    };
    std::string s;
    // Joins one to four pieces, so the text is never empty.
    for (int k = static_cast<int>(rng() % 4) + 1; k > 0; --k) s += pieces[rng() % pieces.size()];
    return s;
}

JsonValue shadowRandomValue(std::mt19937& rng, int depth = 0) {
    // At depth 0 and 1 all seven choices are open; from depth 2 on only the five plain values
    // remain. This ends the recursion with at most two containers around a plain value.
    switch (rng() % (depth > 1 ? 5 : 7)) {
        case 0: return JsonValue();
        case 1: return JsonValue(rng() % 2 == 0);
        case 2: return JsonValue(static_cast<std::int64_t>(rng() % 1000) - 500);
        // Quarters from 0 to 2 are exact in binary, so they survive the way through text
        // unchanged. Whole numbers held as doubles, such as 1.0, occur as well.
        case 3: return JsonValue(0.25 * static_cast<double>(rng() % 9));
        case 4: return JsonValue(shadowRandomText(rng));
        case 5: return JsonValue::list({shadowRandomValue(rng, depth + 1), shadowRandomValue(rng, depth + 1)});
        default: return JsonValue::map({{shadowRandomText(rng), shadowRandomValue(rng, depth + 1)}});
    }
}

Hlc shadowRandomStamp(std::mt19937& rng) {
    static const std::vector<std::string> nodes = {"dev-a", "dev-b", "dev-\xF0\x9F\x8E\xB8"};
    // The times span only 100 seconds and the counter only 0 to 2, with three nodes, one of them
    // with a character outside ASCII so that stamps are tested for encoding too.
    return Hlc(1'700'000'000'000 + static_cast<std::int64_t>(rng() % 100'000), static_cast<int>(rng() % 3),
               nodes[rng() % nodes.size()]);
}

SyncRowPtr shadowRandomRow(std::mt19937& rng, const std::string& kind, const std::vector<std::string>& uuids) {
    const KindSchema* schema = brametSyncSchema().find(kind);
    // A kind the schema lacks has no field list, so it gets fixed names. Two of them are treated
    // as references below, which puts reference-like values in rows of an unknown kind.
    std::vector<std::string> names = schema ? schema->fields() : std::vector<std::string>{"song", "cover", "x"};
    std::vector<SyncRow::Field> fields;
    for (const std::string& name : names) {
        // Leaves out about a third of the fields, so rows with missing registers, or with none at
        // all, are stored as well.
        if (rng() % 3 == 0) continue;
        JsonValue value;
        if (name == "contentType") {
            static const std::vector<std::string> types = {"text", "pdf", "unloaded"};
            value = JsonValue(types[rng() % types.size()]);
        } else if (name == "cover" || name == "song" || name == "tag" || name == "setlist" || name == "score") {
            // Mostly a uuid of the state, sometimes no text at all.
            value = rng() % 4 == 0 ? shadowRandomValue(rng) : JsonValue(uuids[rng() % uuids.size()]);
        } else {
            value = shadowRandomValue(rng);
        }
        fields.emplace_back(name, Reg(value, shadowRandomStamp(rng)));
    }
    // Three forms arise: no "deleted" register, one that is true, and one that is explicitly
    // false. A row with the last must not be taken for deleted merely because the register exists.
    if (rng() % 4 == 0) fields.emplace_back("deleted", Reg(JsonValue(rng() % 3 != 0), shadowRandomStamp(rng)));
    std::vector<ContentHead> heads;
    // Unknown kinds may carry content heads too. Ids come from a pool of 50, so a head's ancestor
    // may be the head's own id or that of another head.
    if (!schema || schema->hasContent()) {
        for (int k = static_cast<int>(rng() % 3); k > 0; --k) {
            std::vector<std::string> ancestors;
            if (rng() % 2 == 0) ancestors.push_back("r" + std::to_string(rng() % 50));
            heads.emplace_back("r" + std::to_string(rng() % 50), contentHash(shadowRandomText(rng)), ancestors,
                               shadowRandomStamp(rng));
        }
    }
    std::vector<std::string> absorbed;
    if (rng() % 5 == 0) absorbed.push_back("r" + std::to_string(rng() % 50));
    return std::make_shared<const SyncRow>(std::move(fields), std::move(heads), std::move(absorbed));
}

SyncState shadowRandomState(std::mt19937& rng, int rows) {
    std::vector<std::string> kinds;
    for (const auto& [name, kind] : brametSyncSchema().kinds()) kinds.push_back(name);
    // Rows of a kind this schema does not know must be stored and written back just like the
    // others.
    kinds.push_back("kind-the-schema-lacks");
    std::vector<std::string> uuids;
    // The extra one keeps the list from being empty at 0 rows. With about half as many uuids as
    // rows, the same uuid turns up under several kinds, and the same row id can be drawn twice.
    for (int k = 0; k < rows / 2 + 1; ++k) uuids.push_back(shadowRandomText(rng) + std::to_string(k % 7));
    std::vector<SyncState::Entry> entries;
    for (int k = 0; k < rows; ++k) {
        const std::string& kind = kinds[rng() % kinds.size()];
        entries.emplace_back(RowId(kind, uuids[rng() % uuids.size()]), shadowRandomRow(rng, kind, uuids));
    }
    return SyncState(std::move(entries));
}

// Both tables as text, without the sequence numbers.
std::vector<std::string> shadowTables(AppDatabase& db) {
    std::vector<std::string> out;
    // The sequence number is left out because it depends on how many writes a shadow has seen,
    // which differs between a reused and a fresh one. The fixed order makes the result independent
    // of the order of insertion.
    for (const auto& r : test::rows(db, "SELECT kind, uuid, alive, blobs, row FROM sync_shadow_rows ORDER BY kind, uuid")) {
        std::string line;
        for (std::size_t k = 0; k < r.size(); ++k) line += describeSqlValue(r.at(k)) + "|";
        out.push_back(line);
    }
    for (const auto& r : test::rows(db, "SELECT * FROM sync_shadow_refs ORDER BY kind, uuid, field")) {
        // The prefix keeps a reference line from ever being equal to a row line.
        std::string line = "ref ";
        for (std::size_t k = 0; k < r.size(); ++k) line += describeSqlValue(r.at(k)) + "|";
        out.push_back(line);
    }
    return out;
}

TEST(SyncShadowStoreProperty, StoredStatesLoadBackAndAssembleAsTheCodecEncodes) {
    test::LibraryFile lib;
    // One database serves all seeds, so each first replaceAll meets what the previous seed left,
    // and the first seed meets an empty shadow.
    auto db = lib.openMain();
    const SyncShadowStore store(*db);
    const int seeds = shadowPropertyLongMode() ? 300 : 8;
    for (int seed = 1; seed <= seeds; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // The generator is seeded anew on each pass, so a failing seed named by the trace can be
        // run alone for its data, though not for the shadow left by the seeds before it.
        std::mt19937 rng(static_cast<std::uint32_t>(seed));
        // Gives 0 to 119 rows, so the empty state is possible too.
        const SyncState state = shadowRandomState(rng, static_cast<int>(rng() % 120));
        std::optional<SyncDeviceInfo> device;
        if (rng() % 2 == 0) device = SyncDeviceInfo(shadowRandomText(rng), SyncDeviceKind::tablet);
        ForgottenMap forgotten;
        if (rng() % 2 == 0) forgotten.emplace_back("dev-z", ForgottenEntry(true, shadowRandomStamp(rng), "dev-a"));

        // Over the last seed's shadow (some rows kept, some changed, some
        // gone), and on an empty shadow: the same tables.
        db->run([&](DatabaseSession& s) { store.replaceAll(s, state); }).get();
        {
            test::LibraryFile freshLib;
            auto fresh = freshLib.openMain();
            fresh->run([&](DatabaseSession& s) { SyncShadowStore().replaceAll(s, state); }).get();
            ASSERT_EQ(shadowTables(*db), shadowTables(*fresh));
        }
        const SyncState loaded = db->run([&](DatabaseSession& s) { return store.loadAll(s); }).get();
        ASSERT_EQ(loaded, state);

        // The codec's file from its own row texts, sorted by row id.
        std::vector<std::pair<RowId, std::string>> texts;
        for (const auto& [id, row] : state.rows()) texts.emplace_back(id, SyncStateCodec::encodeRow(id, *row));
        // The file needs its rows in row id order, and the iteration order of the state is not
        // relied on for that.
        std::sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) { return a.first.compareTo(b.first) < 0; });
        std::vector<std::string> rowTexts;
        for (auto& [id, text] : texts) rowTexts.push_back(std::move(text));
        const std::string expected = SyncStateCodec::assemble(rowTexts, device, forgotten);
        // Checks the codec against itself before the store is compared with the same text, so a
        // failure here points at the codec and one in the next assertion at the store.
        ASSERT_EQ(expected, SyncStateCodec::encode(state, device, forgotten));
        ASSERT_EQ(db->run([&](DatabaseSession& s) { return store.assembleText(s, device, forgotten); }).get(), expected);

        // Some rows rewritten, some added: the shadow is the state with them.
        const SyncState added = shadowRandomState(rng, static_cast<int>(rng() % 40));
        // And some stored rows rewritten, their references kept, moved or dropped.
        SyncRowMap saved = added.rowMap();
        // The uuids of the stored rows serve as reference targets for the rewritten rows. The list
        // is empty only if the state is, and then the loop that draws from it does not run.
        std::vector<std::string> stored;
        for (const auto& [id, row] : state.rows()) stored.push_back(id.uuid());
        int nth = 0;
        for (const auto& [id, row] : state.rows()) {
            // Of eight rows, the 4th and 8th get new content, and the 1st and 5th are handed in
            // unchanged. The counter is raised in the first test, so the second one sees the same
            // number.
            if (++nth % 4 == 0) saved.insertOrAssign(id, shadowRandomRow(rng, id.kind(), stored));
            if (nth % 4 == 1) saved.insertOrAssign(id, row);
        }
        const SyncState changes(saved);
        // The expected result replaces whole rows: a saved row takes the place of the stored one,
        // and their registers are not merged by stamp.
        SyncRowMap merged = state.rowMap();
        for (const auto& [id, row] : changes.rows()) merged.insertOrAssign(id, row);
        db->run([&](DatabaseSession& s) { store.saveRows(s, changes.rowMap()); }).get();
        const SyncState after(merged);
        ASSERT_EQ(db->run([&](DatabaseSession& s) { return store.loadAll(s); }).get(), after);
        {
            // Rows and references as a shadow written from scratch holds them,
            // and every row given carries the write's number.
            test::LibraryFile freshLib;
            auto fresh = freshLib.openMain();
            fresh->run([&](DatabaseSession& s) { SyncShadowStore().replaceAll(s, after); }).get();
            ASSERT_EQ(shadowTables(*db), shadowTables(*fresh));
            // One write has one number, shared by all rows it was given. Rows handed in unchanged
            // must carry it too, so saving must not skip them as equal.
            const std::int64_t written = db->run([&](DatabaseSession& s) { return store.seq(s); }).get();
            for (const auto& [id, row] : changes.rows()) {
                const auto seqs = test::rows(*db, "SELECT seq FROM sync_shadow_rows WHERE kind = ? AND uuid = ?",
                                             {SqlValue(id.kind()), SqlValue(id.uuid())});
                ASSERT_EQ(seqs.size(), 1u) << id.toString();
                EXPECT_EQ(std::get<std::int64_t>(seqs.front().at(std::size_t{0})), written) << id.toString();
            }
        }
        ASSERT_EQ(db->run([&](DatabaseSession& s) { return store.assembleText(s, device, forgotten); }).get(),
                  SyncStateCodec::encode(after, device, forgotten));

        // Most rows kept as they are, some changed, some dropped, a stray
        // reference without its row: replaced, the tables are those of the
        // new state alone.
        std::vector<SyncState::Entry> kept;
        // The random texts contain no "u", so these uuids name no row of the state: the changed
        // rows refer to rows that do not exist.
        std::vector<std::string> uuids = {"u1", "u2"};
        int n = 0;
        for (const auto& [id, row] : after.rows()) {
            // Of fifteen rows, numbers 3, 6, 9, 12 and 15 are dropped, 5 and 10 are changed, and
            // the other eight stay. Number 15 would match both rules, but the drop comes first.
            if (++n % 3 == 0) continue;
            kept.emplace_back(id, n % 5 == 0 ? shadowRandomRow(rng, id.kind(), uuids) : row);
        }
        const SyncState third(std::move(kept));
        // No generated uuid can be "stray", so this reference has no row. A replaceAll that
        // cleared references only through the rows it removes would leave it behind, and the table
        // comparison below would fail.
        test::execute(*db, "INSERT OR REPLACE INTO sync_shadow_refs VALUES ('song', 'stray', 'f', 'song', 'x')");
        db->run([&](DatabaseSession& s) { store.replaceAll(s, third); }).get();
        test::LibraryFile thirdLib;
        auto thirdFresh = thirdLib.openMain();
        thirdFresh->run([&](DatabaseSession& s) { SyncShadowStore().replaceAll(s, third); }).get();
        ASSERT_EQ(shadowTables(*db), shadowTables(*thirdFresh));
        ASSERT_EQ(db->run([&](DatabaseSession& s) { return store.loadAll(s); }).get(), third);
    }
}

}  // namespace
}  // namespace bramet
