#pragma once

// The folder import screen ("/import/folder"): what a folder, zip or
// backup holds, the choice of songs, folders and setlists, the run with its
// count, the stop, and the summary. The screen owns its controller: leaving
// it stops a run, which then leaves nothing behind. Main thread only.

#include <memory>
#include <optional>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/stack.h>

#include "core/domain/analytics/analytics_vocabulary.hpp"
#include "core/presentation/widgets/sheet_host.hpp"
#include "core/presentation/widgets/virtual_list.hpp"
#include "core/providers/provider_scope.hpp"
#include "core/router/route_state.hpp"
#include "features/import/presentation/providers/folder_import_controller.hpp"
#include "features/import/presentation/views/folder_import_rows.hpp"

namespace bramet {

class ImportCollectionPill;

class GtkImportUi;

Gtk::Widget* buildFolderImportRoutePage(const RouteState& state, ProviderScope& scope);

class FolderImportView : public Gtk::Box {
public:
    FolderImportView(ProviderScope& scope, PickedFolder folder);
    FolderImportView(ProviderScope& scope, PickedSongbookPro songbookPro);
    ~FolderImportView() override;

    FolderImportController& controller() { return *_controller; }
    // The back rule: during a run the leave sheet opens instead.
    bool requestBack();
    bool leaveSheetOpen() const;
    // Leave sheet answers (also its buttons).
    void answerLeave(bool leave);
    const std::vector<FolderImportRow>& rows() const { return *_rowsHeld; }
    VirtualList& list() { return *_list; }
    // Activates the list row at `position` as a tap (Space) or an expand (Enter).
    void activateRow(std::size_t position, bool expand);

private:
    FolderImportView(ProviderScope& scope, PickedFolder folder, std::optional<PickedSongbookPro> songbookPro);
    void render(const FolderImportState& state);
    void renderList(const FolderImportState& state);
    void paintRow(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t index, const VirtualList::RowState& state);
    // Opens `content` as the screen's one sheet; `closed` runs when it goes.
    void openSheet(Gtk::Widget& content, std::function<void()> closed);
    void renderPrimary(const FolderImportState& state);
    void afterRun(const FolderImportState& state);
    void showMissingSongs(const MissingSetlistSongs& missing, std::function<void()> then);
    void announce(int imported, const std::string& summary);
    void takeAttribution(const PickedFolder& folder);
    void takeSongbookProAttribution();

    ProviderScope& _scope;
    std::unique_ptr<FolderImportController> _controller;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
    std::shared_ptr<GtkImportUi> _ui;
    ImportTexts _texts;
    Gtk::Stack _stack;
    Gtk::Box _topBar{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Button _back;
    Gtk::Box _primaryIsland{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Button _primary;
    Gtk::Box _coverSlot;
    Gtk::Label _title, _facts, _headerText, _loadingText, _errorText;
    ImportCollectionPill* _collectionPill = nullptr;
    Gtk::Button _toggleAll;
    Gtk::ProgressBar _progress;
    VirtualList* _list = nullptr;
    Glib::RefPtr<Gtk::GestureMultiPress> _press;
    std::optional<double> _pressX;  // where the last press on the list went down
    std::shared_ptr<const std::vector<FolderImportRow>> _rowsHeld = std::make_shared<std::vector<FolderImportRow>>();
    SheetRef<bool> _sheet;
    bool _leaveSheet = false;
    FolderImportPhase _lastPhase = FolderImportPhase::loading;
    int _announced = 0;
    // What the import is reported as, worked out once when the screen opens.
    ImportOrigin _origin = ImportOrigin::generic;
    ImportVia _via = ImportVia::folder;
    std::optional<ShareFrom> _shareFrom;
    int _reportedCount = 0;
    int _backGuard = 0;
    sigc::connection _stateConnection;
};

}  // namespace bramet
