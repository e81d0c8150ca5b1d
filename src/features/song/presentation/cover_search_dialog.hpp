#pragma once

// CoverSearchDialog: the sheet behind the cover page's "Search online". It
// searches candidate releases by title and artist (by itself once first
// drawn), lists them with their thumbnails, and on a choice downloads that
// front cover under the version's uuid and makes it the song's cover. It
// answers true once a cover was saved and stored, none otherwise.
// Main thread only.

#include <gtkmm/box.h>
#include <gtkmm/stack.h>

#include <memory>
#include <optional>
#include <string>

#include "core/presentation/widgets/sheet_host.hpp"
#include "core/providers/pending.hpp"
#include "core/providers/subscriptions.hpp"
#include "features/song/presentation/cover_search_controller.hpp"
#include "l10n/app_localizations.hpp"

namespace Gtk {
class Button;
class Label;
class ListBox;
}  // namespace Gtk

namespace bramet {

class HttpClient;
class LabeledTextField;

class CoverSearchDialog : public Gtk::Box {
public:
    struct Inputs {
        std::string versionUuid;
        std::string title;
        std::optional<std::string> artist;
    };

    static Pending<std::optional<bool>> show(SheetHost& host, const AppLocalizations& l10n,
                                             CoverSearchController::Services services, HttpClient* thumbnails,
                                             Inputs inputs);

    CoverSearchDialog(const AppLocalizations& l10n, CoverSearchController::Services services,
                      HttpClient* thumbnails, Inputs inputs, SheetRef<bool> sheet);
    ~CoverSearchDialog() override;

    CoverSearchController& controller() { return _controller; }
    void searchNow();
    void retry();

protected:
    void on_map() override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;

private:
    void showState(const CoverSearchState& state);
    void fillResults(const CoverSearchState& state);

    const AppLocalizations& _l10n;
    CoverSearchController _controller;
    HttpClient* _thumbnails;
    SheetRef<bool> _sheet;
    Gtk::Stack _whole;
    Gtk::Box _form{Gtk::ORIENTATION_VERTICAL, 12};
    LabeledTextField* _title = nullptr;
    LabeledTextField* _artist = nullptr;
    Gtk::Button* _searchButton = nullptr;
    Gtk::Stack _area;
    Gtk::Label* _bannerText = nullptr;
    Gtk::ListBox* _list = nullptr;
    std::vector<CoverArtCandidate> _listed;
    bool _started = false;
    Subscriptions _connections;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet
