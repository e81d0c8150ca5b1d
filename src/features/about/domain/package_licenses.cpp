/*
 * Splits raw licence texts into paragraphs with an indent level and sorts licence entries by
 * package. Grouping files every entry under each package it names; flattening then runs one
 * package's texts through the paragraph splitter and joins them into a single list with
 * separators. The functions keep no state between calls.
 */
#include "features/about/domain/package_licenses.hpp"

#include <algorithm>
#include <cctype>
#include <map>

namespace bramet {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool blankLine(std::string_view line) { return line.find_first_not_of(" \t\r\f\v") == std::string_view::npos; }

// Blanks and tabs add up: two blanks and a tab make 6 columns, which licenseParagraphs turns into
// level 6 / 4 = 1.
int leadingColumns(std::string_view line) {
    int columns = 0;
    for (char c : line) {
        if (c == ' ') columns += 1;
        else if (c == '\t') columns += 4;
        else break;
    }
    return columns;
}

// Keeps the line breaks of a block but drops the blanks around each line, since the indent is
// carried by the level instead.
std::string joinTrimmed(const std::vector<std::string_view>& lines) {
    std::string out;
    for (std::string_view line : lines) {
        const auto first = line.find_first_not_of(" \t");
        const auto last = line.find_last_not_of(" \t\r");
        if (first == std::string_view::npos) continue;
        if (!out.empty()) out.push_back('\n');
        out.append(line.substr(first, last - first + 1));
    }
    return out;
}

// One lower-case letter rules a heading out, and at least one capital is needed, so a line of
// dashes or digits is none. A block of two lines fails too.
bool looksLikeHeading(const std::string& text) {
    if (text.size() > 80 || text.find('\n') != std::string::npos) return false;
    bool letter = false;
    for (unsigned char c : text) {
        if (std::islower(c)) return false;
        if (std::isupper(c)) letter = true;
    }
    return letter;
}

}  // namespace

std::vector<LicenseParagraph> licenseParagraphs(std::string_view text) {
    std::vector<LicenseParagraph> out;
    std::vector<std::string_view> block;
    auto flush = [&] {
        if (block.empty()) return;
        // Starts above any likely indent, so the least indented line decides: lines at 8 and 4
        // columns give level 1. Levels stop at 4, and a heading gets -1 whatever its indent.
        int indent = 1000;
        for (std::string_view line : block) indent = std::min(indent, leadingColumns(line));
        std::string joined = joinTrimmed(block);
        const int level = looksLikeHeading(joined) ? -1 : std::min(indent / 4, 4);
        out.push_back({std::move(joined), level});
        block.clear();
    };
    std::size_t start = 0;
    // `<=` lets the last line through when no newline ends it; `end + 1` then passes the size and
    // stops the loop. An empty text is one blank line and gives no paragraph.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (blankLine(line)) flush();
        else block.push_back(line);
        start = end + 1;
    }
    // The last block has no blank line after it to close it.
    flush();
    return out;
}

bool isAppFontName(std::string_view name) {
    return name == "Atkinson Hyperlegible Next" || name == "JetBrains Mono" || name == "OpenDyslexic";
}

std::vector<PackageLicenses> groupPackageLicenses(const std::vector<LicenseEntry>& entries) {
    std::vector<std::string> order;
    std::map<std::string, std::vector<LicenseEntry>> byName;
    for (const auto& entry : entries) {
        for (const auto& name : entry.packages) {
            // The map sorts by exact name, so `order` remembers when each name was first seen,
            // which the stable sort needs for names that differ only in case.
            auto [it, inserted] = byName.try_emplace(name);
            if (inserted) order.push_back(name);
            it->second.push_back(entry);
        }
    }
    // Code-unit order of the lower-case names; equal ones keep registry order.
    std::stable_sort(order.begin(), order.end(),
                     [](const std::string& a, const std::string& b) { return lower(a) < lower(b); });
    std::vector<PackageLicenses> out;
    out.reserve(order.size());
    for (auto& name : order) out.push_back({name, std::move(byName[name]), isAppFontName(name)});
    return out;
}

std::vector<LicenseBlock> flattenLicenses(const PackageLicenses& package) {
    std::vector<LicenseBlock> blocks;
    for (std::size_t i = 0; i < package.licenses.size(); ++i) {
        // Only between licences: three licences give two separators, one gives none.
        if (i > 0) blocks.push_back({"", 0, true});
        for (auto& paragraph : licenseParagraphs(package.licenses[i].text)) {
            blocks.push_back({std::move(paragraph.text), paragraph.indent, false});
        }
    }
    return blocks;
}

}  // namespace bramet
