/*
 * Checks that song ids are derived from their input alone, by comparing them with fixed expected
 * UUIDs.
 */
#include "features/songs/domain/song_identity.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

// If one of these values changes, songs would get new ids for the same legacy scores. The empty id
// is mapped like any other text.
TEST(SongIdentity, LegacyScoreUuidMapsToFixedNameBasedUuid) {
    struct Case {
        const char* legacy;
        const char* song;
    };
    // Reference values of RFC 4122 version 5 in the library's namespace.
    const Case cases[] = {
        {"0b5c6e1a-7a33-4d2e-9f55-1c2b3a4d5e6f", "b766184b-ab95-5cbe-add7-0d6b9bfbd24f"},
        {"x", "3d11e538-e7e5-524b-b334-d6a90b7d4830"},
        {"", "9bfaee16-8a0e-5230-b712-e5cbd0aa64a1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SongIdentity::forLegacyScore(c.legacy), c.song) << c.legacy;
    }
}

// The case of the namespace's hex digits must not affect the result. The second rejected namespace
// is two digits short in its last group.
TEST(SongIdentity, NameBasedMatchesTheRfcExampleAndRejectsBadNamespaces) {
    EXPECT_EQ(SongIdentity::nameBased("6ba7b810-9dad-11d1-80b4-00c04fd430c8", "python.org"),
              "886313e1-3b8a-5372-9b90-0c9aee199e5d");
    EXPECT_EQ(SongIdentity::nameBased("6BA7B810-9DAD-11D1-80B4-00C04FD430C8", "python.org"),
              "886313e1-3b8a-5372-9b90-0c9aee199e5d");
    EXPECT_THROW(SongIdentity::nameBased("not-a-uuid", "x"), std::invalid_argument);
    EXPECT_THROW(SongIdentity::nameBased("6ba7b810-9dad-11d1-80b4-00c04fd430", "x"), std::invalid_argument);
}

}  // namespace
}  // namespace bramet
