// The local blob store: file keys cached by path, size and modification
// time; texts remembered, downloaded or looked up among the stored versions;
// content that does not match its key never handed out; downloads written
// whole under their key or not at all.

#include "features/sync/data/file_blob_store.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>

#include "core/data/database/database_connection.hpp"
#include "core/data/database_test_support.hpp"
#include "features/songs/data/sqlite_score_repository.hpp"
#include "features/sync/domain/content_keys.hpp"
#include "features/sync/domain/sync_errors.hpp"

namespace bramet {
namespace {

namespace fs = std::filesystem;

// Makes the parent folders first, so a test can place a file under "app" or "sync_blobs" before
// the store has made either. Binary mode and truncation leave exactly the given bytes on disk,
// which the comparisons with contentHash rely on.
void writeBlobTestFile(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readBlobTestFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sets access and modification time to the same whole second with no nanoseconds, so two calls
// with equal seconds leave equal times. A failing ASSERT_EQ leaves only this helper; the calling
// test goes on with its next line.
void setBlobTestTime(const fs::path& path, std::int64_t seconds) {
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A folder that does not exist lists as empty, so a check that nothing was written holds whether
// or not the store made the folder. The names are sorted because directory_iterator gives them in
// no fixed order.
std::vector<std::string> folderNames(const fs::path& folder) {
    std::vector<std::string> out;
    if (!fs::exists(folder)) return out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

class FileBlobStoreTest : public ::testing::Test {
protected:
    fs::path file(const std::string& name) const { return _dir.path() / "app" / name; }
    fs::path blobs() const { return _dir.path() / "sync_blobs"; }

    test::TempDir _dir;
    std::map<std::string, std::string> _stored;  // what the fallback look-up knows, by key
    int _lookups = 0;
    // The initializer calls blobs(), which reads _dir, so _dir has to stay declared above _store.
    // The look-up counts each call and hands back whatever _stored holds without comparing it with
    // the key, which lets a test plant a wrong answer and see the store refuse it.
    FileBlobStore _store{blobs(), [this](const std::string& key, DatabaseSession*) -> std::optional<std::string> {
                             ++_lookups;
                             auto it = _stored.find(key);
                             if (it == _stored.end()) return std::nullopt;
                             return it->second;
                         }};
};

TEST_F(FileBlobStoreTest, AMissingFileHasNoKeyAndIsForgotten) {
    const fs::path pdf = file("a.pdf");
    writeBlobTestFile(pdf, "%PDF one");
    const std::string key = contentHash("%PDF one");
    EXPECT_EQ(_store.hashOfFile(pdf), key);
    EXPECT_EQ(_store.pathOfHash(key), pdf);

    fs::remove(pdf);
    EXPECT_EQ(_store.hashOfFile(pdf), std::nullopt);
    EXPECT_EQ(_store.pathOfHash(key), std::nullopt);
    EXPECT_EQ(_store.hashOfFile(_dir.path()), std::nullopt) << "a folder is no file";
}

TEST_F(FileBlobStoreTest, TheKeyOfAPathFollowsItsSizeAndModificationTime) {
    // Both "%PDF one" and "%PDF TWO" are eight bytes long, so in the last two cases only the
    // modification time can tell the rewrite from the original. The case that keeps its key stays
    // last: its path still answers for the shared starting key, and the cases before it expect no
    // path to be left there.
    struct Case {
        const char* name;
        std::string rewrite;
        bool keepTime;
        bool rehashed;
    };
    const std::vector<Case> cases = {
        {"new size", "%PDF two, longer", false, true},
        {"same size, new time", "%PDF TWO", false, true},
        {"same size and time: the recorded key stays", "%PDF TWO", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path pdf = file(std::string(c.name) + ".pdf");
        writeBlobTestFile(pdf, "%PDF one");
        setBlobTestTime(pdf, 1'000'000);
        const std::string before = contentHash("%PDF one");
        // This first call records the key with the size and time of the file. Without it there
        // would be no earlier entry for the rewrite to outdate or to leave standing.
        ASSERT_EQ(_store.hashOfFile(pdf), before);

        writeBlobTestFile(pdf, c.rewrite);
        // With keepTime the clock is put back to 1'000'000, so a rewrite of equal length matches
        // the recorded entry and the old key is returned for new bytes.
        setBlobTestTime(pdf, c.keepTime ? 1'000'000 : 2'000'000);
        const std::string after = contentHash(c.rewrite);
        EXPECT_EQ(_store.hashOfFile(pdf), c.rehashed ? after : before);
        if (c.rehashed) {
            EXPECT_EQ(_store.pathOfHash(after), pdf) << "the path moved to the new key";
            EXPECT_EQ(_store.pathOfHash(before), std::nullopt) << "and left the old one";
        } else {
            // The cached key is not trusted for the bytes themselves.
            EXPECT_EQ(_store.pathOfHash(before), pdf);
            EXPECT_EQ(_store.bytesOfHash(before), std::nullopt);
        }
    }
}

TEST_F(FileBlobStoreTest, AFileCanStandForAKeyUntilItChanges) {
    const fs::path a = file("a.pdf"), b = file("b.pdf");
    writeBlobTestFile(a, "same");
    writeBlobTestFile(b, "same");
    const std::string key = contentHash("same");
    // The store has not met either path yet, and hashing is what ties a path to its key. The order
    // of these two calls decides which file answers first below.
    _store.hashOfFile(a);
    _store.hashOfFile(b);
    EXPECT_EQ(_store.pathOfHash(key), a) << "first learned first";
    writeBlobTestFile(a, "changed!");
    setBlobTestTime(a, 5'000'000);
    // The store looks at a again before answering: its size went from four bytes to eight and its
    // time moved, so it is hashed anew, filed under its new key, and b is given instead. The last
    // check of this test relies on that, as it never calls hashOfFile on the changed file.
    EXPECT_EQ(_store.pathOfHash(key), b) << "a no longer holds the bytes";
    EXPECT_EQ(_store.bytesOfHash(key), "same");
    EXPECT_EQ(_store.pathOfHash(contentHash("changed!")), a) << "re-hashed on the way";
}

TEST_F(FileBlobStoreTest, TextsComeFromMemoryDownloadsOrTheStoredVersions) {
    const std::string remembered = "{title: Remembered}\n[C]la";
    const std::string downloaded = "{title: Downloaded}\n[G]si";
    const std::string stored = "{title: Stored}\n[D]re";
    // The store digests the text and names it by the key it gives back.
    EXPECT_EQ(_store.rememberText(remembered), hashOfText(remembered));
    _store.saveDownloaded(hashOfText(downloaded), downloaded);
    _stored[hashOfText(stored)] = stored;
    _stored[contentHash("x")] = "not x";  // a look-up answer of another key

    // The field lookups is the number of fallback calls textOfHash may make: 0 when memory or the
    // blob folder answers, 0 when the key is malformed and turned down at once, and 1 when a
    // well-formed key is found in neither place. A wrong answer from the fallback still costs its
    // one call but gives no text.
    struct Case {
        const char* name;
        std::string key;
        std::optional<std::string> text;
        int lookups;
    };
    const std::vector<Case> cases = {
        {"remembered", hashOfText(remembered), remembered, 0},
        {"downloaded", hashOfText(downloaded), downloaded, 0},
        {"stored", hashOfText(stored), stored, 1},
        {"a look-up answer that is not the key's", contentHash("x"), std::nullopt, 1},
        {"unknown", contentHash("nothing"), std::nullopt, 1},
        {"uppercase key", [&] {
             // The same key with its letters raised. The blob exists under the lowercase spelling,
             // so an empty answer with no look-up shows that the spelling alone is refused.
             std::string k = hashOfText(downloaded);
             std::transform(k.begin(), k.end(), k.begin(), ::toupper);
             return k;
         }(), std::nullopt, 0},
        {"not a key", "../../etc/passwd", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        _lookups = 0;
        EXPECT_EQ(_store.textOfHash(c.key), c.text);
        EXPECT_EQ(_lookups, c.lookups);
        _lookups = 0;
        EXPECT_EQ(_store.bytesOfHash(c.key), c.text);
    }
    // Found once, remembered: no look-up and no file needed again.
    fs::remove(blobs() / hashOfText(downloaded));
    // With the blob file removed and the fallback emptied, memory is the one source left, and the
    // loop above has filled it. The count of 0 at the end confirms that the fallback was not even
    // asked.
    _stored.clear();
    _lookups = 0;
    EXPECT_EQ(_store.textOfHash(hashOfText(downloaded)), downloaded);
    EXPECT_EQ(_store.textOfHash(hashOfText(stored)), stored);
    EXPECT_EQ(_store.bytesOfHash(hashOfText(remembered)), remembered);
    EXPECT_EQ(_lookups, 0);
}

TEST_F(FileBlobStoreTest, ADownloadedBlobThatIsNoTextOfItsKeyIsNeverReturnedAsText) {
    // Bytes that are not UTF-8 keep their key as a file, never as a text.
    const std::string latin1 = "Canci\xF3n";
    // Byte F3 opens a four-byte UTF-8 sequence, and the plain "n" after it cannot continue one, so
    // the content is not valid text. The key is taken with contentHash, over the raw bytes, so the
    // save itself is accepted.
    _store.saveDownloaded(contentHash(latin1), latin1);
    _lookups = 0;
    EXPECT_EQ(_store.textOfHash(contentHash(latin1)), std::nullopt);
    EXPECT_EQ(_lookups, 1) << "the stored versions are asked instead";
    EXPECT_EQ(_store.bytesOfHash(contentHash(latin1)), latin1);

    // A blob altered on disk after it was stored.
    const std::string text = "[Am]testo";
    const fs::path path = _store.saveDownloaded(hashOfText(text), text);
    // A second store on the same folder starts with nothing in memory, so it has to read the
    // altered file instead of answering from what the first store may hold. Its fallback counts
    // the call and finds nothing.
    FileBlobStore fresh(blobs(), [this](const std::string&, DatabaseSession*) -> std::optional<std::string> {
        ++_lookups;
        return std::nullopt;
    });
    // The new text has the same nine bytes in length and differs in one letter, so a size check
    // would pass and only a digest of the content can show the change.
    writeBlobTestFile(path, "[Am]tasto");
    _lookups = 0;
    EXPECT_EQ(fresh.textOfHash(hashOfText(text)), std::nullopt);
    EXPECT_EQ(_lookups, 1);
    EXPECT_EQ(fresh.bytesOfHash(hashOfText(text)), std::nullopt) << "bytes are checked against the key";
}

TEST_F(FileBlobStoreTest, DownloadsAreWrittenWholeUnderTheirKeyOnly) {
    const std::string bytes = "%PDF-1.7 downloaded";
    const std::string key = contentHash(bytes);
    const fs::path path = _store.saveDownloaded(key, bytes);
    EXPECT_EQ(path, blobs() / key);
    EXPECT_EQ(readBlobTestFile(path), bytes);
    // Saving a key that is already there is not an error: it returns the same path, and the folder
    // check that follows still finds a single file.
    EXPECT_EQ(_store.saveDownloaded(key, bytes), path);
    EXPECT_EQ(folderNames(blobs()), std::vector<std::string>{key}) << "one blob, no part file left";
    EXPECT_EQ(_store.pathOfHash(key), path);

    // A fresh store (the app started again) finds the blob by its name.
    FileBlobStore fresh(blobs(), {});
    EXPECT_EQ(fresh.pathOfHash(key), path);
    EXPECT_EQ(fresh.bytesOfHash(key), bytes);
    std::string upper = key;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    // The file holds the right bytes under the uppercase name, so a missing file cannot be the
    // reason for the empty answers below. The form of the key decides.
    writeBlobTestFile(blobs() / upper, bytes);
    EXPECT_EQ(fresh.pathOfHash(upper), std::nullopt) << "an uppercase name is no blob";
    EXPECT_EQ(fresh.bytesOfHash(upper), std::nullopt);
}

TEST_F(FileBlobStoreTest, SavesFromManyThreadsOfOneKeyOrOfManyLeaveEachBlobWhole) {
    // Eight threads save twelve blobs, each blob by three of them at once,
    // so a shared ".part" file would show as a torn or missing blob.
    std::vector<std::string> contents;
    // Each blob has its own length and letter: blob 0 is 20,000 times "a", blob 11 is 30,967 times
    // "l". A mix of two blobs or a cut one therefore cannot match the digest of either.
    for (int i = 0; i < 12; ++i) contents.push_back(std::string(20'000 + i * 997, static_cast<char>('a' + i)));
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 8; ++t) {
        // The index t is copied because the loop changes it while threads start. Everything else
        // is shared by reference, so the threads have to be joined before contents, failures or
        // the fixture go away.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                // Thread t starts at t % 4 and steps by four, so threads 1 and 5 both take blobs
                // 1, 5 and 9. Over three rounds each blob is saved six times, by two threads that
                // can meet on the same key, while the other threads write other keys.
                for (std::size_t i = t % 4; i < contents.size(); i += 4) {
                    try {
                        _store.saveDownloaded(contentHash(contents[i]), contents[i]);
                    } catch (...) {
                        // An exception that leaves a thread's function ends the whole program
                        // through std::terminate. Counting it here turns a failed save into an
                        // ordinary test failure after the join.
                        failures.fetch_add(1);
                    }
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    _store.flushDownloaded();
    _store.flushDownloaded();  // nothing new to flush
    EXPECT_EQ(failures.load(), 0);
    std::vector<std::string> keys;
    for (const auto& bytes : contents) keys.push_back(contentHash(bytes));
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(folderNames(blobs()), keys) << "every blob under its key, no part file left";
    FileBlobStore fresh(blobs(), {});
    // The new store has no memory of the saves, so each blob is read back from disk and checked
    // against its key.
    for (const auto& bytes : contents) EXPECT_EQ(fresh.bytesOfHash(contentHash(bytes)), bytes);
}

TEST_F(FileBlobStoreTest, BytesThatDoNotMatchTheirKeyAreRefusedAndNothingIsWritten) {
    const std::string key = contentHash("the real bytes");
    // One byte short, one byte long and empty: near misses and the extreme case are all refused in
    // the same way, before anything reaches the folder.
    for (const std::string& bytes : {std::string("the real byte"), std::string("the real bytes!"), std::string()}) {
        try {
            _store.saveDownloaded(key, bytes);
            // Reached only when the save did not throw. ADD_FAILURE records this and lets the loop
            // go on to the remaining contents.
            ADD_FAILURE() << "stored bytes of another key";
        } catch (const SyncArgumentError& e) {
            EXPECT_EQ(e.name(), "hash");
            EXPECT_EQ(e.message(), "i byte non hanno questo hash");
            EXPECT_EQ(e.invalidValue(), key);
        }
    }
    // A key with path parts is refused with the same error type, so it is not joined to the blob
    // folder as a file name.
    EXPECT_THROW(_store.saveDownloaded("../escape", "x"), SyncArgumentError);
    EXPECT_EQ(folderNames(blobs()), std::vector<std::string>{});
    EXPECT_EQ(_store.pathOfHash(key), std::nullopt);
}

TEST_F(FileBlobStoreTest, APartFileLeftByACrashIsNeverUsed) {
    const std::string text = "[C]interrotto";
    const std::string key = hashOfText(text);
    // The part file holds the complete, correct text on purpose. Only its name tells that the
    // download was not finished, so a store that went by content alone would wrongly accept it.
    writeBlobTestFile(blobs() / (key + ".part"), text);
    EXPECT_EQ(_store.pathOfHash(key), std::nullopt);
    EXPECT_EQ(_store.textOfHash(key), std::nullopt);
    EXPECT_EQ(_store.bytesOfHash(key), std::nullopt);
    // The next download of the key replaces it.
    _store.saveDownloaded(key, text);
    EXPECT_EQ(folderNames(blobs()), std::vector<std::string>{key});
}

TEST_F(FileBlobStoreTest, HashingStreamsAFileLargerThanItsBuffers) {
    // Three mebibytes and 17 bytes is no multiple of a power-of-two buffer, so the last read is a
    // short one and its length has to be respected in the digest.
    std::string big(3 * 1024 * 1024 + 17, '\0');
    // The values repeat every 251 bytes, a prime that does not line up with power-of-two buffers.
    // A block that is skipped, repeated or swapped therefore changes the digest, which a run of
    // equal bytes could hide.
    for (std::size_t k = 0; k < big.size(); ++k) big[k] = static_cast<char>(k * 31 % 251);
    const fs::path pdf = file("big.pdf");
    writeBlobTestFile(pdf, big);
    EXPECT_EQ(_store.hashOfFile(pdf), contentHash(big));
    EXPECT_EQ(_store.bytesOfHash(contentHash(big)), big);
}

TEST(SyncBlobFolder, LivesInTheLibrarysDataFolder) {
    EXPECT_EQ(syncBlobFolder("/data/lib"), fs::path("/data/lib/sync_blobs"));
}

class ScoreTextLookupTest : public ::testing::Test {
protected:
    // Saves one score through the repository and waits for the write, so the row is there when the
    // id is read. The test::count helper serves here to read a single integer, the row id, which
    // later statements use to change that row in place.
    std::int64_t addVersion(const std::string& text) {
        const Score score = Score::create(TextContent{text}, "Song");
        _db->run([score](DatabaseSession& s) { SqliteScoreRepository::saveIn(s, score, &DateTime::nowLocal); }).get();
        return test::count(*_db, "SELECT id FROM scores WHERE uuid = ?", {score.uuid()});
    }
    std::optional<std::string> lookOnWorker(const std::string& key) {
        // Hands the look-up the worker's own session, as a caller already running on the worker
        // would. Capturing by reference is fine because get() waits until the lambda has finished.
        return _db->run([&](DatabaseSession& s) { return _lookup(key, &s); }).get();
    }

    test::LibraryFile _lib;
    std::unique_ptr<AppDatabase> _db = _lib.openMain();
    // Built from *_db, which in turn is opened from _lib, so these three members have to keep this
    // order.
    FileBlobStore::TextLookup _lookup = FileBlobStore::scoreTextLookup(*_db);
};

TEST_F(ScoreTextLookupTest, FindsStoredTextsByKeyOnAndOffTheWorker) {
    addVersion("[C]uno");
    const auto deleted = addVersion("[D]cancellata");
    test::execute(*_db, "UPDATE scores SET deleted_at = '2024-01-01T00:00:00.000Z' WHERE id = ?", {deleted});
    EXPECT_EQ(_lookup(hashOfText("[C]uno"), nullptr), "[C]uno");
    EXPECT_EQ(lookOnWorker(hashOfText("[C]uno")), "[C]uno");
    EXPECT_EQ(lookOnWorker(hashOfText("[D]cancellata")), "[D]cancellata") << "deleted versions count";
    EXPECT_EQ(lookOnWorker(hashOfText("[E]nessuna")), std::nullopt);

    addVersion("[E]nuova");
    EXPECT_EQ(lookOnWorker(hashOfText("[E]nuova")), "[E]nuova") << "a new version is seen at once";

    // The blob folder of this store has nothing in it and no text was remembered, so both answers
    // can come only from the database look-up. The second one is asked inside the worker and
    // passes its session on.
    FileBlobStore store(_lib.folder() / "sync_blobs", _lookup);
    EXPECT_EQ(store.textOfHash(hashOfText("[C]uno")), "[C]uno");
    EXPECT_EQ(_db->run([&](DatabaseSession& s) { return store.bytesOfHash(hashOfText("[E]nuova"), &s); }).get(),
              "[E]nuova");
}

TEST_F(ScoreTextLookupTest, ReusesItsIndexOnMissesUntilTheVersionsChange) {
    const auto id = addVersion("[C]prima");
    // The first look-up builds the index from key to version that the rest of the test puts out of
    // date.
    EXPECT_EQ(lookOnWorker(hashOfText("[C]prima")), "[C]prima");

    // Another connection rewrites the text in place: no notice reaches this
    // database, and the row count and ids stay.
    {
        AppDatabase other(openDatabaseConnection(_lib.folder()));
        test::execute(other, "UPDATE scores SET text_raw_chord_pro = '[C]dopo' WHERE id = ?", {id});
    }
    // The order of these three look-ups matters. The new key is not in the old index, so the first
    // is a plain miss. The second finds the row under its old key, sees that its text now has
    // another digest, refuses it and causes a rebuild. Only then does the third find the new key.
    EXPECT_EQ(lookOnWorker(hashOfText("[C]dopo")), std::nullopt) << "a miss does not hash every text again";
    EXPECT_EQ(lookOnWorker(hashOfText("[C]prima")), std::nullopt) << "a stale hit is checked and refused";
    EXPECT_EQ(lookOnWorker(hashOfText("[C]dopo")), "[C]dopo") << "and the index was rebuilt";

    // A write through this database is noticed.
    test::execute(*_db, "UPDATE scores SET text_raw_chord_pro = '[C]ancora' WHERE id = ?", {id});
    // Lets the main loop run so that the notice of the write arrives before the next look-up. The
    // row keeps its id and the row count stays the same, so without the notice the new key would
    // be one more miss on the old index.
    test::pumpUntil(nullptr, [] { return true; });
    test::pumpPending(nullptr);
    EXPECT_EQ(lookOnWorker(hashOfText("[C]ancora")), "[C]ancora");
}

}  // namespace
}  // namespace bramet
