#pragma once

// The version manifest that the maker's download server publishes for
// installations outside a store ("version.json"): one entry per kind of
// installation, each with the version, its build number, the download
// address and release notes per language. Plain values; any thread.

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/utils/uri.hpp"

namespace bramet {

// In this order; a member's name is its key in the manifest.
enum class DesktopDistribution { windowsSetup, linuxAppImage };

std::string_view desktopDistributionName(DesktopDistribution distribution);

// A manifest that is no JSON object.
class DesktopUpdateFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct DesktopUpdateEntry {
    std::string version;  // trimmed, never empty
    std::int64_t build = 0;  // at least 1
    Uri url;  // passed the download-address rule
    std::map<std::string, std::string> notes;  // language code to trimmed, non-empty text

    // The notes in `languageCode`, else in English, else in Italian.
    std::optional<std::string> notesFor(std::string_view languageCode) const;
};

// An address the offer may open: https on the maker's web domain or one of
// its sub-domains ("evil-maker.example" is not "maker.example").
bool isAllowedDownloadAddress(const Uri& address, std::string_view makerDomain);

class DesktopUpdateManifest {
public:
    // Invalid entries are left out without error; a text that is no JSON
    // object fails with DesktopUpdateFormatError.
    static DesktopUpdateManifest parse(std::string_view text, std::string_view makerDomain);

    const DesktopUpdateEntry* entryFor(DesktopDistribution distribution) const;

private:
    std::map<std::string, DesktopUpdateEntry, std::less<>> _entries;
};

}  // namespace bramet
