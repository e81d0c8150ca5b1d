#pragma once

// The licence texts of what the app is made of, grouped by package for the
// licences page: one row per package name, an entry naming two packages
// under both, names in lower-case order, the app's fonts apart.

#include <string>
#include <string_view>
#include <vector>

#include "core/domain/license_entry.hpp"

namespace bramet {

struct LicenseParagraph {
    std::string text;
    int indent = 0;  // 0 plain, 1, 2 … indented, -1 centred

    bool operator==(const LicenseParagraph&) const = default;
};

// A licence text as paragraphs: blocks between blank lines; a block whose
// lines all start with white space is indented by one level per four spaces
// (a tab counts four); a short block wholly in capitals alone is centred.
std::vector<LicenseParagraph> licenseParagraphs(std::string_view text);

struct PackageLicenses {
    std::string packageName;
    std::vector<LicenseEntry> licenses;  // in registry order
    bool isAppFont = false;

    bool operator==(const PackageLicenses&) const = default;
};

// Exact names: a font written in another case is a package like any other.
bool isAppFontName(std::string_view name);

std::vector<PackageLicenses> groupPackageLicenses(const std::vector<LicenseEntry>& entries);

struct LicenseBlock {
    std::string text;
    int indent = 0;
    bool isSeparator = false;

    bool operator==(const LicenseBlock&) const = default;
};

// The paragraphs of every licence of a package, a separator between two licences.
std::vector<LicenseBlock> flattenLicenses(const PackageLicenses& package);

}  // namespace bramet
