// The avatar letters of the account row: the first letters of the first two
// words of the display name, else of the address before its at sign, cut at
// blanks, full stops, underscores and hyphens, whole user-perceived
// characters, and "?" when nothing is left.

#include "features/sync/domain/sync_account_initials.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

TEST(SyncAccountInitialsTest, LettersComeFromTheNameOrTheAddress) {
    struct Case {
        const char* name;
        std::optional<std::string> displayName;
        std::string email;
        std::string initials;
    };
    const std::vector<Case> cases{
        {"three words: the first two", "anna maria rossi", "a@x.com", "AM"},
        {"no display name, a dotted address", std::nullopt, "j.doe@example.com", "JD"},
        {"an empty display name, one word", "", "mario@example.com", "MA"},
        {"a blank name and an address that starts with the at sign", "   ", "@example.com", "?"},
        {"the name is trimmed", "  luca  ", "x@y.z", "LU"},
        {"underscores and hyphens split", std::nullopt, "anna-lisa_bruni@x.it", "AL"},
        {"runs of separators are one cut", "__ .. --", "k@x.it", "?"},
        {"no at sign: the whole address", std::nullopt, "solo", "SO"},
        {"a combining accent stays on its letter", "e\xCC\x81mile zola", "z@x.fr", "E\xCC\x81Z"},
        {"two flags are two characters", "\xF0\x9F\x87\xAE\xF0\x9F\x87\xB9\xF0\x9F\x87\xAA\xF0\x9F\x87\xB8", "f@x.it",
         "\xF0\x9F\x87\xAE\xF0\x9F\x87\xB9\xF0\x9F\x87\xAA\xF0\x9F\x87\xB8"},
        {"a one-letter word", "Ö", "o@x.de", "Ö"},
        {"accented lower case goes up", "élodie", "e@x.fr", "ÉL"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(syncAccountInitials(c.displayName, c.email), c.initials) << c.name;
    }
}

}  // namespace
}  // namespace bramet
