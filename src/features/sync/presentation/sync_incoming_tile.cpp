/*
 * Turns the controller's list of awaited files into groups by device and shows them as a tile with
 * a count and summary, and as a sheet with one line per file. Both views draw on the same grouping
 * function and the same table of texts, so their wording and order agree. The tile is a snapshot
 * taken when it is built, while the sheet's body listens to the controller and redraws itself. A
 * tap on the tile leads to the sheet: the body is made first, then placed in the frame, whose
 * title the body later finds by climbing up from itself.
 */
#include "features/sync/presentation/sync_incoming_tile.hpp"

#include <algorithm>
#include <map>

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "core/presentation/widgets/bottom_sheet_frame.hpp"
#include "core/presentation/widgets/grouped_tile.hpp"
#include "core/presentation/widgets/screen_css.hpp"
#include "core/presentation/widgets/sheet_host.hpp"
#include "core/providers/subscriptions.hpp"
#include "features/settings/presentation/widgets/settings_badge.hpp"
#include "features/sync/presentation/sync_controller.hpp"
#include "l10n/app_messages.hpp"

namespace bramet {

namespace {

// The class names must match those that fill() hands to syncIncomingLabel; a label whose class has
// no rule here just stays unstyled.
constexpr const char* kSyncIncomingCss = R"(
.sync-pending-group { font-weight: 600; margin-top: 12px; }
.sync-pending-hint { color: @on_surface_variant; font-size: smaller; margin-bottom: 2px; }
.sync-pending-item { margin-left: 12px; }
)";

// Fragments are appended to a number or a name with no separator, so each carries its own spaces;
// only the singular holds its number.
struct SyncIncomingTexts {
    std::string_view one, many, from, open, close, gone, other, arriveThere, wontArrive, subtitle;
};

// Matches the bare language code exactly: "it" and "es" have their own texts, and anything else,
// "it_IT" included, gets English. The result is a static, so the reference stays valid after the
// call.
const SyncIncomingTexts& syncIncomingTextsOf(std::string_view language) {
    static const SyncIncomingTexts en{
        "1 file incoming", " files incoming", " from «", "»", "", " from a device that's no longer connected",
        " from another device", "They arrive when you open Bramet there.", "They probably won't arrive anymore.",
        "These files haven't arrived yet. Whatever mentions them stays as it was; everything else is up to date."};
    static const SyncIncomingTexts es{
        "1 archivo en camino", " archivos en camino", " de «", "»", "", " de un dispositivo que ya no está conectado",
        " de otro dispositivo", "Llegan cuando abras Bramet allí.", "Probablemente ya no llegarán.",
        "Estos archivos todavía no han llegado. Lo que los menciona se queda como estaba; todo lo demás está al "
        "día."};
    static const SyncIncomingTexts it{
        "1 file in arrivo", " file in arrivo", " da «", "»", "", " da un dispositivo non più collegato",
        " da un altro dispositivo", "Arrivano quando apri Bramet lì.", "Probabilmente non arriveranno più.",
        "Questi file non sono ancora arrivati. Ciò che li nomina resta com'era; tutto il resto è allineato."};
    if (language == "it") return it;
    if (language == "es") return es;
    return en;
}

int syncPendingRank(const SyncPendingGroup& group) {
    if (group.deviceName) return 0;
    return group.gone ? 1 : 2;
}

// Depth-first search that tests the root itself before its children and stops at the first match;
// null when no widget carries the name.
Gtk::Widget* syncIncomingFindNamed(Gtk::Widget& root, const std::string& name) {
    if (root.get_name() == name) return &root;
    auto* container = dynamic_cast<Gtk::Container*>(&root);
    if (!container) return nullptr;
    for (Gtk::Widget* child : container->get_children()) {
        if (Gtk::Widget* found = syncIncomingFindNamed(*child, name)) return found;
    }
    return nullptr;
}

Gtk::Label& syncIncomingLabel(const std::string& text, const char* styleClass, const std::string& name = {}) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->get_style_context()->add_class(styleClass);
    if (!name.empty()) label->set_name(name);
    return *label;
}

// The sheet's list, drawn again whenever the awaited files change.
class SyncIncomingSheetBody : public Gtk::Box {
public:
    SyncIncomingSheetBody(SyncController& controller, AppMessages& messages)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4), _controller(controller), _messages(messages) {
        set_name("sync-pending-sheet-body");
        installScreenCss(*this, "sync-pending-sheet", kSyncIncomingCss);
        _shown = controller.value().pending;
        // The first fill does not touch the title: the body has no frame yet, and
        // showSyncIncomingSheet sets the opening count.
        fill();
        _subscriptions += controller.state().signalChanged().connect([this](const SyncUiState& state) {
            // The signal covers the whole sync state, so a change that leaves the awaited files
            // equal must not rebuild the labels. Past this check, _shown is replaced first because
            // both fill() and retitle() read it.
            if (state.pending == _shown) return;
            _shown = state.pending;
            fill();
            retitle();
        });
    }

private:
    std::string language() const { return _messages.current().localeName(); }

    void fill() {
        // get_children() returns its own vector, so removing widgets does not disturb the loop.
        for (Gtk::Widget* child : get_children()) remove(*child);
        const auto lang = language();
        const auto& texts = syncIncomingTextsOf(lang);
        for (const SyncPendingGroup& group : syncPendingGroupsOf(_shown)) {
            pack_start(syncIncomingLabel(syncPendingGroupLabel(group, lang), "sync-pending-group"), Gtk::PACK_SHRINK);
            if (group.deviceName) {
                pack_start(syncIncomingLabel(std::string(texts.arriveThere), "sync-pending-hint"), Gtk::PACK_SHRINK);
            } else if (group.gone) {
                pack_start(syncIncomingLabel(std::string(texts.wontArrive), "sync-pending-hint"), Gtk::PACK_SHRINK);
            }
            for (const PendingItem& item : group.items) {
                pack_start(syncIncomingLabel(item.label, "sync-pending-item", syncPendingItemKey(item)),
                           Gtk::PACK_SHRINK);
            }
        }
        // GTK 3 widgets start hidden, so labels added while the sheet is already open would not
        // appear without this.
        show_all();
    }

    // Does nothing while the body is outside a frame or when no label is named "sheet_title". An
    // emptied list gives the plural with zero, "0 files incoming", and the sheet stays open.
    void retitle() {
        Gtk::Widget* frame = get_ancestor(BrametBottomSheetFrame::get_type());
        if (!frame) return;
        if (auto* title = dynamic_cast<Gtk::Label*>(syncIncomingFindNamed(*frame, "sheet_title"))) {
            title->set_text(syncIncomingCountText(_shown.size(), language()));
        }
    }

    SyncController& _controller;
    AppMessages& _messages;
    std::vector<PendingItem> _shown;
    // Declared last and so destroyed first, before the _shown list that the callback reads.
    Subscriptions _subscriptions;
};

}  // namespace

std::vector<SyncPendingGroup> syncPendingGroupsOf(const std::vector<PendingItem>& pending) {
    std::vector<SyncPendingGroup> groups;
    std::map<std::string, std::size_t> byKey;
    for (const PendingItem& item : pending) {
        // The "n:" prefix keeps a device that is really called "gone" or "other" apart from the
        // two fixed keys. Devices sharing a name fall into one group, as do all nameless ones.
        const std::string key = item.deviceName ? "n:" + *item.deviceName : item.node ? "gone" : "other";
        // The stored value is the index the new group is about to take; an existing key keeps its
        // own. Files from A, B, A give indexes 0, 1, 0, so A ends with two items.
        auto [at, added] = byKey.try_emplace(key, groups.size());
        if (added) groups.push_back(SyncPendingGroup{.deviceName = item.deviceName, .gone = !item.deviceName && item.node});
        groups[at->second].items.push_back(item);
    }
    // Sorting moves the groups, so the indexes in byKey no longer hold after this point.
    std::stable_sort(groups.begin(), groups.end(), [](const SyncPendingGroup& a, const SyncPendingGroup& b) {
        return syncPendingRank(a) < syncPendingRank(b);
    });
    return groups;
}

std::string syncPendingGroupLabel(const SyncPendingGroup& group, std::string_view language) {
    const auto& texts = syncIncomingTextsOf(language);
    std::string label = std::to_string(group.items.size());
    if (group.deviceName) {
        label.append(texts.from).append(*group.deviceName).append(texts.open);
    } else {
        label.append(group.gone ? texts.gone : texts.other);
    }
    return label;
}

std::string syncIncomingCountText(std::size_t count, std::string_view language) {
    const auto& texts = syncIncomingTextsOf(language);
    if (count == 1) return std::string(texts.one);
    return std::to_string(count) + std::string(texts.many);
}

std::string syncIncomingSummary(const std::vector<PendingItem>& pending, std::string_view language) {
    std::string summary;
    for (const SyncPendingGroup& group : syncPendingGroupsOf(pending)) {
        if (!summary.empty()) summary += ", ";
        summary += syncPendingGroupLabel(group, language);
    }
    return summary;
}

std::string syncPendingItemKey(const PendingItem& item) {
    return "sync-pending-" + item.wait.kind() + "/" + item.wait.uuid() + "/" + item.wait.slot();
}

// Callers must handle the null result and build the tile again when the list changes. The tap
// handler keeps references to the controller, the sheet host and the messages, which must outlive
// the tile.
Gtk::Widget* buildSyncIncomingTile(SyncController& controller, SheetHost& sheets, AppMessages& messages,
                                   const ThemeData* theme) {
    const auto& pending = controller.value().pending;
    if (pending.empty()) return nullptr;
    const std::string language = messages.current().localeName();
    auto* tile = Gtk::make_managed<GroupedTile>(GroupedTile::Parts{
        .title = syncIncomingCountText(pending.size(), language),
        .subtitle = syncIncomingSummary(pending, language),
        .leading = makeSettingsBadge("cloud_download", 8, theme),
        .onTap = [&controller, &sheets, &messages] { showSyncIncomingSheet(controller, sheets, messages); },
        .chevron = true});
    tile->set_name("sync-pending-tile");
    auto* group = Gtk::make_managed<TileGroup>(std::vector<GroupedTile*>{tile});
    group->set_name("sync-pending");
    return group;
}

void showSyncIncomingSheet(SyncController& controller, SheetHost& sheets, AppMessages& messages) {
    showBrametBottomSheet<bool>(sheets, [&](SheetRef<bool>) -> Gtk::Widget& {
        const std::string language = messages.current().localeName();
        auto* body = Gtk::make_managed<SyncIncomingSheetBody>(controller, messages);
        auto* frame = Gtk::make_managed<BrametBottomSheetFrame>(
            messages.current(),
            BrametBottomSheetFrame::Parts{
                .title = syncIncomingCountText(controller.value().pending.size(), language),
                .subtitle = std::string(syncIncomingTextsOf(language).subtitle),
                .body = body});
        frame->set_name("sync-pending-sheet");
        frame->show_all();
        return *frame;
    });
}

}  // namespace bramet
