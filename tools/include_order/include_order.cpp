/*
 * Walks src/ and tests/ of a source tree and reports quoted includes that run against a fixed
 * order of folders. parseFeatureOrder turns the order file's text into a FeatureOrder; checkTree
 * then reads the source files, resolves their includes to paths from the root, and compares the
 * places placeOf gives for both ends. Between files and rules everything travels as plain path
 * strings with forward slashes, and an include counts only when the file it names is found on
 * disk. Nothing is kept between calls.
 */
#include "include_order.hpp"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <tuple>

namespace fs = std::filesystem;

namespace bramet::include_order {
namespace {

// Carriage returns go too, so a reason read from a CRLF line ends cleanly. Blank input gives an
// empty string.
std::string trim(std::string_view s) {
    auto begin = s.find_first_not_of(" \t\r");
    if (begin == std::string_view::npos) return {};
    auto end = s.find_last_not_of(" \t\r");
    return std::string(s.substr(begin, end - begin + 1));
}

std::vector<std::string> words(std::string_view s) {
    std::vector<std::string> out;
    std::istringstream in{std::string(s)};
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// `*` matches within one folder name, `**` across folders.
bool globMatch(std::string_view pattern, std::string_view path) {
    // The recursion ends here: a used-up pattern fits only a used-up path, so the whole path must
    // match and not just its start.
    if (pattern.empty()) return path.empty();
    if (pattern.starts_with("**")) {
        auto rest = pattern.substr(2);
        for (std::size_t i = 0; i <= path.size(); ++i) {
            if (globMatch(rest, path.substr(i))) return true;
        }
        return false;
    }
    if (pattern.front() == '*') {
        auto rest = pattern.substr(1);
        for (std::size_t i = 0; i <= path.size(); ++i) {
            if (globMatch(rest, path.substr(i))) return true;
            if (i < path.size() && path[i] == '/') break;
        }
        return false;
    }
    return !path.empty() && pattern.front() == path.front() && globMatch(pattern.substr(1), path.substr(1));
}

// core may include neither a feature nor app, and a feature may not include app; files on app and
// top are not checked. top also takes each path placeOf does not recognise.
enum class Floor { core, feature, app, top };

struct Place {
    Floor floor = Floor::top;
    std::string feature;        // for Floor::feature
    std::string pathInFeature;  // e.g. presentation/widgets/x.hpp
};

// Where a file (path from the tree's root) stands.
Place placeOf(const std::string& path) {
    std::vector<std::string> parts;
    std::stringstream in(path);
    for (std::string part; std::getline(in, part, '/');) parts.push_back(part);
    if (parts.size() < 2 || (parts[0] != "src" && parts[0] != "tests")) return {};
    if (parts[1] == "core" || parts[1] == "l10n") return {Floor::core, {}, {}};
    if (parts[1] == "app") return {Floor::app, {}, {}};
    // Four parts mean the file lies inside a feature's folder: src/features/songs/data/x.hpp gives
    // feature songs and data/x.hpp, while src/features/x.hpp falls through to top. Tests are
    // placed by the same rule as sources.
    if (parts[1] == "features" && parts.size() >= 4) {
        std::string rest;
        for (std::size_t i = 3; i < parts.size(); ++i) rest += (i > 3 ? "/" : "") + parts[i];
        return {Floor::feature, parts[2], rest};
    }
    return {};
}

struct Include {
    int line = 0;
    std::string written;
};

// The quoted includes of a file; an include inside a // comment is none.
std::vector<Include> readIncludes(const fs::path& file) {
    std::vector<Include> out;
    std::ifstream in(file);
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        std::string_view s = text;
        auto hash = s.find_first_not_of(" \t");
        if (hash == std::string_view::npos || s[hash] != '#') continue;
        s.remove_prefix(hash + 1);
        // With nothing left, find_first_not_of returns npos; min turns that into removing what
        // remains, since remove_prefix past the end is undefined.
        s.remove_prefix(std::min(s.size(), s.find_first_not_of(" \t")));
        if (!s.starts_with("include")) continue;
        s.remove_prefix(7);
        s.remove_prefix(std::min(s.size(), s.find_first_not_of(" \t")));
        // Angle-bracket includes stop here, and so does #include_next, whose remainder starts with
        // an underscore.
        if (s.empty() || s.front() != '"') continue;
        auto close = s.find('"', 1);
        if (close == std::string_view::npos) continue;
        out.push_back({line, std::string(s.substr(1, close - 1))});
    }
    return out;
}

bool isSource(const fs::path& p) {
    static const std::set<std::string> kinds{".cpp", ".hpp", ".h", ".c", ".cc", ".hh", ".ipp", ".inl"};
    return kinds.contains(p.extension().string());
}

std::string fromRoot(const fs::path& root, const fs::path& p) { return p.lexically_relative(root).generic_string(); }

// The file an include names, as the compiler finds it: beside the including
// file first, then in src/ and tests/ (the include folders). None for a
// header from elsewhere.
std::optional<std::string> resolve(const fs::path& root, const std::string& file, const std::string& written) {
    auto beside = (root / file).parent_path() / written;
    // Normalising folds `..` away, so src/features/a/../b/x.hpp becomes src/features/b/x.hpp and
    // placeOf sees the feature the include really lands in.
    if (fs::is_regular_file(beside)) return fromRoot(root, beside.lexically_normal());
    for (const char* folder : {"src", "tests"}) {
        auto p = root / folder / written;
        if (fs::is_regular_file(p)) return fromRoot(root, p.lexically_normal());
    }
    return std::nullopt;
}

}  // namespace

// The rank is the position in the list, 0 for the lowest feature. An unlisted feature has none,
// which callers must tell apart from rank 0.
std::optional<int> FeatureOrder::rank(const std::string& feature) const {
    auto it = std::find(features.begin(), features.end(), feature);
    if (it == features.end()) return std::nullopt;
    return static_cast<int>(it - features.begin());
}

bool FeatureOrder::isPublic(const std::string& feature, const std::string& pathInFeature) const {
    // This folder is public in every feature without a line in the order file; other headers need
    // a pattern listed for their own feature.
    if (globMatch("presentation/api/**", pathInFeature)) return true;
    auto it = publicHeaders.find(feature);
    if (it == publicHeaders.end()) return false;
    return std::any_of(it->second.begin(), it->second.end(),
                       [&](const std::string& pattern) { return globMatch(pattern, pathInFeature); });
}

FeatureOrder parseFeatureOrder(const std::string& text) {
    FeatureOrder order;
    std::istringstream in(text);
    std::string raw;
    for (int line = 1; std::getline(in, raw); ++line) {
        std::string comment;
        std::string body = raw;
        // The text after the first # is kept, not just dropped, because an allow line needs it as
        // its reason. On other lines it is ignored.
        if (auto hash = raw.find('#'); hash != std::string::npos) {
            comment = trim(std::string_view(raw).substr(hash + 1));
            body = raw.substr(0, hash);
        }
        auto w = words(body);
        if (w.empty()) continue;
        auto fail = [&](const std::string& why) {
            throw OrderFileError("line " + std::to_string(line) + ": " + why);
        };
        bool indented = !body.empty() && (body.front() == ' ' || body.front() == '\t');
        // Checked before the other forms, so allow may be indented and can never be a feature's
        // name. fail always throws, so the code after each check can rely on it.
        if (w[0] == "allow") {
            if (w.size() != 3) fail("an exception reads: allow <file> <include>  # reason");
            if (comment.empty()) fail("the exception of " + w[1] + " gives no reason");
            order.exceptions.push_back({w[1], w[2], comment, line});
        } else if (indented && w[0] == "public") {
            if (order.features.empty()) fail("public headers before any feature");
            if (w.size() < 2) fail("public names no header");
            // A public line belongs to the feature listed last before it. Several such lines under
            // one feature add to the same list.
            auto& list = order.publicHeaders[order.features.back()];
            list.insert(list.end(), w.begin() + 1, w.end());
        } else if (!indented && w.size() == 1) {
            // A second entry would be ignored by rank, which returns the first position found, so
            // a repeated name is refused.
            if (order.rank(w[0])) fail("feature " + w[0] + " listed twice");
            order.features.push_back(w[0]);
        } else {
            fail("cannot read \"" + trim(body) + "\"");
        }
    }
    return order;
}

std::vector<Violation> checkTree(const fs::path& root, const FeatureOrder& order) {
    // Every source file with its resolved includes.
    struct Source {
        std::vector<Include> includes;
        // Runs parallel to includes: targets[i] is the file includes[i] resolves to, or none for a
        // header from elsewhere. Both must keep the same length and order.
        std::vector<std::optional<std::string>> targets;
    };
    std::map<std::string, Source> sources;
    for (const char* folder : {"src", "tests"}) {
        if (!fs::is_directory(root / folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            if (!entry.is_regular_file() || !isSource(entry.path())) continue;
            auto file = fromRoot(root, entry.path());
            Source source{readIncludes(entry.path()), {}};
            for (const auto& inc : source.includes) source.targets.push_back(resolve(root, file, inc.written));
            sources.emplace(file, std::move(source));
        }
    }

    // A test that starts the app root (directly or through a helper of the
    // tests) stands on app/: it may look at any feature's screens.
    std::set<std::string> rootTests;
    // Repeats until a pass adds nothing, because a helper may be recognised after the test that
    // includes it. If tests/a.cpp includes tests/helper.hpp, which includes src/app/x.hpp, the
    // first pass adds the helper, the second a.cpp, and the third ends the loop.
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [file, source] : sources) {
            if (!file.starts_with("tests/") || rootTests.contains(file)) continue;
            bool startsRoot = std::any_of(source.targets.begin(), source.targets.end(), [&](const auto& t) {
                return t && (t->starts_with("src/app/") || rootTests.contains(*t));
            });
            if (startsRoot) {
                rootTests.insert(file);
                grew = true;
            }
        }
    }

    std::vector<Violation> out;
    // Holds addresses of entries in order.exceptions, which stay valid because the order is const
    // here and its vector does not change.
    std::set<const Exception*> used;
    // Compares the include as written, not its resolved path, and marks only the first match. A
    // duplicate exception therefore stays unused and is reported at the end.
    auto excepted = [&](const std::string& file, const std::string& written) {
        for (const auto& e : order.exceptions) {
            if (e.file == file && e.include == written) {
                used.insert(&e);
                return true;
            }
        }
        return false;
    };

    for (const auto& [file, source] : sources) {
        if (rootTests.contains(file)) continue;
        auto from = placeOf(file);
        if (from.floor == Floor::top || from.floor == Floor::app) continue;
        for (std::size_t i = 0; i < source.includes.size(); ++i) {
            if (!source.targets[i]) continue;
            const auto& inc = source.includes[i];
            auto to = placeOf(*source.targets[i]);
            std::string why;
            if (from.floor == Floor::core) {
                if (to.floor == Floor::feature) why = "core/ includes features/";
                if (to.floor == Floor::app) why = "core/ includes app/";
            } else if (to.floor == Floor::app) {
                why = "features/" + from.feature + " includes app/";
            } else if (to.floor == Floor::feature && to.feature != from.feature) {
                auto fromRank = order.rank(from.feature);
                auto toRank = order.rank(to.feature);
                // Missing ranks matter only between two different features, so an unlisted feature
                // can still include its own headers and core/.
                if (!fromRank) {
                    why = "feature " + from.feature + " is not in the order file";
                } else if (!toRank) {
                    why = "feature " + to.feature + " is not in the order file";
                } else if (*toRank > *fromRank) {
                    // With songs at 0 and setlists at 1, setlists may include songs, but songs
                    // including setlists lands here.
                    why = from.feature + " stands below " + to.feature + " in the order";
                } else if (to.pathInFeature.starts_with("presentation/") &&
                           !order.isPublic(to.feature, to.pathInFeature)) {
                    // Pointing down is not enough for presentation headers; a lower feature's
                    // other folders are open to the features above it.
                    why = "not a public header of " + to.feature + "'s presentation";
                }
            }
            // The order of the two tests matters: excepted also marks an exception as used, so it
            // may run only for an include that really breaks a rule. An exception for a harmless
            // include is thus reported as stale.
            if (why.empty() || excepted(file, inc.written)) continue;
            out.push_back({file, inc.line, inc.written, why});
        }
    }
    for (const auto& e : order.exceptions) {
        if (!used.contains(&e)) {
            out.push_back({"feature order", e.line, e.include,
                           "the exception for " + e.file + " matches no include: remove it"});
        }
    }
    std::sort(out.begin(), out.end(), [](const Violation& a, const Violation& b) {
        return std::tie(a.file, a.line, a.include) < std::tie(b.file, b.line, b.include);
    });
    return out;
}

}  // namespace bramet::include_order
