/*
 * Checks the path from a flat list of licence entries to what the pages show. Entries are grouped
 * by package name, a package's licences are flattened into text blocks with separators, and raw
 * licence text is cut into paragraphs with indents.
 */
#include "features/about/domain/package_licenses.hpp"

#include <gtest/gtest.h>

using namespace bramet;

namespace {

std::vector<std::string> names(const std::vector<PackageLicenses>& packages) {
    std::vector<std::string> out;
    for (const auto& p : packages) out.push_back(p.packageName);
    return out;
}

}  // namespace

TEST(PackageLicenses, GroupsByNameInLowerCaseOrderWithSharedEntriesUnderEach) {
    const LicenseEntry lgpl{{"GTK", "cairo"}, "LGPL"};
    const LicenseEntry gtk{{"GTK"}, "GTK notice"};
    const std::vector<LicenseEntry> entries{
        gtk, lgpl, {{"Abd"}, "x"}, {{"abc"}, "y"}, {{"openDyslexic"}, "OFL"}, {{"OpenDyslexic"}, "OFL"},
    };
    const auto packages = groupPackageLicenses(entries);
    // Compared in lower case, "abc" comes before "abd"; plain byte order would put "Abd" and "GTK"
    // ahead of "abc".
    EXPECT_EQ(names(packages), (std::vector<std::string>{"abc", "Abd", "cairo", "GTK", "openDyslexic", "OpenDyslexic"}));
    const auto& gtkPackage = packages[3];
    ASSERT_EQ(gtkPackage.licenses.size(), 2u);
    EXPECT_EQ(gtkPackage.licenses[0], gtk);  // registry order within a package
    EXPECT_EQ(gtkPackage.licenses[1], lgpl);
    // The LGPL entry names both GTK and cairo, so it is listed under each of them.
    ASSERT_EQ(packages[2].licenses.size(), 1u);
    EXPECT_EQ(packages[2].licenses[0], lgpl);
    // Only the exact font name is a font; names equal but for case keep registry order.
    EXPECT_FALSE(packages[4].isAppFont);
    EXPECT_TRUE(packages[5].isAppFont);
    EXPECT_TRUE(groupPackageLicenses({}).empty());
}

TEST(PackageLicenses, FlatteningPutsOneSeparatorBetweenTwoLicences) {
    PackageLicenses package{"GTK", {{{"GTK"}, "First.\n\nSecond\nline."}, {{"GTK"}, "Third."}}, false};
    const auto blocks = flattenLicenses(package);
    // Two paragraphs of the first licence, one separator and one paragraph of the second make
    // four. A single newline, as in "Second\nline.", does not split a paragraph.
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(blocks[0], (LicenseBlock{"First.", 0, false}));
    EXPECT_EQ(blocks[1], (LicenseBlock{"Second\nline.", 0, false}));
    EXPECT_TRUE(blocks[2].isSeparator);
    EXPECT_EQ(blocks[3].text, "Third.");
    PackageLicenses single{"zlib", {{{"zlib"}, "Only."}}, false};
    for (const auto& block : flattenLicenses(single)) EXPECT_FALSE(block.isSeparator);
}

TEST(PackageLicenses, ParagraphIndentsAndCentredHeadings) {
    const auto paragraphs = licenseParagraphs(
        "GNU LESSER GENERAL PUBLIC LICENSE\n\nPlain text here.\n\n    Indented once\n    and kept.\n\n\t\tTwice.\n");
    // Blank lines separate the paragraphs. An indent of -1 marks a centred heading, four leading
    // spaces give 1 and two tabs give 2, and the leading space is stripped from every line of the
    // paragraph.
    ASSERT_EQ(paragraphs.size(), 4u);
    EXPECT_EQ(paragraphs[0].indent, -1);
    EXPECT_EQ(paragraphs[1].indent, 0);
    EXPECT_EQ(paragraphs[2], (LicenseParagraph{"Indented once\nand kept.", 1}));
    EXPECT_EQ(paragraphs[3].indent, 2);
}
