/*
 * Turns the manifest text into a map of validated entries for later lookup. Parsing goes from the
 * whole JSON document, through the known distribution names, to one entry at a time: an unusable
 * document throws, while a bad entry is dropped and its neighbours stay. The same name function
 * gives the key for storing and for looking up, so both sides agree. An address must pass the
 * domain rule before its entry is stored.
 */
#include "features/app_updates/domain/desktop_update_manifest.hpp"

#include <limits>

#include <nlohmann/json.hpp>

#include "core/text/text.hpp"

namespace bramet {

namespace {

// Parsing walks this list, so an enum member missing here would not be read from the manifest.
constexpr DesktopDistribution kDistributions[] = {DesktopDistribution::windowsSetup,
                                                  DesktopDistribution::linuxAppImage};

// Changes only A to Z, whatever the locale; the bytes of other characters stay as they are.
std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::optional<DesktopUpdateEntry> readEntry(const nlohmann::json& value, std::string_view makerDomain) {
    if (!value.is_object()) return std::nullopt;
    auto version = value.find("version");
    if (version == value.end() || !version->is_string()) return std::nullopt;
    std::string trimmedVersion = text::trim(version->get_ref<const std::string&>());
    if (trimmedVersion.empty()) return std::nullopt;
    // 58.0 and "58" are not builds: only a JSON integer is.
    auto build = value.find("build");
    if (build == value.end() || !build->is_number_integer()) return std::nullopt;
    std::int64_t buildNumber = 0;
    // The JSON library keeps parsed non-negative integers as unsigned 64-bit values. One above the
    // signed maximum, such as 9223372036854775808, is refused here instead of wrapping to a
    // negative number.
    if (build->is_number_unsigned()) {
        const auto unsignedBuild = build->get<std::uint64_t>();
        if (unsignedBuild > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        buildNumber = static_cast<std::int64_t>(unsignedBuild);
    } else {
        buildNumber = build->get<std::int64_t>();
    }
    if (buildNumber < 1) return std::nullopt;
    auto url = value.find("url");
    if (url == value.end() || !url->is_string()) return std::nullopt;
    auto address = Uri::parse(url->get_ref<const std::string&>());
    if (!address || !isAllowedDownloadAddress(*address, makerDomain)) return std::nullopt;

    DesktopUpdateEntry entry{.version = std::move(trimmedVersion), .build = buildNumber, .url = std::move(*address)};
    // Notes are optional: a missing or wrongly typed `notes`, or a blank text in one language,
    // does not cost the entry itself.
    if (auto notes = value.find("notes"); notes != value.end() && notes->is_object()) {
        for (const auto& [language, note] : notes->items()) {
            if (!note.is_string()) continue;
            std::string trimmed = text::trim(note.get_ref<const std::string&>());
            if (!trimmed.empty()) entry.notes[language] = std::move(trimmed);
        }
    }
    return entry;
}

}  // namespace

std::string_view desktopDistributionName(DesktopDistribution distribution) {
    switch (distribution) {
        case DesktopDistribution::windowsSetup: return "windowsSetup";
        case DesktopDistribution::linuxAppImage: return "linuxAppImage";
    }
    return "";
}

std::optional<std::string> DesktopUpdateEntry::notesFor(std::string_view languageCode) const {
    for (std::string_view code : {languageCode, std::string_view("en"), std::string_view("it")}) {
        if (auto it = notes.find(std::string(code)); it != notes.end()) return it->second;
    }
    return std::nullopt;
}

bool isAllowedDownloadAddress(const Uri& address, std::string_view makerDomain) {
    const std::string domain = lowerAscii(makerDomain);
    // An empty domain allows no address, so parsing with one drops every entry.
    if (domain.empty() || address.scheme() != "https") return false;
    const std::string host = lowerAscii(address.host());
    // The size test comes first so that the index below cannot wrap. For `maker.example` (13
    // characters), `dl.maker.example` has a dot at index 2 and passes; `evil-maker.example` has a
    // hyphen at index 4 and fails.
    return host == domain || (host.size() > domain.size() && host.ends_with(domain) &&
                              host[host.size() - domain.size() - 1] == '.');
}

DesktopUpdateManifest DesktopUpdateManifest::parse(std::string_view text, std::string_view makerDomain) {
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        throw DesktopUpdateFormatError(std::string("version.json non leggibile: ") + e.what());
    }
    if (!document.is_object()) throw DesktopUpdateFormatError("version.json non è un oggetto");
    DesktopUpdateManifest manifest;
    for (auto distribution : kDistributions) {
        const std::string name(desktopDistributionName(distribution));
        auto value = document.find(name);
        if (value == document.end()) continue;
        if (auto entry = readEntry(*value, makerDomain)) manifest._entries.emplace(name, std::move(*entry));
    }
    return manifest;
}

// The pointer leads into this manifest's map, so it must not outlive the manifest; null when the
// entry was absent or dropped.
const DesktopUpdateEntry* DesktopUpdateManifest::entryFor(DesktopDistribution distribution) const {
    auto it = _entries.find(desktopDistributionName(distribution));
    return it == _entries.end() ? nullptr : &it->second;
}

}  // namespace bramet
