#include "features/backup/presentation/widgets/backup_points_list.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <gdk/gdkkeysyms.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "core/presentation/widgets/app_menu.hpp"
#include "core/presentation/widgets/grouped_tile.hpp"
#include "core/presentation/widgets/progress_ring.hpp"
#include "features/sync/domain/sync_version_texts.hpp"
#include "l10n/pick.hpp"

namespace bramet {

BackupPointsList::BackupPointsList(const AppLocalizations& l, Inputs inputs)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), _l(l), _in(std::move(inputs)) {
    set_name("backup_points_list");
    if (_in.points.isEmpty() && _in.versions.empty()) {
        auto* empty = Gtk::make_managed<Gtk::Label>(pick(l, {"Backups you make will show up here",
                                                             "Aquí aparecerán las copias que hagas",
                                                             "Qui compariranno i backup che crei"}));
        empty->set_name("backup-points-empty");
        empty->set_xalign(0);
        empty->set_margin_start(16);
        empty->get_style_context()->add_class("bramet-secondary-text");
        pack_start(*empty, Gtk::PACK_SHRINK);
        show_all();
        return;
    }
    if (!_in.points.own.empty() || !_in.versions.empty()) addSection("", _in.points.own, _in.versions);
    for (const auto& [device, points] : _in.points.others) {
        auto* header = Gtk::make_managed<SettingsSectionLabel>(
            device ? pick(l, {"From ", "De ", "Da "}) + *device
                   : pick(l, {"From another device", "De otro dispositivo", "Da un altro dispositivo"}));
        pack_start(*header, Gtk::PACK_SHRINK);
        addSection(device.value_or("?"), points);
    }
    show_all();
}

void BackupPointsList::addSection(const std::string& key, const std::vector<BackupPoint>& points,
                                  const std::vector<SyncVersion>& versions) {
    const bool expanded = _in.expanded && _in.expanded->contains(key);
    // Backup points and restore points in one order, newest first.
    struct Row {
        const BackupPoint* point = nullptr;
        const SyncVersion* version = nullptr;
        DateTime time;
    };
    std::vector<Row> rows;
    rows.reserve(points.size() + versions.size());
    for (const auto& point : points) rows.push_back({&point, nullptr, point.time});
    for (const auto& version : versions) rows.push_back({nullptr, &version, version.at()});
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.time.instant() > b.time.instant(); });
    std::vector<GroupedTile*> tiles;
    const std::size_t shown = expanded ? rows.size() : std::min(rows.size(), kCollapsedRows);
    for (std::size_t i = 0; i < shown; ++i) {
        tiles.push_back(static_cast<GroupedTile*>(rows[i].point ? pointRow(*rows[i].point) : versionRow(*rows[i].version)));
    }
    if (rows.size() > kCollapsedRows || expanded) {
        auto* toggle = Gtk::make_managed<GroupedTile>(GroupedTile::Parts{
            .title = expanded ? pick(_l, {"Show fewer", "Mostrar menos", "Mostra meno"})
                              : fmt::format("{}{})", pick(_l, {"Show all (", "Mostrar todas (", "Mostra tutti ("}),
                                            rows.size()),
            .iconName = expanded ? "go-up-symbolic" : "go-down-symbolic",
            .onTap =
                [this, key, expanded] {
                    if (!_in.expanded) return;
                    if (expanded) {
                        _in.expanded->erase(key);
                    } else {
                        _in.expanded->insert(key);
                    }
                    if (_in.onExpandedChanged) _in.onExpandedChanged();
                },
            .chevron = false});
        toggle->set_name("backup-points-toggle-" + key);
        tiles.push_back(toggle);
    }
    pack_start(*Gtk::make_managed<TileGroup>(tiles), Gtk::PACK_SHRINK);
}

Gtk::Widget* BackupPointsList::versionRow(const SyncVersion& version) {
    const std::string lang = pick(_l, {"en", "es", "it"});
    auto onTap = _in.onVersionTap;
    auto* tile = Gtk::make_managed<GroupedTile>(GroupedTile::Parts{
        .title = formatVersionTitle(lang, version, _in.now),
        .subtitle = formatVersionSubtitle(lang, version),
        .iconName = version.beforeRestore() ? "document-open-recent-symbolic" : "weather-overcast-symbolic",
        .onTap = _in.busy || !onTap ? std::function<void()>()
                                    : std::function<void()>([onTap, version] { onTap(version); }),
        .chevron = false});
    tile->set_name("version-" + version.name());
    tile->set_sensitive(!_in.busy);
    return tile;
}

Gtk::Widget* BackupPointsList::pointRow(const BackupPoint& point) {
    const std::string lang = pick(_l, {"en", "es", "it"});
    const bool uploading = _in.uploadingName && *_in.uploadingName == point.name;
    const bool inert = _in.busy || uploading;
    std::optional<std::string> subtitle;
    if (uploading) {
        subtitle = pick(_l, {"Uploading to Drive...", "Subiendo a Drive...", "Caricamento su Drive in corso..."});
    } else if (auto text = backupPointSubtitle(lang, point); !text.empty()) {
        subtitle = text;
    }
    const bool waiting = point.local && !point.cloud &&
                         std::find(_in.waitingForNetwork.begin(), _in.waitingForNetwork.end(), point.local->path) !=
                             _in.waitingForNetwork.end();
    if (waiting && !uploading) {
        const std::string notYet = pick(_l, {"Not on Drive yet: waits for the network", "Aún no está en Drive: espera la red",
                                             "Non ancora su Drive: aspetta la rete"});
        subtitle = subtitle ? *subtitle + " · " + notYet : notYet;
    }
    const char* icon = point.local && point.cloud ? "emblem-ok-symbolic"
                       : point.cloud              ? "weather-overcast-symbolic"
                                                  : "computer-symbolic";
    auto onAction = _in.onAction;
    Gtk::Widget* trailing = nullptr;
    Gtk::Button* menuButton = nullptr;
    if (uploading) {
        auto* ring = Gtk::make_managed<ProgressRing>();
        ring->start();
        trailing = ring;
    } else {
        menuButton = Gtk::make_managed<Gtk::Button>();
        menuButton->set_name("backup-point-menu");
        menuButton->set_image_from_icon_name("view-more-symbolic", Gtk::ICON_SIZE_BUTTON);
        menuButton->set_relief(Gtk::RELIEF_NONE);
        menuButton->set_tooltip_text(pick(_l, {"More", "Más", "Altro"}));
        menuButton->set_sensitive(!inert);
        trailing = menuButton;
    }
    auto* tile = Gtk::make_managed<GroupedTile>(GroupedTile::Parts{
        .title = formatBackupPointTitle(lang, point.time, _in.now),
        .subtitle = subtitle,
        .iconName = icon,
        .trailing = trailing,
        .onTap = inert ? std::function<void()>()
                       : std::function<void()>([onAction, point] {
                             if (onAction) onAction(point, BackupPointAction::restore);
                         }),
        .chevron = false});
    tile->set_name("backup-point-" + point.name);
    tile->set_sensitive(!inert);
    if (menuButton) {
        const auto& l = _l;
        auto openMenu = [&l, menuButton, onAction, point] {
            std::vector<Gtk::Widget*> rows;
            auto item = [&](const char* iconName, const std::string& label, BackupPointAction action,
                            AccessibleMenuItem::Tone tone) {
                auto* row = Gtk::make_managed<AccessibleMenuItem>(
                    iconName, label,
                    [onAction, point, action] {
                        if (onAction) onAction(point, action);
                    },
                    tone);
                row->set_name(action == BackupPointAction::restore ? "backup-point-restore"
                              : action == BackupPointAction::share ? "backup-point-share"
                                                                   : "backup-point-delete");
                rows.push_back(row);
            };
            item("settings_backup_restore", pick(l, {"Restore from this", "Restaurar desde aquí", "Ripristina da qui"}),
                 BackupPointAction::restore, AccessibleMenuItem::Tone::normal);
            if (point.local) {
                item("share", pick(l, {"Share", "Compartir", "Condividi"}), BackupPointAction::share,
                     AccessibleMenuItem::Tone::normal);
            }
            item("delete", pick(l, {"Delete", "Eliminar", "Elimina"}), BackupPointAction::remove,
                 AccessibleMenuItem::Tone::destructive);
            showAppMenu(*menuButton, rows);
        };
        menuButton->signal_clicked().connect(openMenu);
        tile->signal_key_press_event().connect(
            [openMenu](GdkEventKey* event) {
                const bool shiftF10 = event->keyval == GDK_KEY_F10 && (event->state & GDK_SHIFT_MASK);
                if (shiftF10 || event->keyval == GDK_KEY_Menu) {
                    openMenu();
                    return true;
                }
                return false;
            },
            false);
    }
    return tile;
}

}  // namespace bramet
