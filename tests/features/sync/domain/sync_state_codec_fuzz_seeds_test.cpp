// The codec fuzzer's seeds, run once through its entry point: each must
// decode to a format error, a newer-format refusal or a state that encodes
// and decodes to itself (the entry point aborts otherwise).

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "support/test_paths.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace bramet {
namespace {

TEST(SyncStateCodecFuzzSeeds, EverySeedPasses) {
    const auto dir = test::sourceDir() / "fuzz" / "seeds" / "sync_state_codec";
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const auto bytes = test::readFile(entry.path());
        ASSERT_TRUE(bytes) << entry.path();
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()), 0);
        ++seen;
    }
    EXPECT_GE(seen, 5);
}

}  // namespace
}  // namespace bramet
