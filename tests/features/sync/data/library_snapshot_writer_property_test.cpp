// Properties of the snapshot write over random targets of the kind another
// device may send: values of the wrong type, shared folder names (U+0000
// included), item lists naming other setlists' items, absent or repeated
// uuids, links of songs outside the write. Whatever the target, the write
// leaves a sound library with the triggers live; writing it again at the
// same time changes nothing stored; and writing back what the reader sees
// runs no change at all. Fixed seeds; BRAMET_SYNC_WRITER_ROUNDS for more.

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "snapshot_writer_test_support.hpp"

namespace bramet::test {
namespace {

// Unset gives 12 rounds, and a value of 5 gives 60. Text that is no number reads as 0 and, like a
// negative value, is raised to 1, so at least 12 rounds run.
int propertyRounds() {
    const char* rounds = std::getenv("BRAMET_SYNC_WRITER_ROUNDS");
    return 12 * (rounds ? std::max(1, std::atoi(rounds)) : 1);
}

// Draws one target from a seed. The loop bounds call pick again on each pass, so long lists are
// rarer than short ones: with c < pick(3), a second collection needs a draw of 2 and a third
// cannot happen. Keeping a bound in a variable would change the number of draws, and with it the
// target behind each seed.
class RandomTarget {
public:
    RandomTarget(std::uint32_t seed, FakeWriterBlobs& blobs) : _rng(seed), _blobs(blobs) {}

    LibrarySnapshot build() {
        TargetBuilder t;
        // Songs may choose the default collection even when the toss below leaves its row out of
        // the target.
        std::vector<std::string> collections{kWriterDefaultCollection};
        if (chance(2)) t.collection(kWriterDefaultCollection, {{"createdAt", "1970-01-01T00:00:00.000Z"}});
        for (int c = 0; c < pick(3); ++c) {
            collections.push_back("c-" + std::to_string(c));
            t.collection(collections.back(), {{"name", anyText()}, {"position", anyNumber()}, {"numbered", anyBool()}});
        }
        std::vector<std::string> songs, versions, tags, setlists, folders;
        for (int s = 0; s < 2 + pick(8); ++s) {
            // The bound is at least 2, so songs is not empty when pick(songs.size()) divides by
            // its size below. With twelve possible uuids, one may come up twice under different
            // titles.
            songs.push_back("s-" + std::to_string(pick(12)));
            JsonValue collection = chance(4) ? JsonValue("c-unknown") : JsonValue(collections[pick(collections.size())]);
            t.song(songs.back(), "Song " + std::to_string(s), {{"collection", collection}, {"artist", anyText()}});
        }
        for (int v = 0; v < pick(10); ++v) {
            versions.push_back("v-" + std::to_string(v));
            const auto& song = songs[pick(songs.size())];
            std::vector<PlainRow::Field> fields{{"transposeOffset", anyNumber()}, {"capo", anyNumber()},
                                                {"chordNotation", anyText()}, {"bpm", anyNumber()}};
            if (chance(3)) {
                t.version(versions.back(), song, "unloaded", std::nullopt, fields);
            } else {
                // Four possible texts make versions share a blob. Adding each one to _blobs keeps
                // it at hand for the write, which would otherwise report it missing and apply
                // nothing.
                t.textVersion(versions.back(), song, _blobs.addText("[C]text " + std::to_string(pick(4))), fields);
            }
        }
        for (int g = 0; g < pick(4); ++g) {
            tags.push_back("t-" + std::to_string(g));
            t.tag(tags.back(), "Tag " + std::to_string(pick(3)), static_cast<int>(pick(12)));
        }
        for (const auto& song : songs) {
            if (!tags.empty() && chance(2)) t.songTag(song, tags[pick(tags.size())]);
            if (chance(2)) {
                // The kinds stay within what the writer accepts: 'localAudio' or an unknown kind
                // would make apply throw instead of testing the write.
                static const char* const kinds[] = {"youtube", "spotify", "other"};
                t.media(song, kinds[pick(3)], "https://m/" + std::to_string(pick(3)),
                        {{"label", anyText()}, {"position", anyNumber()}});
            }
        }
        // The explicit length 5 keeps the two letters after the U+0000; without it the string
        // would end at "Li".
        static const std::vector<std::string> names{"Live", "Live", "Live 2", "Rock", "", std::string("Li\0ve", 5)};
        for (int f = 0; f < pick(5); ++f) {
            folders.push_back("f-" + std::to_string(f));
            t.folder(folders.back(), names[pick(names.size())], {{"sortOrder", anyNumber()}});
        }
        std::vector<std::string> items;
        for (int l = 0; l < pick(4); ++l) setlists.push_back("l-" + std::to_string(l));
        std::vector<std::pair<std::string, std::string>> itemOf;  // item, setlist
        for (int i = 0; i < pick(12) && !setlists.empty(); ++i) {
            const auto& setlist = setlists[pick(setlists.size())];
            const std::string item = "i-" + std::to_string(i);
            if (!versions.empty() && chance(3) > 0) {
                t.item(item, setlist, versions[pick(versions.size())], {{"transposition", anyNumber()}});
            } else {
                // An item without a version needs one of these kinds, because a null version on an
                // item with no kind given is refused by the validation.
                t.item(item, setlist, nullptr, {{"kind", chance(2) ? "pause" : "note"}, {"label", anyText()}});
            }
            itemOf.emplace_back(item, setlist);
        }
        for (const auto& setlist : setlists) {
            std::vector<std::string> list;
            for (int k = 0; k < pick(6); ++k) {
                // The empty check comes first so that pick is not called with 0. Otherwise one
                // entry in five names an item no row defines, and the rest are drawn from the
                // items of all setlists, so a list can repeat an item or name one that belongs
                // elsewhere.
                if (itemOf.empty() || chance(5)) {
                    list.push_back("i-absent");
                } else {
                    list.push_back(itemOf[pick(itemOf.size())].first);
                }
            }
            t.setlist(setlist, "Set", list, {{"venue", anyText()}, {"isArchived", anyBool()}});
            if (!folders.empty() && chance(2)) t.folderLink(setlist, folders[pick(folders.size())]);
        }
        return t.build();
    }

private:
    // n must be above 0, since it is the divisor; callers check their lists before drawing from
    // them. The result lies between 0 and n - 1.
    std::int64_t pick(std::size_t n) { return static_cast<std::int64_t>(_rng() % n); }
    bool chance(int n) { return pick(static_cast<std::size_t>(n)) == 0; }
    // One draw in six each gives null, a fraction, a number as text and a whole number held as a
    // double; the other two give an integer from 0 to 8.
    JsonValue anyNumber() {
        switch (pick(6)) {
            case 0: return nullptr;
            case 1: return 2.5;
            case 2: return "3";
            case 3: return 4.0;
            default: return pick(9);
        }
    }
    JsonValue anyText() {
        switch (pick(4)) {
            case 0: return nullptr;
            case 1: return 7;
            default: return "text " + std::to_string(pick(3));
        }
    }
    JsonValue anyBool() {
        switch (pick(3)) {
            case 0: return true;
            case 1: return 1;
            default: return false;
        }
    }
    std::mt19937 _rng;
    FakeWriterBlobs& _blobs;
};

class LibrarySnapshotWriterPropertyTest : public SnapshotWriterFixture {
protected:
    void expectSound() {
        EXPECT_EQ(number("SELECT COUNT(*) FROM sync_dirty"), 0);
        EXPECT_EQ(number("SELECT COUNT(*) FROM sync_trigger_mute"), 0);
        EXPECT_TRUE(rows(*db, "PRAGMA foreign_key_check").empty());
        EXPECT_EQ(text("PRAGMA integrity_check"), "ok");
    }
};

TEST_F(LibrarySnapshotWriterPropertyTest, AnyTargetLeavesASoundLibraryThatReadsBackWithoutChange) {
    const int rounds = propertyRounds();
    for (int round = 0; round < rounds; ++round) {
        const auto seed = static_cast<std::uint32_t>(77 + round);
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Each round writes over what the round before left.
        writeTime = DateTime::fromMillisecondsSinceEpoch(1'750'000'000'000 + round * 1000, true);
        RandomTarget random(seed, blobs);
        const auto target = random.build();
        auto first = apply(target);
        // Stops the round here, because the comparisons below mean nothing if the first write did
        // not go in.
        ASSERT_TRUE(first.applied());
        expectSound();

        const auto stored = libraryDump();
        auto again = apply(target);
        // The count of changed rows is not pinned, since the raw target need not equal what the
        // reader sees; the dump shows that the stored data stayed the same.
        EXPECT_EQ(again.added, 0);
        EXPECT_EQ(again.removed, 0);
        EXPECT_EQ(libraryDump(), stored);

        // Here the target is the reader's own view, so the changed count must be 0 too.
        auto back = apply(read());
        EXPECT_EQ(back.toString(), "ApplyReport(+0 ~0 -0)");
        EXPECT_EQ(libraryDump(), stored);
        expectSound();
        execute(*db, "UPDATE collections SET name = 'edit' WHERE id = 1");
        EXPECT_EQ(number("SELECT COUNT(*) FROM sync_dirty"), 1);
        // These edits bypass the writer and leave marks. They are cleared because expectSound in
        // the next round counts the whole sync_dirty table.
        execute(*db, "UPDATE collections SET name = NULL WHERE id = 1");
        execute(*db, "DELETE FROM sync_dirty");
    }
}

}  // namespace
}  // namespace bramet::test
