// The same-song check of the web import over a real library file: the
// forgiving comparison of titles and artists, live songs only, the most
// recently updated song first, given as its first version with its count.

#include "features/ug_import/data/services/same_song_lookup.hpp"

#include <gtest/gtest.h>

#include "core/data/database/date_time_codec.hpp"
#include "core/data/database_test_support.hpp"

namespace bramet {
namespace {

// Each test gets a fresh library file with the same seven songs, so the expected versions can be
// read straight from the set-up.
class SameSongLookupTest : public ::testing::Test {
protected:
    // Songs must go in before their versions, because a version finds its song's id by uuid. The
    // three Harbor Lights rows differ only in age and deletion, which is what the choice between
    // them rests on.
    void SetUp() override {
        db = file.openMain();
        // song, title, artist, updated, deleted; versions by song below.
        addSong("harbor", "Harbor Lights", "Jo Lane", day(0));
        addSong("harbor-live", "Harbor Lights", "Jo Lane", day(60));
        // This is the newest of the three, so a lookup that overlooked the deletion would pick it
        // instead of harbor-live.
        addSong("harbor-gone", "Harbor Lights", "Jo Lane", day(120), true);
        addSong("cafe", "Café del Mar (Live)", "Banda Azul", day(0));
        addSong("dont", "Don’t Stop", std::nullopt, day(0));
        addSong("rock", "Rock & Roll", "Band", day(0));
        addVersion("harbor", "harbor-1");
        addVersion("harbor-live", "harbor-live-1");
        addVersion("harbor-live", "harbor-live-2");
        addVersion("harbor-gone", "harbor-gone-1");
        addVersion("cafe", "cafe-1");
        addVersion("dont", "dont-1");
        addVersion("rock", "rock-1");
    }
    // Counts whole days of 86,400,000 ms from a fixed moment, so day(60) is 5,184,000,000 ms
    // later. The LL suffix matters, since that product doesn't fit in 32 bits.
    static std::string day(int n) { return dateTimeToSql(test::utcTime(1'750'000'000'000 + n * 86'400'000LL)); }
    // One timestamp serves as creation, update and, for a deleted song, deletion. No artist is
    // stored as SQL NULL, not as empty text.
    void addSong(const std::string& uuid, const std::string& title, std::optional<std::string> artist,
                 const std::string& updated, bool deleted = false) {
        test::execute(*db,
                      "INSERT INTO songs (uuid, title, artist, created_at, updated_at, deleted_at) "
                      "VALUES (?, ?, ?, ?, ?, ?)",
                      {uuid, title, artist ? SqlValue(*artist) : SqlValue(SqlNull{}), updated, updated,
                       deleted ? SqlValue(updated) : SqlValue(SqlNull{})});
    }
    // The row is built by a SELECT on the song, so an unknown song uuid inserts nothing and raises
    // no SQL error.
    void addVersion(const std::string& song, const std::string& uuid) {
        test::execute(*db,
                      "INSERT INTO scores (uuid, song_id, content_type, text_raw_chord_pro, created_at, updated_at) "
                      "SELECT ?, id, 'text', '[G]la', updated_at, updated_at FROM songs WHERE uuid = ?",
                      {uuid, song});
    }
    // The lambda holds references to the arguments, which stay valid because get() waits for the
    // result before this returns.
    std::optional<Score> lookup(const std::string& title, const std::string& artist) {
        return db->run([&](DatabaseSession& s) { return sameSongIn(s, title, artist); }).get();
    }

    // Declared before the database so that it is destroyed after it.
    test::LibraryFile file;
    std::unique_ptr<AppDatabase> db;
};

TEST_F(SameSongLookupTest, FindsTheSongAsTheComparisonDoes) {
    struct Case {
        const char* name;
        std::string title;
        std::string artist;
        std::optional<std::string> version;  // the version given, none for no song
        int versionCount = 0;
    };
    // An empty artist on either side leaves the title to decide: no artist sought still finds
    // Harbor Lights, and Don’t Stop, stored without one, is found for Queen. When both are present
    // they must agree. Harbor Lights resolves to the song of day 60, given as its first version
    // with a count of 2.
    const Case cases[] = {
        {"the newest live one of two", "Harbor Lights", "Jo Lane", "harbor-live-1", 2},
        {"case and blanks", "  harbor   LIGHTS ", "JO LANE", "harbor-live-1", 2},
        {"another artist", "Harbor Lights", "Someone Else", std::nullopt},
        {"no artist sought", "Harbor Lights", "", "harbor-live-1", 2},
        {"accents folded on the stored side", "Cafe del Mar Live", "Banda Azul", "cafe-1", 1},
        {"accents folded on the sought side", "CAFÉ DEL MAR - LIVE", "", "cafe-1", 1},
        {"apostrophes dropped, no stored artist", "Dont Stop", "Queen", "dont-1", 1},
        {"& is and", "Rock and Roll", "Band", "rock-1", 1},
        {"a title alone differs", "Harbor", "Jo Lane", std::nullopt},
        {"a blank title is no song", "  ", "Jo Lane", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = lookup(c.title, c.artist);
        // This must stop the case on a mismatch, because the lines below dereference both
        // optionals. Cases that expect no song leave at the next line.
        ASSERT_EQ(found.has_value(), c.version.has_value());
        if (!found) continue;
        EXPECT_EQ(found->uuid(), *c.version);
        EXPECT_EQ(found->versionCount(), c.versionCount);
    }
}

}  // namespace
}  // namespace bramet
