/*
 * Checks how the update manifest is read: which entries are accepted, which download addresses are
 * allowed and which note is shown. Parsing takes the JSON text and the maker's domain, and gives
 * entries looked up by distribution. Text that is not a JSON object throws, while a single bad
 * entry is left out and the rest stays usable. Notes are cleaned while parsing, and the choice of
 * language is made later, on the entry.
 */
#include "features/app_updates/domain/desktop_update_manifest.hpp"

#include <gtest/gtest.h>

namespace bramet {
namespace {

constexpr const char* kDomain = "maker.example";

// Puts the given JSON beside a valid Windows entry, which lets a test see whether a broken
// AppImage entry harms its neighbour. The text goes in as it is, so it must be a complete JSON
// value.
std::string manifestWith(const std::string& appImageEntry) {
    return R"({"windowsSetup": {"version": "9.9.9", "build": 99, "url": "https://dl.maker.example/w.exe"},
               "linuxAppImage": )" + appImageEntry + "}";
}

// Version and notes lose their outer spaces. The Spanish note is blank and the Italian one is a
// number, so both are dropped without costing the entry; the unknown key is ignored.
TEST(DesktopUpdateManifestTest, ReadsAValidEntryTrimmedWithItsNotes) {
    auto manifest = DesktopUpdateManifest::parse(manifestWith(R"({
        "version": "  1.5.0 ", "build": 58, "url": "https://dl.maker.example/Bramet-1.5.0.AppImage",
        "notes": {"en": "  Faster search ", "es": "   ", "it": 3, "de": "Schneller"}, "extra": true})"),
                                                 kDomain);
    const auto* entry = manifest.entryFor(DesktopDistribution::linuxAppImage);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->version, "1.5.0");
    EXPECT_EQ(entry->build, 58);
    EXPECT_EQ(entry->url.toString(), "https://dl.maker.example/Bramet-1.5.0.AppImage");
    EXPECT_EQ(entry->notes, (std::map<std::string, std::string>{{"de", "Schneller"}, {"en", "Faster search"}}));
    ASSERT_NE(manifest.entryFor(DesktopDistribution::windowsSetup), nullptr);
}

// Each broken entry is left out alone; the other distribution still reads.
TEST(DesktopUpdateManifestTest, AnInvalidEntryIsSkippedWithoutFailingTheManifest) {
    // The build must be a positive JSON integer: 58.0 is refused although its value is whole, and
    // 18446744073709551615 is the largest unsigned 64-bit number, beyond the signed range. In the
    // address with an @, the part before it is a user name and the real host is evil.net.
    struct Case {
        const char* name;
        std::string entry;
    } cases[] = {
        {"not an object", R"("1.5.0")"},
        {"version of spaces", R"({"version": "   ", "build": 58, "url": "https://maker.example/a"})"},
        {"version missing", R"({"build": 58, "url": "https://maker.example/a"})"},
        {"version a number", R"({"version": 15, "build": 58, "url": "https://maker.example/a"})"},
        {"build with a fraction", R"({"version": "1.5", "build": 58.0, "url": "https://maker.example/a"})"},
        {"build as text", R"({"version": "1.5", "build": "58", "url": "https://maker.example/a"})"},
        {"build zero", R"({"version": "1.5", "build": 0, "url": "https://maker.example/a"})"},
        {"build negative", R"({"version": "1.5", "build": -3, "url": "https://maker.example/a"})"},
        {"build past 64 bits", R"({"version": "1.5", "build": 18446744073709551615, "url": "https://maker.example/a"})"},
        {"url over http", R"({"version": "1.5", "build": 58, "url": "http://dl.maker.example/a"})"},
        {"look-alike host", R"({"version": "1.5", "build": 58, "url": "https://evil-maker.example/a"})"},
        {"domain as a prefix", R"({"version": "1.5", "build": 58, "url": "https://maker.example.evil.net/a"})"},
        {"user part names the domain", R"({"version": "1.5", "build": 58, "url": "https://maker.example@evil.net/a"})"},
        {"url not an address", R"({"version": "1.5", "build": 58, "url": "https://exa mple/"})"},
        {"url missing", R"({"version": "1.5", "build": 58})"},
    };
    for (const auto& c : cases) {
        auto manifest = DesktopUpdateManifest::parse(manifestWith(c.entry), kDomain);
        EXPECT_EQ(manifest.entryFor(DesktopDistribution::linuxAppImage), nullptr) << c.name;
        // The Windows entry must still be there, or a parser that dropped everything would pass
        // too.
        EXPECT_NE(manifest.entryFor(DesktopDistribution::windowsSetup), nullptr) << c.name;
    }
}

// The host must be the domain itself or end in a dot followed by the domain. That dot is what
// tells dl.maker.example from evilmaker.example. Capital letters and a port make no difference,
// but the scheme must be https.
TEST(DesktopUpdateManifestTest, TheDownloadAddressMustBeHttpsOnTheMakersDomain) {
    struct Case {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://maker.example/a", true},
        {"https://dl.maker.example/a", true},
        {"https://DL.Maker.Example/a", true},
        {"https://a.b.maker.example:8443/a", true},
        {"http://maker.example/a", false},
        {"https://evil-maker.example/a", false},
        {"https://evilmaker.example/a", false},
        {"https://maker.example.com/a", false},
        {"ftp://maker.example/a", false},
    };
    for (const auto& c : cases) {
        // These addresses are all well formed, so a refusal comes from the rule and not from the
        // parser.
        auto uri = Uri::parse(c.url);
        ASSERT_TRUE(uri) << c.url;
        EXPECT_EQ(isAllowedDownloadAddress(*uri, kDomain), c.allowed) << c.url;
    }
    // An empty domain must allow nothing, since every host name ends with an empty string.
    EXPECT_FALSE(isAllowedDownloadAddress(*Uri::parse("https://maker.example/a"), "")) << "no domain set";
}

// Valid JSON of another kind fails just like text that is cut short or empty. An empty object is
// accepted and simply has no entries.
TEST(DesktopUpdateManifestTest, TextThatIsNoObjectFails) {
    for (const char* text : {"[1, 2]", "\"linuxAppImage\"", "{\"linuxAppImage\": ", "", "null"}) {
        EXPECT_THROW(DesktopUpdateManifest::parse(text, kDomain), DesktopUpdateFormatError) << text;
    }
    try {
        DesktopUpdateManifest::parse("[]", kDomain);
    } catch (const DesktopUpdateFormatError& e) {
        EXPECT_STREQ(e.what(), "version.json non è un oggetto");
    }
    auto empty = DesktopUpdateManifest::parse("{}", kDomain);
    EXPECT_EQ(empty.entryFor(DesktopDistribution::linuxAppImage), nullptr);
}

TEST(DesktopUpdateManifestTest, AWindowsOnlyManifestHasNothingForAnAppImage) {
    auto manifest = DesktopUpdateManifest::parse(
        R"({"windowsSetup": {"version": "2.0.0", "build": 80, "url": "https://maker.example/s.exe"}})", kDomain);
    EXPECT_EQ(manifest.entryFor(DesktopDistribution::linuxAppImage), nullptr);
}

// The fallback ends with Italian: a note in another language, such as German for an English user,
// is not shown at all.
TEST(DesktopUpdateManifestTest, NotesFollowTheLanguageThenEnglishThenItalian) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> notes;
        const char* language;
        std::optional<std::string> shown;
    } cases[] = {
        {"own language", {{"es", "Hola"}, {"en", "Hi"}}, "es", "Hola"},
        {"English when missing", {{"en", "Hi"}, {"it", "Ciao"}}, "es", "Hi"},
        {"only Italian, English UI", {{"it", "Ciao"}}, "en", "Ciao"},
        {"none", {}, "en", std::nullopt},
        {"only German", {{"de", "Hallo"}}, "en", std::nullopt},
    };
    for (const auto& c : cases) {
        // The entry is built directly, so these cases test the choice of language without the
        // cleaning done by the parser.
        DesktopUpdateEntry entry{.version = "1", .build = 1, .url = *Uri::parse("https://maker.example/"), .notes = c.notes};
        EXPECT_EQ(entry.notesFor(c.language), c.shown) << c.name;
    }
    // An empty English text is dropped while parsing, so the Italian one shows.
    auto manifest = DesktopUpdateManifest::parse(
        manifestWith(R"({"version": "1.5", "build": 58, "url": "https://maker.example/a", "notes": {"en": "", "it": "Nuovo"}})"),
        kDomain);
    // If the empty English note were kept, it would be chosen before the Italian one and the user
    // would see a blank text.
    EXPECT_EQ(manifest.entryFor(DesktopDistribution::linuxAppImage)->notesFor("en"), "Nuovo");
}

}  // namespace
}  // namespace bramet
