/*
 * Translates locations between the narrow and the wide form by swapping path prefixes, and steers
 * the router with the result. wideFormRedirect() rewrites a location on its way in,
 * replaceSongInPane() turns some navigations into others before that, and moveToForm() converts
 * what is already shown. The path tests expect a bare path, so full locations go through pathOf()
 * first.
 */
#include "core/router/wide_form.hpp"

#include <cmath>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"

namespace bramet {

namespace {

constexpr std::string_view kWideLibrary = "/wide/library";
constexpr std::string_view kWideSetlists = "/wide/setlists";

// For example, "/score/abc" becomes "/wide/library/score/abc" and "/setlists/7" becomes
// "/wide/setlists/7". The substr() offsets are the prefix lengths: 9 for "/setlists", 13 for
// "/wide/library", 14 for "/wide/setlists". A path already in the wanted form gives none, which
// ends the redirect loop in Router::resolve().
std::optional<std::string> mapPath(std::string_view path, bool wide) {
    if (wide) {
        if (path == "/") return std::string(kWideLibrary);
        if (path == "/stats" || path.starts_with("/score/")) return std::string(kWideLibrary) + std::string(path);
        if (path == "/setlists" || path.starts_with("/setlists/")) {
            return std::string(kWideSetlists) + std::string(path.substr(9));
        }
        return std::nullopt;
    }
    if (path == kWideLibrary) return std::string("/");
    if (path.starts_with("/wide/library/")) return std::string(path.substr(13));
    if (path == kWideSetlists || path.starts_with("/wide/setlists/")) {
        return "/setlists" + std::string(path.substr(14));
    }
    return std::nullopt;
}

std::string pathOf(std::string_view location) { return RouteLocation::parse(location).path; }

}  // namespace

bool isWideSize(double width, double height) {
    // A comparison with NaN fails, so a size that is not a number is narrow.
    return width >= 840 && height >= 600;
}

std::optional<std::string> wideLayoutRedirect(std::string_view location, bool wide) {
    // Only the path is looked at; the query and fragment stay as written.
    std::size_t cut = location.find_first_of("?#");
    std::string_view path = location.substr(0, cut);
    auto mapped = mapPath(path, wide);
    if (!mapped) return std::nullopt;
    // substr() throws when started at npos, so a location without query or fragment gets an empty
    // tail.
    return *mapped + std::string(cut == std::string_view::npos ? std::string_view() : location.substr(cut));
}

bool isPaneSong(std::string_view path) {
    return path.starts_with("/wide/library/score/") && !path.ends_with("/edit") && path != "/wide/library/score/new";
}

bool isSetlistsLocation(std::string_view path) {
    return path == "/setlists" || path == kWideSetlists || path.starts_with("/setlists/") ||
           path.starts_with("/wide/setlists/");
}

std::optional<std::string> wideLiveSetlistUuid(std::string_view path) {
    static const text::Regex kLive("^/wide/setlists/([^/]+)/live$");
    // The match points into the text searched: it must outlive the match.
    const std::u16string text = text::toUtf16(path);
    auto match = kLive.search(text);
    if (!match) return std::nullopt;
    return match->str(1);
}

bool isWideLibraryEmpty(std::string_view path) { return path == kWideLibrary; }
bool isWideSetlistsEmpty(std::string_view path) { return path == kWideSetlists; }

// Works by elimination: what is neither a pane's own content nor a narrow path with a wide
// counterpart is full-screen. "/wide/library/score/abc/edit" and "/wide/library/stats" therefore
// count, while "/score/abc" does not.
bool isFullScreenAbovePanes(std::string_view path) {
    if (isPaneSong(path)) return false;
    if (path == kWideLibrary) return false;
    if (isSetlistsLocation(path)) return false;
    return !wideLayoutRedirect(path, true).has_value();
}

std::optional<std::string> wideFormRedirect(Router& router, const RouteState& state, bool wide) {
    auto result = wideLayoutRedirect(state.location, wide);
    if (!result) return std::nullopt;
    // Filed under the mapped path, since that is where the page ends up. Without an extra the
    // pending one is cleared, so an earlier navigation's extra is not left for this one.
    if (state.extra.has_value()) {
        router.carriedExtra().setPending(pathOf(*result), state.extra);
    } else {
        router.carriedExtra().clearPending();
    }
    return result;
}

OnEnterResult replaceSongInPane(const RouteState& next, Router& router, bool wide) {
    // Lets the follow-up's own navigation through once; without it the same block would come
    // again.
    if (router.skipFlag) {
        router.skipFlag = false;
        return OnEnterResult::allow();
    }
    if (!wide || !router.hasLocation()) return OnEnterResult::allow();
    std::string current = pathOf(router.location());
    // The router calls this hook before redirecting, so a narrow target is mapped here to compare
    // like with like.
    std::string target = wideLayoutRedirect(next.location, true).value_or(next.location);
    std::string targetPath = pathOf(target);
    std::any extra = next.extra;
    // go() drops the full-screen page even if the song was pushed.
    if (isPaneSong(targetPath) && isFullScreenAbovePanes(current)) {
        return OnEnterResult::block([&router, target, extra] {
            router.skipFlag = true;
            router.go(target, extra);
        });
    }
    // replace() keeps songs from piling up in the pane. The same song again is let through.
    if (isPaneSong(current) && isPaneSong(targetPath) && current != targetPath) {
        return OnEnterResult::block([&router, target, extra] {
            router.skipFlag = true;
            router.replace(target, extra);
        });
    }
    return OnEnterResult::allow();
}

// If the top page has a counterpart, go() shows it alone, with its extra. Otherwise only the base
// moves: "/" under a page without a counterpart becomes "/wide/library" beneath that page.
void moveToForm(Router& router, bool wide) {
    if (!router.hasLocation()) return;
    RouteState top = *router.topState();
    if (auto t = wideLayoutRedirect(top.location, wide)) {
        router.go(*t, router.carriedExtra().of(top));
        return;
    }
    std::string base = router.baseLocation();
    if (auto b = wideLayoutRedirect(base, wide)) {
        // The page in front stays the same page: rebuilding it would stop
        // what runs in it (a folder import, a web search).
        if (top.location != base) {
            router.goKeepingTop(*b);
        } else {
            router.go(*b);
        }
    }
}

}  // namespace bramet
