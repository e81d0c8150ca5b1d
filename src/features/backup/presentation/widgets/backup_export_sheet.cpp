#include "features/backup/presentation/widgets/backup_export_sheet.hpp"

#include <gtkmm/box.h>

#include "features/backup/presentation/widgets/backup_sheet_parts.hpp"
#include "core/presentation/widgets/import_sheet_components.hpp"
#include "l10n/pick.hpp"

namespace bramet {

Pending<std::optional<BackupExportChoice>> showBackupExportSheet(SheetHost& host, const AppLocalizations& l) {
    return showBrametBottomSheet<BackupExportChoice>(host, [&l](SheetRef<BackupExportChoice> sheet) -> Gtk::Widget& {
        auto choice = std::make_shared<BackupExportChoice>();
        auto* frame = Gtk::make_managed<ImportSheetFrame>(
            ImportSheetFrame::Options{.title = pick(l, {"Create backup", "Crear copia", "Crea backup"})});
        frame->set_name("backup_export_sheet");
        auto& body = frame->body();

        const std::string songsSub = pick(l, {"ChordPro scores and settings", "Canciones ChordPro y sus ajustes",
                                              "Brani ChordPro e relative impostazioni"});
        const std::string setlistsSub =
            pick(l, {"Setlists and their items", "Setlists y sus elementos", "Scalette e relativi elementi"});
        const std::string audioSub = pick(l, {"Audio files linked to songs. Makes the archive much larger.",
                                              "Los archivos de audio de las canciones. El archivo se hace mucho más grande.",
                                              "I file audio dei brani. L'archivio diventa molto più grande."});
        const std::string historySub =
            pick(l, {"Your heatmap and the hours you have played, with the names of your devices. Turn it off if you "
                     "are giving this file to someone else.",
                     "El mapa de calor y las horas que has tocado, con los nombres de tus dispositivos. Desactívalo si "
                     "este archivo se lo das a otra persona.",
                     "La heatmap e le ore che hai suonato, con i nomi dei tuoi dispositivi. Spegnilo se questo file lo "
                     "dai a qualcun altro."});

        Gtk::Switch *songs, *setlists, *audio, *settings, *history;
        body.pack_start(*backupSwitchRow("backup_export_scores_toggle", pick(l, {"Songs", "Canciones", "Brani"}),
                                         &songsSub, true, songs),
                        Gtk::PACK_SHRINK);
        body.pack_start(*backupSwitchRow("backup_export_setlists_toggle", pick(l, {"Setlists", "Setlists", "Scalette"}),
                                         &setlistsSub, true, setlists),
                        Gtk::PACK_SHRINK);
        auto* audioRow = backupSwitchRow("backup_export_audio_toggle",
                                         pick(l, {"Linked audio", "Audios vinculados", "Audio collegati"}), &audioSub,
                                         true, audio);
        body.pack_start(*audioRow, Gtk::PACK_SHRINK);
        body.pack_start(*backupSwitchRow("backup_export_settings_toggle",
                                         pick(l, {"App settings", "Ajustes de la app", "Impostazioni app"}), nullptr,
                                         true, settings),
                        Gtk::PACK_SHRINK);
        body.pack_start(*backupSwitchRow("backup_export_play_history_toggle",
                                         pick(l, {"Playing history", "Historial de lo que has tocado",
                                                  "Storico di quanto hai suonato"}),
                                         &historySub, true, history),
                        Gtk::PACK_SHRINK);

        songs->property_active().signal_changed().connect([choice, songs, audioRow] {
            choice->includeScores = songs->get_active();
            audioRow->set_visible(choice->includeScores);
        });
        setlists->property_active().signal_changed().connect(
            [choice, setlists] { choice->includeSetlists = setlists->get_active(); });
        audio->property_active().signal_changed().connect([choice, audio] { choice->includeAudio = audio->get_active(); });
        settings->property_active().signal_changed().connect(
            [choice, settings] { choice->includeAppSettings = settings->get_active(); });
        history->property_active().signal_changed().connect(
            [choice, history] { choice->includePlayHistory = history->get_active(); });

        auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        buttons->set_margin_top(8);
        auto* cancel = backupOutlinedButton(pick(l, {"Cancel", "Cancelar", "Annulla"}), "backup_export_cancel");
        auto* submit = backupFilledButton(pick(l, {"Create backup", "Crear copia", "Crea backup"}), "backup_export_submit");
        cancel->signal_clicked().connect([sheet] { sheet->dismiss(); });
        submit->signal_clicked().connect([sheet, choice] { sheet->close(*choice); });
        buttons->pack_end(*submit, Gtk::PACK_SHRINK);
        buttons->pack_end(*cancel, Gtk::PACK_SHRINK);
        body.pack_start(*buttons, Gtk::PACK_SHRINK);
        frame->show_all();
        return *frame;
    });
}

}  // namespace bramet
