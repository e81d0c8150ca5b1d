#pragma once

// The include order of the source tree: core/ at the bottom, the features in
// the order of one file above it, app/ on top. Reads every `#include "…"`
// under src/ and tests/ and names each one that points up. Plain C++ (the
// check runs on a fresh machine with nothing but the compiler); any thread.

#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace bramet::include_order {

// A line of the order file that cannot be read.
class OrderFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One include the order accepts although it points up, with its reason.
struct Exception {
    std::string file;     // the including file, from the tree's root
    std::string include;  // the include as written
    std::string reason;
    int line = 0;         // of the order file
};

struct FeatureOrder {
    std::vector<std::string> features;  // lowest first
    // Per feature: its public presentation headers, as patterns from the
    // feature's folder (`*` within a folder name, `**` across folders).
    std::map<std::string, std::vector<std::string>> publicHeaders;
    std::vector<Exception> exceptions;

    std::optional<int> rank(const std::string& feature) const;
    bool isPublic(const std::string& feature, const std::string& pathInFeature) const;
};

// Reads the order file's text (see cmake/feature_order.txt for the form).
FeatureOrder parseFeatureOrder(const std::string& text);

struct Violation {
    std::string file;     // from the tree's root, e.g. src/core/x.cpp
    int line = 0;         // 1-based; for a stale exception, its order-file line
    std::string include;  // as written
    std::string message;
    bool operator==(const Violation&) const = default;
};

// Every include under root/src and root/tests that runs against the order,
// and every exception that no longer matches an include (so the list of
// debts only shrinks). Sorted by file and line.
std::vector<Violation> checkTree(const std::filesystem::path& root, const FeatureOrder& order);

}  // namespace bramet::include_order
