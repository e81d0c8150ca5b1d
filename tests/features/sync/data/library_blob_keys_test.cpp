// The reader's keys through the file blob store: texts are remembered for
// serving, files learned for finding, and a version's unchanged text on the
// next read is neither digested nor handed over again.

#include "features/sync/data/library_blob_keys.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "features/sync/data/file_blob_store.hpp"
#include "features/sync/data/sync_read_test_support.hpp"

namespace bramet {
namespace {

// The file blob store, counting the texts handed to it.
class CountingStore final : public BlobStore {
public:
    explicit CountingStore(std::filesystem::path folder) : _store(std::move(folder), nullptr) {}

    std::optional<std::string> hashOfFile(const std::filesystem::path& path) override { return _store.hashOfFile(path); }
    std::string rememberText(std::string text) override {
        ++remembered;
        return _store.rememberText(std::move(text));
    }
    std::optional<std::filesystem::path> pathOfHash(std::string_view key) override { return _store.pathOfHash(key); }
    std::optional<std::string> textOfHash(std::string_view key, DatabaseSession* session) override {
        return _store.textOfHash(key, session);
    }
    std::optional<std::string> bytesOfHash(std::string_view key, DatabaseSession* session) override {
        return _store.bytesOfHash(key, session);
    }
    std::filesystem::path saveDownloaded(std::string_view key, std::string_view bytes) override {
        return _store.saveDownloaded(key, bytes);
    }

    int remembered = 0;

private:
    FileBlobStore _store;
};

TEST(BlobStoreKeys, TheStoreServesWhatTheReaderNamedAndTextsAreDigestedOnce) {
    test::SyncReadLibrary lib;
    const auto song = lib.song("s1");
    lib.textScore("v1", song, "{title: one}");
    lib.textScore("v2", song, "{title: two}");
    // A second version with the same text: one blob, handed over per version.
    lib.textScore("v3", song, "{title: one}");
    const auto pdf = lib.file.folder() / "score.pdf";
    std::ofstream(pdf, std::ios::binary) << "%PDF-1.4";
    lib.exec("INSERT INTO scores (uuid, song_id, content_type, pdf_local_path, created_at, updated_at) VALUES "
             "('v-pdf', ?, 'pdf', ?, '2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z')",
             {song, pdf.string()});

    CountingStore store(lib.file.folder() / "sync_blobs");
    BlobStoreKeys keys(store);
    auto read = [&] {
        return lib.db->run([&](DatabaseSession& s) { return LibrarySnapshotReader(s, keys).read(); }).get();
    };
    const LibrarySnapshot first = read();
    EXPECT_EQ(store.remembered, 3);
    EXPECT_EQ(first.find(RowId("score", "v3"))->content(), first.find(RowId("score", "v1"))->content());
    const auto& textKey = *first.find(RowId("score", "v2"))->content();
    EXPECT_EQ(textKey, hashOfText("{title: two}"));
    EXPECT_EQ(store.textOfHash(textKey, nullptr), "{title: two}");
    const auto& pdfKey = *first.find(RowId("score", "v-pdf"))->content();
    EXPECT_EQ(store.pathOfHash(pdfKey), pdf);

    EXPECT_EQ(read(), first);
    EXPECT_EQ(store.remembered, 3);
    // An edited text is new: digested and handed over once.
    lib.exec("UPDATE scores SET text_raw_chord_pro = '{title: two!}' WHERE uuid = 'v2'");
    const LibrarySnapshot edited = read();
    EXPECT_EQ(*edited.find(RowId("score", "v2"))->content(), hashOfText("{title: two!}"));
    EXPECT_EQ(store.remembered, 4);

    // A reader built on the store itself gives the same rows.
    EXPECT_EQ(lib.db->run([&](DatabaseSession& s) { return LibrarySnapshotReader(s, store).read(); }).get(),
              read());
}

}  // namespace
}  // namespace bramet
