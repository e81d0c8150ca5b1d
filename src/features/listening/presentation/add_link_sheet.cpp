/*
 * Asks for the address of a link and, if wanted, a name, and answers both once the address passes
 * the check. Each edit of the address runs detect, which works out the kind of link, sets the
 * error text and redraws the row with the kind's chip. Enter in either field and the add button
 * all end in submit, which checks again by itself. The handlers hold the shared state weakly; a
 * continuation on the sheet's result is what keeps it alive.
 */
#include "features/listening/presentation/add_link_sheet.hpp"

#include <gtkmm/button.h>
#include <gtkmm/revealer.h>

#include <memory>

#include "core/presentation/widgets/bottom_sheet_frame.hpp"
#include "core/presentation/widgets/labeled_text_field.hpp"
#include "core/text/text.hpp"
#include "core/theme/app_icon.hpp"
#include "features/listening/presentation/media_links_sheet_model.hpp"
#include "features/listening/presentation/media_links_texts.hpp"

namespace bramet {
namespace {

// The kind "other" has no platform to name and takes the general word for a link. For the rest, a
// link with only its kind filled in is enough to ask for the label.
std::string kindName(ScoreMediaKind kind, const AppLocalizations& l10n) {
    if (kind == ScoreMediaKind::other) return media_links_texts::link(l10n);
    return mediaLinkPlatformLabel(ScoreMediaLink{.kind = kind}, l10n);
}

Gtk::Button* iconTextButton(const std::string& icon, const std::string& text) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    row->pack_start(*Gtk::make_managed<AppIcon>(icon, 18), false, false);
    row->pack_start(*Gtk::make_managed<Gtk::Label>(text), false, false);
    row->set_halign(Gtk::ALIGN_CENTER);
    button->add(*row);
    return button;
}

// The sheet's state; lives as long as its widgets.
struct AddLinkState {
    SheetRef<AddLinkResult> sheet;
    const AppLocalizations* l10n = nullptr;
    MediaBadgeStyle style;
    LabeledTextField* address = nullptr;
    LabeledTextField* name = nullptr;
    Gtk::Box* nameRow = nullptr;
    Gtk::Box* chipRow = nullptr;
    Gtk::Button* giveName = nullptr;
    Gtk::Button* add = nullptr;
    // The kind found in the current address; none means the text is no usable link, which hides
    // the chip and disables the add button.
    std::optional<ScoreMediaKind> kind;

    // With changed false the error text is left alone, so opening the sheet can set up the row
    // without a complaint. Blank text is no error either: the field has merely not been filled
    // yet.
    void detect(bool changed) {
        const std::string text = address->text();
        kind = checkTypedLink(text).kind;
        if (changed) {
            address->setErrorText(!kind && !text::trim(text).empty() ? std::optional(media_links_texts::notAnAddress(*l10n))
                                                                     : std::nullopt);
        }
        refreshRow();
    }

    void refreshRow() {
        for (auto* child : chipRow->get_children()) {
            // The name button is packed once and has to survive each refresh; only the chip of the
            // previous kind goes.
            if (child != giveName) chipRow->remove(*child), delete child;
        }
        if (kind) {
            auto* chip = makeMediaKindChip(*kind, kindName(*kind, *l10n), style);
            chipRow->pack_start(*chip, false, false);
            chipRow->reorder_child(*chip, 0);
            chip->show_all();
        }
        // The button and the name row take turns, so the row's visibility has to be settled before
        // this runs.
        giveName->set_visible(!nameRow->get_visible());
        add->set_sensitive(kind.has_value());
    }

    // Hiding the row also empties the name, or submit would send a name the user can no longer
    // see. The focus moves last, since a hidden field cannot take it.
    void showName(bool shown) {
        if (!shown) name->setText("");
        nameRow->set_visible(shown);
        refreshRow();
        if (shown) name->field().grab_focus();
    }

    // Checks again because Enter gets here even while the add button is disabled. Unlike detect,
    // it reports a blank address as an error, for here the user has asked to go on.
    void submit() {
        const auto check = checkTypedLink(address->text());
        if (!check.address) {
            address->setErrorText(media_links_texts::notAnAddress(*l10n));
            return;
        }
        // A name of blanks alone is answered as no name, not as an empty one.
        std::string typed = text::trim(name->text());
        sheet->close({*check.address, typed.empty() ? std::nullopt : std::optional(typed)});
    }
};

}  // namespace

Pending<std::optional<AddLinkResult>> AddLinkSheet::show(SheetHost& host, const AppLocalizations& l10n,
                                                         std::optional<std::string> initialAddress,
                                                         MediaBadgeStyle style) {
    return showBrametBottomSheet<AddLinkResult>(host, [&](SheetRef<AddLinkResult> sheet) -> Gtk::Widget& {
        auto state = std::make_shared<AddLinkState>();
        state->sheet = sheet;
        // Only the address of the texts is kept, so the caller must keep them alive while the
        // sheet is open.
        state->l10n = &l10n;
        state->style = style;
        auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
        body->set_name("add_link_body");
        // Handlers that held the state strongly would keep it for as long as their widgets; with a
        // weak pointer they do nothing once it is released.
        std::weak_ptr<AddLinkState> weak = state;
        state->address = Gtk::make_managed<LabeledTextField>(LabeledTextField::Parts{
            .label = media_links_texts::link(l10n),
            .hint = media_links_texts::pasteHint(l10n),
            .autofocus = true,
            .onChanged = [weak](const std::string&) {
                if (auto s = weak.lock()) s->detect(true);
            },
            .onSubmit = [weak](const std::string&) {
                if (auto s = weak.lock()) s->submit();
            }});
        state->address->set_name("add_link_address");
        body->pack_start(*state->address, false, false);

        state->chipRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        state->giveName = iconTextButton("label", media_links_texts::giveName(l10n));
        state->giveName->set_name("add_link_give_name");
        state->giveName->get_style_context()->add_class("flat");
        state->giveName->signal_clicked().connect([weak] {
            if (auto s = weak.lock()) s->showName(true);
        });
        state->chipRow->pack_end(*state->giveName, false, false);
        body->pack_start(*state->chipRow, false, false);

        state->nameRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        state->name = Gtk::make_managed<LabeledTextField>(LabeledTextField::Parts{
            .label = media_links_texts::name(l10n), .hint = media_links_texts::nameHint(l10n), .onSubmit = [weak](const std::string&) {
                if (auto s = weak.lock()) s->submit();
            }});
        state->name->set_name("add_link_name");
        auto* dropName = Gtk::make_managed<Gtk::Button>();
        dropName->add(*Gtk::make_managed<AppIcon>("close", 20));
        dropName->set_tooltip_text(media_links_texts::removeName(l10n));
        dropName->set_name("add_link_remove_name");
        dropName->get_style_context()->add_class("flat");
        dropName->set_valign(Gtk::ALIGN_CENTER);
        dropName->signal_clicked().connect([weak] {
            if (auto s = weak.lock()) s->showName(false);
        });
        state->nameRow->pack_start(*state->name, true, true);
        state->nameRow->pack_start(*dropName, false, false);
        // A show_all from a parent would otherwise reveal the row at the start. Its children are
        // shown now because showName later makes only the row itself visible.
        state->nameRow->set_no_show_all(true);
        state->nameRow->show_all_children();
        body->pack_start(*state->nameRow, false, false);

        state->add = iconTextButton("add", media_links_texts::add(l10n));
        state->add->set_name("add_link_add");
        state->add->get_style_context()->add_class("suggested-action");
        state->add->signal_clicked().connect([weak] {
            if (auto s = weak.lock()) s->submit();
        });
        body->pack_start(*state->add, false, false);

        if (initialAddress) state->address->setText(*initialAddress);
        // Runs once all widgets are in place, as it touches the chip row, the name row and the add
        // button. A given address gets its chip straight away; with an empty field the add button
        // starts disabled.
        state->detect(false);
        // The state lives until the sheet has its answer; later taps find nothing.
        sheet->result().then([state](const std::optional<AddLinkResult>&) {});
        return *Gtk::make_managed<BrametBottomSheetFrame>(
            l10n, BrametBottomSheetFrame::Parts{
                      .title = media_links_texts::addLinkTitle(l10n), .subtitle = media_links_texts::addLinkSubtitle(l10n), .body = body});
    });
}

}  // namespace bramet
