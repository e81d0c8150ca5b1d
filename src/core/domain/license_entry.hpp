#pragma once

// One licence text of the app's registry and the package names it covers.

#include <string>
#include <vector>

namespace bramet {

struct LicenseEntry {
    std::vector<std::string> packages;  // the names shown for it
    std::string text;                   // paragraphs between blank lines

    bool operator==(const LicenseEntry&) const = default;
};

}  // namespace bramet
