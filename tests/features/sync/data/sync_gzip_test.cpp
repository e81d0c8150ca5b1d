/*
 * Exercises the gzip packing and unpacking of sync files through round trips, through streams that
 * zlib writes with other settings, and through damaged input that has to end in SyncFormatError.
 * One helper builds members with chosen zlib parameters, the other builds seeded text that mixes
 * compressible runs with random bytes. The tests also pin header bytes, repeatable output, the cap
 * on the inflated size, and the agreement of the awaitable forms with the direct calls.
 */
#include "features/sync/data/sync_gzip.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <random>

#include "core/data/network/main_loop_wait.hpp"
#include "features/sync/domain/sync_errors.hpp"

namespace bramet {
namespace {

// A gzip member written by another writer (another level, another window).
std::string otherWriterGzip(const std::string& bytes, int level, int windowBits) {
    // Zeroed allocator fields make zlib use its own allocation; deflateInit2 reads them.
    z_stream stream{};
    // The window argument also picks the wrapper: 9 + 16 is gzip with a 512-byte window, 15 is a
    // zlib wrapper, -15 is raw deflate.
    EXPECT_EQ(deflateInit2(&stream, level, Z_DEFLATED, windowBits, 9, Z_FILTERED), Z_OK);
    // Room for the worst case lets the single Z_FINISH call below reach Z_STREAM_END.
    std::string out(deflateBound(&stream, bytes.size()) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    // Unused zeros left in the buffer would count as bytes after the member.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// The generator is taken by reference and moves on with each call, so a seed gives the same texts
// only while the calls keep their order.
std::string syncGzipTestText(std::mt19937& random, std::size_t size) {
    // Runs of a few letters compress like song texts; random bytes do not.
    std::string text;
    text.reserve(size);
    std::uniform_int_distribution<int> kind(0, 3);
    std::uniform_int_distribution<int> byte(0, 255);
    while (text.size() < size) {
        if (kind(random) == 0) {
            text += static_cast<char>(byte(random));
        } else {
            text += "[Am]la la ";
        }
    }
    // The last ten-character run can overshoot: for size 1 it may leave 10 characters, cut here to
    // 1.
    text.resize(size);
    return text;
}

TEST(SyncGzip, WritesOneGzipMemberThatReadsBack) {
    std::mt19937 random(7);
    for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(70000), std::size_t(3) << 20}) {
        SCOPED_TRACE(size);
        const std::string text = syncGzipTestText(random, size);
        const std::string packed = syncGzip(text);
        // A ten-byte header and an eight-byte trailer make 18 the least size; stopping here also
        // protects the indexing below.
        ASSERT_GE(packed.size(), 18u);
        EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x1f);
        EXPECT_EQ(static_cast<unsigned char>(packed[1]), 0x8b);
        EXPECT_EQ(packed[2], 8);  // deflate
        EXPECT_EQ(packed[8], 0);  // neither the fastest nor the best level: 6
        EXPECT_EQ(syncGunzip(packed), text);
        EXPECT_EQ(syncGzip(text), packed);  // equal bytes, equal file
    }
}

TEST(SyncGzip, ReadsAnyValidStreamSeveralMembersIncluded) {
    const std::string a = "first member ";
    const std::string b = "second member";
    struct Case {
        std::string what;
        std::string stream;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"level 9, window 9", otherWriterGzip(a, 9, 9 + 16), a},
        {"level 1", otherWriterGzip(b, 1, 15 + 16), b},
        {"two members", syncGzip(a) + otherWriterGzip(b, 9, 15 + 16), a + b},
        {"an empty member between", syncGzip(a) + syncGzip("") + syncGzip(b), a + b},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(syncGunzip(c.stream), c.text);
    }
}

TEST(SyncGzip, RefusesWhatIsNotCompleteGzip) {
    const std::string good = syncGzip(std::string(5000, 'q'));
    struct Case {
        std::string what;
        std::string stream;
    };
    const std::vector<Case> cases = {
        {"nothing", ""},
        {"plain text", "{\"format\":1}"},
        {"raw deflate", otherWriterGzip("abc", 6, -15)},
        {"zlib wrapper", otherWriterGzip("abc", 6, 15)},
        {"cut in the middle", good.substr(0, good.size() / 2)},
        {"cut before the trailer", good.substr(0, good.size() - 4)},
        {"a flipped byte", [&] {
             // The trailer is four CRC bytes, then four length bytes, so size - 6 is the third CRC
             // byte.
             std::string s = good;
             s[s.size() - 6] ^= 0x5a;  // the CRC no longer matches
             return s;
         }()},
        {"garbage after a member", good + "xx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            (void)syncGunzip(c.stream);
            ADD_FAILURE() << "read";
        } catch (const SyncFormatError& error) {
            // rfind from position 0 can match only at the start, so this is a prefix test.
            EXPECT_EQ(error.message().rfind("gzip non valido: ", 0), 0u) << error.message();
        }
    }
}

TEST(SyncGzip, StopsAtTheCapBeforeHoldingMore) {
    // The packed input is tiny, so only a limit on the output can stop it.
    const std::string bomb = syncGzip(std::string(std::size_t(8) << 20, '\0'));
    EXPECT_LT(bomb.size(), 64u * 1024);
    try {
        (void)syncGunzip(bomb, std::size_t(1) << 20);
        ADD_FAILURE() << "read past the cap";
    } catch (const SyncFormatError& error) {
        EXPECT_EQ(error.message(), "gzip oltre il limite di 1048576 byte");
    }
    // The cap is inclusive: exactly 8 MiB passes a cap of 8 MiB.
    EXPECT_EQ(syncGunzip(bomb, std::size_t(8) << 20).size(), std::size_t(8) << 20);
    EXPECT_EQ(kSyncMaxInflatedBytes, std::size_t(512) << 20);
}

TEST(SyncGzip, TheMainLoopFormsGiveTheSameBytes) {
    const std::string text(100000, 'n');
    auto packing = syncGzipOffMainThread(text);
    runUntilDone(packing);
    EXPECT_EQ(packing.result(), syncGzip(text));
    auto unpacking = syncGunzipOffMainThread(packing.result());
    runUntilDone(unpacking);
    EXPECT_EQ(unpacking.result(), text);
    auto refusing = syncGunzipOffMainThread("not gzip");
    runUntilDone(refusing);
    // The failure is kept in the finished task and thrown when its result is read.
    EXPECT_THROW(refusing.result(), SyncFormatError);
}

// Seeds fixed; BRAMET_SYNC_PROPERTY_LONG=1 runs many more.
TEST(SyncGzip, AnyBytesReadBackAndAnyCutIsRefused) {
    // Only the variable's presence counts, so a value of 0 also selects the long run.
    const bool longMode = std::getenv("BRAMET_SYNC_PROPERTY_LONG") != nullptr;
    const int rounds = longMode ? 2000 : 60;
    for (int seed = 1; seed <= rounds; ++seed) {
        std::mt19937 random(static_cast<unsigned>(seed));
        const std::size_t size = std::uniform_int_distribution<std::size_t>(0, 200000)(random);
        const std::string text = syncGzipTestText(random, size);
        const std::string packed = syncGzip(text);
        ASSERT_EQ(syncGunzip(packed), text) << "seed " << seed;
        // The cut lies between 0 and size - 1, so at least one byte is lost and an empty input is
        // possible.
        const std::size_t cut = std::uniform_int_distribution<std::size_t>(0, packed.size() - 1)(random);
        EXPECT_THROW((void)syncGunzip(packed.substr(0, cut)), SyncFormatError) << "seed " << seed << " cut " << cut;
    }
}

}  // namespace
}  // namespace bramet
