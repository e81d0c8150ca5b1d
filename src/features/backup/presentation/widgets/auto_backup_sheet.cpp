/*
 * Builds the bottom sheet that edits the automatic backup settings and hands the result back to
 * the caller. The current settings are copied into one shared AutoBackupChoice; the switches and
 * the frequency list write into it as they change, and `refresh` derives from it whether the
 * details show and whether OK can be pressed. Nothing is stored here: OK closes the sheet with a
 * copy of the choice, Cancel dismisses it without one, and saving is up to the caller.
 */
#include "features/backup/presentation/widgets/auto_backup_sheet.hpp"

#include <fmt/format.h>
#include <gtkmm/box.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>

#include <array>

#include "features/backup/presentation/widgets/backup_sheet_parts.hpp"
#include "core/presentation/widgets/import_sheet_components.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

// Days on offer. The position here is also the row in the frequency list, so 7 is row 3, and the
// array's size, 5, is the row of an extra entry added after them.
constexpr std::array<int, 5> kIntervals{1, 2, 3, 7, 14};

Gtk::Label* heading(const std::string& text) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_margin_top(8);
    label->get_style_context()->add_class("title-small");
    label->get_style_context()->add_class("import-secondary");
    return label;
}

}  // namespace

// One day has its own text because the plural is made by adding a suffix, which carries its own
// leading space: 3 gives "3 days", "3 días" or "3 giorni".
std::string autoBackupIntervalLabel(const AppLocalizations& l, int days) {
    if (days == 1) return pick(l, {"1 day", "1 día", "1 giorno"});
    return fmt::format("{}{}", days, pick(l, {" days", " días", " giorni"}));
}

// The builder keeps `l` by reference, so the messages must still exist when the host calls it.
Pending<std::optional<AutoBackupChoice>> showAutoBackupSheet(SheetHost& host, const AppLocalizations& l,
                                                             const AppSettings& settings) {
    // Filled by position, so the order must match the fields of AutoBackupChoice; two swapped
    // bools would still compile. It is shared because the signal handlers go on using it after
    // this function has returned.
    auto start = std::make_shared<AutoBackupChoice>(AutoBackupChoice{
        settings.autoBackupEnabled, settings.autoBackupIntervalDays, settings.autoBackupIncludeScores,
        settings.autoBackupIncludeSetlists, settings.autoBackupIncludeAppSettings, settings.autoBackupIncludeAudio});
    return showBrametBottomSheet<AutoBackupChoice>(host, [&l, start](SheetRef<AutoBackupChoice> sheet) -> Gtk::Widget& {
        auto choice = start;
        auto* frame = Gtk::make_managed<ImportSheetFrame>(ImportSheetFrame::Options{
            .title = pick(l, {"Auto backup", "Copia automática", "Backup automatico"}),
            .subtitle = pick(l, {"On app launch, creates a backup if the set interval has elapsed",
                                 "Al abrir la app, crea una copia si ha pasado el intervalo configurado",
                                 "All\u2019apertura dell\u2019app, crea un backup se è trascorso l\u2019intervallo impostato"})});
        frame->set_name("auto_backup_sheet");
        auto& body = frame->body();
        // Left unset here: each backupSwitchRow call below fills in its pointer, so a row has to
        // be built before its switch is connected.
        Gtk::Switch *enabled, *songs, *setlists, *settingsSwitch, *audio;
        body.pack_start(*backupSwitchRow("auto_backup_enabled_toggle",
                                         pick(l, {"Enable auto backup", "Activar copia automática",
                                                  "Attiva backup automatico"}),
                                         nullptr, choice->enabled, enabled),
                        Gtk::PACK_SHRINK);

        auto* details = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        details->pack_start(*heading(pick(l, {"Frequency", "Frecuencia", "Frequenza"})), Gtk::PACK_SHRINK);
        auto* frequency = Gtk::make_managed<Gtk::ComboBoxText>();
        frequency->set_name("auto_backup_frequency");
        // Stays -1 when no offered interval matches. A stored 7 selects row 3; a stored 5 matches
        // nothing, is appended as a sixth entry and selected as row 5.
        int active = -1;
        for (std::size_t i = 0; i < kIntervals.size(); ++i) {
            // The id is the plain number of days, which the change handler parses back, so the
            // translated label never has to be read.
            frequency->append(std::to_string(kIntervals[i]), autoBackupIntervalLabel(l, kIntervals[i]));
            if (kIntervals[i] == choice->intervalDays) active = static_cast<int>(i);
        }
        if (active < 0) {
            // A stored interval that is none of the offered ones stays choosable.
            frequency->append(std::to_string(choice->intervalDays), autoBackupIntervalLabel(l, choice->intervalDays));
            active = static_cast<int>(kIntervals.size());
        }
        // Selected before the change handler is connected, so setting the initial row does not
        // write to the choice.
        frequency->set_active(active);
        details->pack_start(*frequency, Gtk::PACK_SHRINK);
        details->pack_start(*heading(pick(l, {"Include in backup", "Incluir en la copia", "Includi nel backup"})),
                            Gtk::PACK_SHRINK);
        // Subtitles are named variables because backupSwitchRow takes them by address, with
        // nullptr for a row that has none.
        const std::string songsSub = pick(l, {"ChordPro scores and settings", "Canciones ChordPro y sus ajustes",
                                              "Brani ChordPro e relative impostazioni"});
        const std::string setlistsSub =
            pick(l, {"Setlists and their items", "Setlists y sus elementos", "Scalette e relativi elementi"});
        const std::string audioSub =
            pick(l, {"Much larger archives: the cloud keeps 3 of them instead of 15",
                     "Archivos mucho más grandes: en la nube se conservan 3 en lugar de 15",
                     "Archivi molto più grandi: sul cloud se ne tengono 3 invece di 15"});
        details->pack_start(*backupSwitchRow("auto_backup_scores_toggle", pick(l, {"Songs", "Canciones", "Brani"}),
                                             &songsSub, choice->includeScores, songs),
                            Gtk::PACK_SHRINK);
        details->pack_start(*backupSwitchRow("auto_backup_setlists_toggle",
                                             pick(l, {"Setlists", "Setlists", "Scalette"}), &setlistsSub,
                                             choice->includeSetlists, setlists),
                            Gtk::PACK_SHRINK);
        details->pack_start(*backupSwitchRow("auto_backup_settings_toggle",
                                             pick(l, {"App settings", "Ajustes de la app", "Impostazioni app"}),
                                             nullptr, choice->includeAppSettings, settingsSwitch),
                            Gtk::PACK_SHRINK);
        details->pack_start(*backupSwitchRow("auto_backup_audio_toggle",
                                             pick(l, {"Linked audio", "Audios vinculados", "Audio collegati"}),
                                             &audioSub, choice->includeAudio, audio),
                            Gtk::PACK_SHRINK);
        body.pack_start(*details, Gtk::PACK_SHRINK);
        // Shown only while automatic backup is on, whoever shows the sheet.
        details->show_all();
        // Has to follow show_all: once this is set, GTK skips the box in show_all, including the
        // one on the frame below, and the children would stay hidden even when the box is made
        // visible.
        details->set_no_show_all(true);

        auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        buttons->set_margin_top(8);
        auto* cancel = backupOutlinedButton(pick(l, {"Cancel", "Cancelar", "Annulla"}), "auto_backup_cancel");
        auto* save = backupFilledButton("OK", "auto_backup_save");
        save->set_image_from_icon_name("object-select-symbolic", Gtk::ICON_SIZE_BUTTON);
        save->set_always_show_image(true);
        // pack_end fills from the far end, so the button packed first, OK, is the outermost and
        // Cancel sits inside it.
        buttons->pack_end(*save, Gtk::PACK_SHRINK);
        buttons->pack_end(*cancel, Gtk::PACK_SHRINK);
        body.pack_start(*buttons, Gtk::PACK_SHRINK);

        // OK is available when automatic backup is off, whatever else is set, or when songs,
        // setlists or app settings are included. Linked audio does not count: with audio as the
        // only one on, OK is disabled.
        auto refresh = [choice, details, save] {
            details->set_visible(choice->enabled);
            save->set_sensitive(!choice->enabled || choice->includeScores || choice->includeSetlists ||
                                choice->includeAppSettings);
        };
        enabled->property_active().signal_changed().connect([choice, enabled, refresh] {
            choice->enabled = enabled->get_active();
            refresh();
        });
        // Ties one switch to one bool of the choice through a member pointer. It refreshes after
        // each change because turning off the last counted content must disable OK at once.
        auto follow = [choice, refresh](Gtk::Switch* sw, bool AutoBackupChoice::*field) {
            sw->property_active().signal_changed().connect([choice, sw, field, refresh] {
                (*choice).*field = sw->get_active();
                refresh();
            });
        };
        follow(songs, &AutoBackupChoice::includeScores);
        follow(setlists, &AutoBackupChoice::includeSetlists);
        follow(settingsSwitch, &AutoBackupChoice::includeAppSettings);
        follow(audio, &AutoBackupChoice::includeAudio);
        // The id is empty when no row is active, and std::stoi would throw on it, so the interval
        // then keeps its last value.
        frequency->signal_changed().connect([choice, frequency] {
            auto id = frequency->get_active_id();
            if (!id.empty()) choice->intervalDays = std::stoi(id.raw());
        });
        cancel->signal_clicked().connect([sheet] { sheet->dismiss(); });
        // Passes all the fields, including those of hidden details, so turning automatic backup
        // off still returns the interval and contents last chosen.
        save->signal_clicked().connect([sheet, choice] { sheet->close(*choice); });
        frame->show_all();
        // The handlers run only on changes, so the first state is applied by hand; without it the
        // details would show even when automatic backup starts off.
        refresh();
        return *frame;
    });
}

}  // namespace bramet
