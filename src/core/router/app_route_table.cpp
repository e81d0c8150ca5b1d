/*
 * Builds the app's route tree as one immutable table: a shell with two tabs, each holding a plain
 * form and a wide form with panes, followed by full-window pages outside the shell. RouteDef
 * values are assembled from the leaves up and copied into their parents, so a route must be
 * finished before the route that contains it is built.
 */
#include "core/router/app_route_table.hpp"

namespace bramet {

namespace {

// A page that covers the whole window, tab shell and bar included.
RouteDef full(std::string pattern, std::string id, std::vector<RouteDef> children = {}) {
    // The root navigator is what puts the page above the shell; the routes below that pass
    // std::nullopt name no navigator of their own.
    return RouteDef{std::move(pattern), std::move(id), NavigatorId::root, PageKind::standard, 0,
                    std::move(children), {}};
}

std::vector<RouteDef> settingsChildren() {
    return {
        full("folders", "settingsFolders"),
        full("appearance", "settingsAppearance"),
        full("customization", "settingsCustomization"),
        full("language", "settingsLanguage"),
        full("pedal", "settingsPedal"),
        full("about", "settingsAbout", {full("licenses", "settingsLicenses", {full("detail", "settingsLicenseDetail")})}),
        full("backup", "settingsBackup", {full("other", "settingsBackupOther")}),
    };
}

}  // namespace

std::shared_ptr<const RouteTable> makeAppRouteTable() {
    RouteDef score = full("score/:id", "score", {full("edit", "scoreEdit")});
    // Both fields are set before `score` is copied into `home`; a later change would not reach the
    // table.
    score.kind = PageKind::timed;
    score.durationMs = 300;

    // `score/new` is listed ahead of `score/:id`, whose parameter could also take "new" as an id.
    RouteDef home{"/", "home", std::nullopt, PageKind::standard, 0,
                  {full("stats", "stats"), full("score/new", "scoreNew"), score}, {}};
    RouteDef setlists{"/setlists", "setlists", std::nullopt, PageKind::standard, 0,
                      {full(":id", "setlist", {full("live", "live")})}, {}};

    // The wide form: list beside pane, one shell per tab.
    RouteDef wideScore{"score/:id", "wideScore", std::nullopt, PageKind::pane, 0, {full("edit", "scoreEdit")}, {}};
    // Repeats the children of `home` under another root, with the same ids for stats and scoreNew;
    // only the score route is swapped for its pane form. Its edit page still comes from full(), so
    // it covers the panes too.
    RouteDef wideLibrary{"/wide/library", "wideLibrary", std::nullopt, PageKind::pane, 0,
                         {full("stats", "stats"), full("score/new", "scoreNew"), wideScore}, {}};
    // A shell has an id and branches but no pattern; the last field of its branch repeats the
    // pattern of the route inside.
    RouteDef wideLibraryShell;
    wideLibraryShell.id = "wideLibraryShell";
    wideLibraryShell.branches = {RouteBranch{NavigatorId::libraryPane, {wideLibrary}, "/wide/library"}};

    // Kind none, unlike the plain `live`, which full() makes a standard page on the root
    // navigator.
    RouteDef wideLive{"live", "wideLive", std::nullopt, PageKind::none, 0, {}, {}};
    RouteDef wideSetlist{":id", "wideSetlist", std::nullopt, PageKind::pane, 0, {wideLive}, {}};
    RouteDef wideSetlists{"/wide/setlists", "wideSetlists", std::nullopt, PageKind::pane, 0, {wideSetlist}, {}};
    RouteDef wideSetlistsShell;
    wideSetlistsShell.id = "wideSetlistsShell";
    wideSetlistsShell.branches = {RouteBranch{NavigatorId::setlistsPane, {wideSetlists}, "/wide/setlists"}};

    RouteDef tabShell;
    tabShell.id = "tabShell";
    // Each tab's branch holds both forms, so the wide shell sits inside the same tab as its plain
    // counterpart.
    tabShell.branches = {
        RouteBranch{NavigatorId::home, {home, wideLibraryShell}, "/"},
        RouteBranch{NavigatorId::play, {setlists, wideSetlistsShell}, "/setlists"},
    };

    RouteDef search = full("/search", "search");
    search.kind = PageKind::fade;

    // These patterns start with a slash and stand side by side: "/web-import/playlist" is a
    // sibling of "/web-import", not its child.
    return std::make_shared<const RouteTable>(std::vector<RouteDef>{
        tabShell,
        search,
        full("/artist", "artist"),
        full("/web-import", "webImport"),
        full("/web-import/playlist", "webImportPlaylist"),
        full("/import/folder", "importFolder"),
        full("/web-import/variants", "webImportVariants"),
        full("/example", "example"),
        full("/print/score/:id", "scorePrint"),
        full("/print/setlist/:id", "setlistPrint"),
        full("/settings", "settings", settingsChildren()),
    });
}

}  // namespace bramet
