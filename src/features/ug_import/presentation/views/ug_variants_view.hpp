#pragma once

// The versions of one Ultimate Guitar song (chords, tabs, bass, ukulele,
// arrangements) in the site's order; a tapped version is fetched and, once
// ready, handed to the editor from here while this page is on top. Main
// thread only.

#include <gtkmm/box.h>
#include <gtkmm/listbox.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/router/router.hpp"
#include "core/theme/theme_providers.hpp"
#include "features/viewer/presentation/versions/version_display.hpp"
#include "features/ug_import/domain/models/ug_import_records.hpp"
#include "features/ug_import/presentation/providers/ug_import_state.hpp"

namespace bramet {

class AppMessages;
class SubPageAppBar;
class ProviderScope;
class SheetHost;
class SnackBarHost;
class TimerSource;
class UGImportController;

class UGVariantsView : public Gtk::Box {
public:
    struct Deps {
        Router& router;
        AppMessages& messages;
        UGImportController& controller;
        ThemeDataHolder* theme = nullptr;
        SheetHost* sheets = nullptr;
        SnackBarHost* snackBars = nullptr;
        TimerSource* timers = nullptr;
        ProviderScope* scope = nullptr;
        std::string pageKey;
    };

    UGVariantsView(Deps deps, UGGroupedResult group);
    ~UGVariantsView() override;

    static VersionIcon iconForType(const std::string& type);

private:
    struct Row;
    void onState(const UGImportStateRef& state);
    void refreshRows();
    void retitle();
    bool isTop() const;

    Deps _deps;
    UGGroupedResult _group;
    Gtk::ListBox _list;
    std::vector<std::unique_ptr<Row>> _rows;
    std::optional<std::string> _fetchingUrl;
    UGImportStateRef _previous;
    SubPageAppBar* _topBar = nullptr;
    std::vector<sigc::connection> _connections;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

Gtk::Widget* buildWebImportVariantsRoutePage(const RouteState& state, ProviderScope& scope);

}  // namespace bramet
