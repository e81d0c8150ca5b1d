#pragma once

// The add-song sheet: how a new song comes into the library (ChordPro
// files, folders or zips, a web site, a PDF, another app's backup, or a
// blank song), on three pages that replace each other inside one sheet.
// The sheet stores nothing itself. Main thread only.

#include <any>
#include <functional>
#include <memory>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/stack.h>

#include "core/data/services/picked_files.hpp"
#include "core/providers/provider_scope.hpp"
#include "features/songs/domain/models/score_draft.hpp"

namespace bramet {

class GtkImportUi;

struct AddSongSheetOptions {
    bool otherAppsOnly = false;
    bool forSetlist = false;
    std::string query;  // the setlist search text, trimmed
    // Whether a single song or a search was handed on (true) or not.
    std::function<void(bool handedOn)> onClosed;
};

// The library's add button, list action and Ctrl+N open it this way.
void showAddSongSheet(ProviderScope& scope, AddSongSheetOptions options = {});
// The empty library's card for songs from another app.
void showAddSongSheetOtherApps(ProviderScope& scope);
// A song searched in a setlist that is not in the library: the setlist
// waits for the new song until the sheet closes without handing one on.
void showAddSongSheetForSetlist(ProviderScope& scope, const std::string& setlistUuid, const std::string& query,
                                std::function<void(bool handedOn)> onClosed);

class AddNewScoreBottomSheet : public Gtk::Box {
public:
    enum class Page { sources, chordPro, otherApp };

    // `close(result)` closes the hosting sheet.
    AddNewScoreBottomSheet(ProviderScope& scope, AddSongSheetOptions options, std::function<void(bool)> close);
    ~AddNewScoreBottomSheet() override;

    Page page() const { return _page; }
    void showPage(Page page);
    // Esc: back to the first page, or false when the sheet may close.
    bool handleEscape();
    // Expires when the sheet's content goes.
    std::weak_ptr<int> lifetime() const { return _alive; }

private:
    Gtk::Widget* buildSources();
    Gtk::Widget* buildChordPro();
    Gtk::Widget* buildOtherApp();
    void importFiles();
    void importFolder();
    void importMobileSheets();
    void importSongbookPro();
    void importPdf();
    void openFolder(PickedFolder folder);
    void leaveWithSong(ScoreDraft draft);
    void leaveTo(const std::string& location, std::any extra);

    ProviderScope& _scope;
    AddSongSheetOptions _options;
    std::function<void(bool)> _close;
    Page _page = Page::sources;
    Gtk::Stack _stack;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
    std::shared_ptr<GtkImportUi> _ui;
};

}  // namespace bramet
