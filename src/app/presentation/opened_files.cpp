/*
 * Sorts the files by extension and starts the road that fits. A backup is pushed to its page at
 * once; the other kinds go to an import that reads the files and answers through a callback, which
 * then pushes the page for the result. These callbacks hold the router by reference, so they look
 * at `alive` before they touch it. An empty answer opens nothing.
 */
#include "app/presentation/opened_files.hpp"

#include <filesystem>
#include <utility>
#include <variant>

#include "core/router/app_router_provider.hpp"
#include "core/router/router.hpp"
#include "core/text/text.hpp"
#include "features/import/application/chordpro_import_service.hpp"
#include "features/import/application/pdf_import_service.hpp"
#include "features/import/presentation/gtk_import_ui.hpp"
#include "features/import/presentation/providers/import_providers.hpp"
#include "features/import/presentation/widgets/songbook_pro_import_flow.hpp"
#include "features/songs/domain/models/score_draft.hpp"

namespace bramet {

namespace {

// The last extension in lower case: "Set.PDF" gives ".pdf". A file named just ".bramet" has no
// extension by the rules of std::filesystem and gives "".
std::string openedExtensionOf(const std::string& path) {
    return text::asciiLower(std::filesystem::path(path).extension().string());
}

}  // namespace

OpenedFilesKind openedFilesKindOf(const std::vector<std::string>& paths) {
    // The special roads take one file: two PDFs together go to the file import, as does a PDF
    // beside a song.
    if (paths.size() != 1) return OpenedFilesKind::songFiles;
    const std::string extension = openedExtensionOf(paths.front());
    if (extension == ".bramet") return OpenedFilesKind::backup;
    if (extension == ".sbpbackup") return OpenedFilesKind::songbookPro;
    if (extension == ".pdf") return OpenedFilesKind::pdf;
    return OpenedFilesKind::songFiles;
}

void openFilesFromOutside(ProviderScope& scope, std::weak_ptr<void> alive, std::vector<std::string> paths) {
    if (paths.empty()) return;
    Router& router = scope.get(appRouterProvider);
    // Shared, because the imports and their callbacks may still need it after this function has
    // returned.
    auto ui = std::make_shared<GtkImportUi>(scope, alive);
    switch (openedFilesKindOf(paths)) {
        case OpenedFilesKind::backup:
            // The page opens the restore sheet for the archive once it shows.
            router.push("/settings/backup", std::string(paths.front()));
            return;
        case OpenedFilesKind::songbookPro: {
            // A text shows or renews the progress; no text closes it.
            auto status = [ui](std::optional<std::string> text) {
                if (text) ui->showProgress(*text);
                else ui->closeProgress();
            };
            SongbookProImportFlow::read(ui, status, paths.front(), SongbookProImportFlow::dependenciesOf(scope),
                                        [&router, alive](std::optional<PickedSongbookPro> picked) {
                                            // Checked when the answer comes, not at the start: the
                                            // caller may have gone while the file was being read.
                                            if (!picked || alive.expired()) return;
                                            SongbookProImportFlow::open(router, std::move(*picked));
                                        });
            return;
        }
        case OpenedFilesKind::pdf:
            scope.get(pdfImportServiceProvider)
                .importFromPath(ui, paths.front(), [&router, alive](std::optional<Score> score) {
                    if (!score || alive.expired()) return;
                    router.push("/score/new", ScoreDraft::of(std::move(*score)));
                });
            return;
        case OpenedFilesKind::songFiles: {
            std::vector<ChosenFile> chosen;
            // The bare file name goes along with the full path: "/home/a/Song.cho" is passed as
            // "Song.cho" plus that path.
            for (const auto& path : paths) chosen.push_back({std::filesystem::path(path).filename().string(), path});
            scope.get(chordProImportServiceProvider)
                .importChosen(ui, std::move(chosen), [&router, alive](std::optional<ChordProImportOutcome> outcome) {
                    if (!outcome || alive.expired()) return;
                    // One song opens in the editor, a folder on its own page; an outcome of
                    // neither type opens nothing.
                    if (auto* single = std::get_if<ChordProSingleImport>(&*outcome)) {
                        router.push("/score/new", ScoreDraft{single->score, single->settings, false});
                    } else if (auto* folder = std::get_if<ChordProFolderImport>(&*outcome)) {
                        router.push("/import/folder", std::move(folder->folder));
                    }
                });
            return;
        }
    }
}

}  // namespace bramet
