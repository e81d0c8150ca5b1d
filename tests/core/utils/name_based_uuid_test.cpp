/*
 * Derives UUIDs from a namespace and a name and compares them with fixed results. The same input
 * must give the same UUID each time, and the letter case of the namespace must not matter.
 */
#include "core/utils/name_based_uuid.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace bramet {
namespace {

constexpr std::string_view kDns = "6ba7b810-9dad-11d1-80b4-00c04fd430c8";

TEST(NameBasedUuidTest, MatchesTheRfcDerivation) {
    struct Case {
        const char* what;
        std::string_view ns;
        std::string name;
        const char* uuid;
    };
    const Case cases[] = {
        // uuid5(NAMESPACE_DNS, "python.org"), a widely published value.
        {"published vector", kDns, "python.org", "886313e1-3b8a-5372-9b90-0c9aee199e5d"},
        {"upper-case namespace", "6BA7B810-9DAD-11D1-80B4-00C04FD430C8", "python.org",
         "886313e1-3b8a-5372-9b90-0c9aee199e5d"},
        // A name holding U+0000 is hashed whole, not cut at the zero.
        {"name with U+0000", kDns, std::string("a\0b", 3), "0a63f66b-e02f-5d2d-9fd4-aad819cf5352"},
    };
    for (const Case& c : cases) EXPECT_EQ(nameBasedUuid(c.ns, c.name), c.uuid) << c.what;
    // The explicit length of 3 is needed, as a string built from the bare literal would end at the
    // zero and equal \"a\".
    EXPECT_NE(nameBasedUuid(kDns, std::string("a\0b", 3)), nameBasedUuid(kDns, "a"));
}

TEST(NameBasedUuidTest, RefusesANamespaceThatIsNoUuid) {
    // Besides plain text, the list has a UUID two digits short and one two digits long, so a
    // correct beginning is not enough.
    for (const char* ns : {"not-a-uuid", "6ba7b810-9dad-11d1-80b4-00c04fd430", "6ba7b810-9dad-11d1-80b4-00c04fd430c8aa"}) {
        EXPECT_THROW(nameBasedUuid(ns, "x"), std::invalid_argument) << ns;
    }
}

}  // namespace
}  // namespace bramet
