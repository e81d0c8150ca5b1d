/*
 * Supplies the values behind the print options: paper sizes, page limits, names, and the copy,
 * hash and text form of a set of options. It also finds a default paper in steps: an environment
 * variable gives a locale name, the name gives a region, and the region gives a paper. A step that
 * finds nothing passes on an empty optional, which ends as A4.
 */
#include "features/print/domain/models/print_options.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>

#include <fmt/format.h>

namespace bramet {

// Sizes are in points, 72 to the inch: 612 by 792 is 8.5 by 11 inches, and 595.28 by 841.89 is 210
// by 297 mm.
double paperWidth(PaperSize paper) { return paper == PaperSize::a4 ? 595.28 : 612.0; }
double paperHeight(PaperSize paper) { return paper == PaperSize::a4 ? 841.89 : 792.0; }

PaperSize paperForRegion(std::optional<std::string_view> region) {
    if (!region) return PaperSize::a4;
    std::string code(*region);
    // The cast matters: toupper is undefined for negative char values. Upper case lets "us" match
    // the table.
    for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    static constexpr std::array<std::string_view, 16> kLetter{"US", "CA", "MX", "PH", "CL", "CO", "VE", "PR",
                                                              "GT", "CR", "DO", "PA", "SV", "NI", "HN", "BZ"};
    return std::find(kLetter.begin(), kLetter.end(), code) != kLetter.end() ? PaperSize::letter : PaperSize::a4;
}

std::optional<std::string> regionOfLocaleName(std::string_view name) {
    // The encoding goes first, since it may contain a hyphen: "C.UTF-8" must end as "C", without a
    // region, while "en_US.UTF-8" goes on as "en_US".
    const auto cut = name.find_first_of(".@");
    if (cut != std::string_view::npos) name = name.substr(0, cut);
    const auto sep = name.find_first_of("_-");
    if (sep == std::string_view::npos) return std::nullopt;
    std::string code(name.substr(sep + 1));
    // Only a two-letter rest right after the first separator counts. "zh_Hant_TW" leaves "Hant_TW"
    // and gives no region.
    if (code.size() != 2) return std::nullopt;
    for (char& c : code) {
        if (!std::isalpha(static_cast<unsigned char>(c))) return std::nullopt;
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // Withdrawn country codes are replaced by their successors, so "ZR" comes back as "CD".
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kWithdrawn{
        {{"BU", "MM"}, {"DD", "DE"}, {"FX", "FR"}, {"TP", "TL"}, {"YD", "YE"}, {"ZR", "CD"}}};
    for (auto [old, now] : kWithdrawn)
        if (code == old) return std::string(now);
    return code;
}

std::optional<std::string> paperRegionOfEnvironment(
    const std::function<std::optional<std::string>(std::string_view name)>& variable) {
    for (std::string_view name : {"LC_ALL", "LC_PAPER", "LANG"}) {
        const auto value = variable(name);
        // The first variable that is set and not empty decides, even if it names no region: with
        // LC_ALL as "C", a LANG of "en_US" is not looked at.
        if (value && !value->empty()) return regionOfLocaleName(*value);
    }
    return std::nullopt;
}

std::optional<int> fitPages(PrintFit fit) {
    switch (fit) {
        case PrintFit::onePage: return 1;
        case PrintFit::twoPages: return 2;
        // No value means no page limit.
        case PrintFit::free: return std::nullopt;
    }
    return std::nullopt;
}

std::string_view memberName(PaperSize value) { return value == PaperSize::a4 ? "a4" : "letter"; }
std::string_view memberName(PrintColumns value) {
    switch (value) {
        // The printed name differs from the enumerator because auto is a C++ keyword.
        case PrintColumns::automatic: return "auto";
        case PrintColumns::one: return "one";
        case PrintColumns::two: return "two";
        case PrintColumns::three: return "three";
    }
    return "auto";
}
std::string_view memberName(PrintFit value) {
    switch (value) {
        case PrintFit::onePage: return "onePage";
        case PrintFit::twoPages: return "twoPages";
        case PrintFit::free: return "free";
    }
    return "onePage";
}

std::string toString(PaperSize value) { return "PaperSize." + std::string(memberName(value)); }
std::string toString(PrintColumns value) { return "PrintColumns." + std::string(memberName(value)); }
std::string toString(PrintFit value) { return "PrintFit." + std::string(memberName(value)); }

// Each field's change gets the current value and returns the next one. An option added without a
// line here would keep its old value, whatever change was asked for.
PrintOptions PrintOptions::copyWith(const Changes& c) const {
    PrintOptions next = *this;
    next.paper = c.paper.apply(paper);
    next.columns = c.columns.apply(columns);
    next.fontSize = c.fontSize.apply(fontSize);
    next.fit = c.fit.apply(fit);
    next.showSectionHeaders = c.showSectionHeaders.apply(showSectionHeaders);
    next.showChords = c.showChords.apply(showChords);
    next.showDiagrams = c.showDiagrams.apply(showDiagrams);
    next.pageNumbers = c.pageNumbers.apply(pageNumbers);
    return next;
}

std::size_t PrintOptions::hash() const {
    std::size_t h = std::hash<int>()(static_cast<int>(paper));
    // Every step stirs the running hash into itself, so the order counts: two options with swapped
    // flags normally hash differently. Equal options must hash alike, so a field left out of the
    // comparison must not be mixed in.
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(std::hash<int>()(static_cast<int>(columns)));
    mix(std::hash<double>()(fontSize));
    mix(std::hash<int>()(static_cast<int>(fit)));
    mix(std::hash<bool>()(showSectionHeaders));
    mix(std::hash<bool>()(showChords));
    mix(std::hash<bool>()(showDiagrams));
    mix(std::hash<bool>()(pageNumbers));
    return h;
}

std::string PrintOptions::toString() const {
    // The qualified calls are needed because, inside the class, the member toString hides the free
    // functions of that name.
    return fmt::format(
        "PrintOptions(paper: {}, columns: {}, fontSize: {}, fit: {}, showSectionHeaders: {}, showChords: {}, "
        "showDiagrams: {}, pageNumbers: {})",
        bramet::toString(paper), bramet::toString(columns), fontSize, bramet::toString(fit), showSectionHeaders,
        showChords, showDiagrams, pageNumbers);
}

}  // namespace bramet
