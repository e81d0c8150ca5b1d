/*
 * Asks a yes/no question in a bottom sheet and returns the answer as a Pending<bool>. Cancel
 * closes the sheet with false; confirm closes it with true, at once or after the caller's
 * onConfirm has succeeded. The sheet's own result may be empty, so it is turned into a plain bool
 * before the caller sees it.
 */
#include "core/presentation/widgets/confirm_sheet.hpp"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/stylecontext.h>

#include "core/presentation/widgets/bottom_sheet_frame.hpp"
#include "core/presentation/widgets/component_texts.hpp"

namespace bramet {

Pending<bool> showConfirmSheet(SheetHost& host, const AppLocalizations& l10n, ConfirmSheet question) {
    Pending<bool> answer;
    auto opened = showBrametBottomSheet<bool>(host, [&](SheetRef<bool> sheet) -> Gtk::Widget& {
        auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        buttons->set_halign(Gtk::ALIGN_END);
        buttons->set_margin_top(16);
        auto* cancel = Gtk::make_managed<Gtk::Button>(
            question.cancelLabel.empty() ? component_texts::cancel(l10n) : question.cancelLabel);
        cancel->set_name("confirm_cancel");
        cancel->signal_clicked().connect([sheet] { sheet->close(false); });
        auto* confirm = Gtk::make_managed<Gtk::Button>(question.confirmLabel);
        confirm->set_name(question.confirmName.empty() ? "confirm_ok" : question.confirmName);
        confirm->get_style_context()->add_class(question.destructive ? "destructive-action" : "suggested-action");
        confirm->signal_clicked().connect([sheet, confirm, cancel, act = question.onConfirm] {
            if (!act) return sheet->close(true);
            // Both buttons are off while the action runs, so it cannot be started twice or
            // answered with a cancel halfway.
            confirm->set_sensitive(false);
            cancel->set_sensitive(false);
            // The sheet may close before the action ends. The continuation holds it weakly and
            // touches the raw button pointers only once it is known to be open.
            std::weak_ptr<Sheet<bool>> weak = sheet;
            act().then([weak, confirm, cancel](const std::optional<std::string>& failure) {
                auto open = weak.lock();
                if (!open || !open->isOpen()) return;
                // No failure text means success. Otherwise the sheet stays open and both buttons
                // come back for another try.
                if (!failure) return open->close(true);
                confirm->set_sensitive(true);
                cancel->set_sensitive(true);
            });
        });
        buttons->pack_start(*cancel, Gtk::PACK_SHRINK);
        buttons->pack_start(*confirm, Gtk::PACK_SHRINK);
        auto* frame = Gtk::make_managed<BrametBottomSheetFrame>(
            l10n, BrametBottomSheetFrame::Parts{.title = question.title,
                                                .subtitle = question.message.empty() ? std::nullopt
                                                                                     : std::optional(question.message),
                                                .body = buttons});
        if (!question.name.empty()) frame->set_name(question.name);
        return *frame;
    });
    // A sheet that ends without a value counts as a no.
    opened.then([answer](const std::optional<bool>& v) { answer.complete(v.value_or(false)); });
    return answer;
}

}  // namespace bramet
