/*
 * Builds the bottom sheet where a song's links are listed, removed, restored and added, and hands
 * the resulting list back on closing. show() creates a shared LinksSheetState, which draws into
 * one root box either the cards of the model's slots or the ways of adding. Button clicks post a
 * step to the idle loop; the step changes the model or the view, and the widgets are drawn again
 * from that. Pickers, title lookups and the add-link form answer through callbacks that hold the
 * state weakly and check that the sheet is still open. On closing, audio copies absent from the
 * result are discarded.
 */
#include "features/listening/presentation/score_media_links_sheet.hpp"

#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>

#include <memory>

#include "core/presentation/widgets/bottom_sheet_action_card.hpp"
#include "core/presentation/widgets/bottom_sheet_frame.hpp"
#include "core/presentation/widgets/screen_css.hpp"
#include "core/presentation/widgets/style_colors.hpp"
#include "core/theme/app_icon.hpp"
#include "features/songs/domain/utils/media/media_link_parser.hpp"
#include "features/listening/presentation/add_link_sheet.hpp"
#include "features/listening/presentation/media_links_sheet_model.hpp"
#include "features/listening/presentation/media_links_texts.hpp"

namespace bramet {
namespace {

constexpr const char* kScoreMediaLinksSheetCss = R"(
.media-link-card { background-color: @surface_container_high; border-radius: 16px; padding: 10px 6px 10px 12px; }
.media-link-card.removed { background-color: @surface_container; }
.media-link-card .subtitle { color: @on_surface_variant; }
.media-links-add { background-image: none; background-color: @secondary_container; color: @on_secondary_container;
                   border-radius: 20px; padding: 10px; border-width: 0; box-shadow: none; }
)";

enum class AddChoice { search, paste, audio };

// State of one open sheet. The close handler in show() holds it strongly, while the callbacks of
// widgets and services hold weak references, so a late answer finds either a live state or
// nothing. It must be created through make_shared: weak_from_this() is empty otherwise, and clicks
// would be dropped.
struct LinksSheetState : std::enable_shared_from_this<LinksSheetState> {
    // Borrowed, like l10n below: both must outlive the sheet, since rebuilds and later answers
    // read them.
    SheetHost* host = nullptr;
    const AppLocalizations* l10n = nullptr;
    ScoreMediaLinksBottomSheet::Options options;
    MediaLinksSheetServices services;
    SheetRef<MediaLinksSheetResult> sheet;
    MediaLinksSheetModel model{{}};
    std::vector<std::string> ownCopies;  // audio files copied while the sheet was open
    // True when the ways of adding were opened from the list. It stays false for an empty list,
    // where rebuild() shows the same cards as the main view, without a Back button.
    bool choosing = false;
    Gtk::Box* root = nullptr;
    // One box per slot, in slot order, so cardHolders[2] shows model.slots()[2]. Empty while
    // choosing is true.
    std::vector<Gtk::Box*> cardHolders;

    bool shown() const { return sheet && sheet->isOpen(); }
    bool canSearch() const { return options.searchQuery && services.pickYoutubeVideo; }

    // Draws the whole sheet anew from choosing and the model. cardHolders is cleared together with
    // the old children, as its pointers lead to boxes inside the removed frame.
    void rebuild() {
        for (auto* child : root->get_children()) root->remove(*child), delete child;
        cardHolders.clear();
        auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        BrametBottomSheetFrame::Parts parts;
        parts.body = body;
        if (choosing) {
            parts.title = media_links_texts::addSomething(*l10n);
            parts.onBack = [weak = weak_from_this()] {
                if (auto s = weak.lock()) s->later([](LinksSheetState& st) { st.setChoosing(false); });
            };
            addChoiceCards(*body, false);
        } else {
            parts.title = media_links_texts::title(*l10n);
            parts.subtitle = media_links_texts::subtitle(*l10n);
            // Removed slots still count here: after its last link is removed the sheet keeps
            // showing the list, so the undo button stays within reach.
            if (model.slots().empty()) {
                addChoiceCards(*body, true);
            } else {
                for (std::size_t i = 0; i < model.slots().size(); ++i) {
                    auto* holder = Gtk::make_managed<Gtk::Box>();
                    // The holder has to be registered before fillCard(i), which looks it up by
                    // index and returns early if it is not there. The extra box lets one card be
                    // redrawn later while its neighbours stay.
                    cardHolders.push_back(holder);
                    body->pack_start(*holder, false, false);
                    fillCard(i);
                }
                body->pack_start(*Gtk::make_managed<Gtk::Separator>(), false, false, 4);
                auto* add = Gtk::make_managed<Gtk::Button>();
                auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
                row->set_halign(Gtk::ALIGN_CENTER);
                row->pack_start(*Gtk::make_managed<AppIcon>("add", 20), false, false);
                row->pack_start(*Gtk::make_managed<Gtk::Label>(media_links_texts::addSomething(*l10n)), false, false);
                add->add(*row);
                add->set_name("media_links_add");
                add->get_style_context()->add_class("media-links-add");
                add->signal_clicked().connect([weak = weak_from_this()] {
                    if (auto s = weak.lock()) s->later([](LinksSheetState& st) { st.setChoosing(true); });
                });
                body->pack_start(*add, false, false);
            }
        }
        auto* frame = Gtk::make_managed<BrametBottomSheetFrame>(*l10n, std::move(parts));
        root->pack_start(*frame, true, true);
        root->show_all();
    }

    // Buttons change the view from inside their own click: the old widgets
    // go on the next idle, never under the handler that is still running.
    void later(std::function<void(LinksSheetState&)> step) {
        // The step is dropped if the sheet closes between the click and the idle call. It gets the
        // state as an argument, so it need not capture it and keep it alive.
        Glib::signal_idle().connect_once([weak = weak_from_this(), step = std::move(step)] {
            if (auto s = weak.lock(); s && s->shown()) step(*s);
        });
    }

    void setChoosing(bool value) {
        choosing = value;
        rebuild();
    }

    void addChoiceCards(Gtk::Box& body, bool highlightAudio) {
        auto card = [&](AddChoice way, const char* icon, std::string title, std::string subtitle, const char* bg,
                        const char* fg, const char* name) {
            auto* c = Gtk::make_managed<BrametBottomSheetActionCard>(BrametBottomSheetActionCard::Parts{
                .iconName = icon,
                .title = std::move(title),
                .subtitle = std::move(subtitle),
                .accentBackground = styleColor(*host, bg),
                .accentForeground = styleColor(*host, fg),
                .onTap = [weak = weak_from_this(), way] {
                    // choose() starts by rebuilding the sheet, which deletes this very card, so it
                    // has to wait until the tap handler has returned.
                    if (auto s = weak.lock()) s->later([way](LinksSheetState& st) { st.choose(way); });
                }});
            c->set_name(name);
            body.pack_start(*c, false, false);
        };
        if (canSearch()) {
            card(AddChoice::search, "edit-find-symbolic", media_links_texts::searchTitle(*l10n), media_links_texts::searchSubtitle(*l10n),
                 "primary_container", "on_primary_container", "media_links_search");
        }
        card(AddChoice::paste, "edit-paste-symbolic", media_links_texts::pasteTitle(*l10n), media_links_texts::pasteSubtitle(*l10n),
             "surface_container_highest", "on_surface", "media_links_paste");
        card(AddChoice::audio, "audio-x-generic-symbolic", media_links_texts::audioTitle(*l10n), media_links_texts::audioSubtitle(*l10n),
             highlightAudio ? "tertiary_container" : "surface_container_highest",
             highlightAudio ? "on_tertiary_container" : "on_surface", "media_links_audio");
    }

    // Redraws one card in place from its slot. While the choices are shown it does nothing: there
    // are no holders then, and the next rebuild() of the list draws the slot with its current
    // data.
    void fillCard(std::size_t index) {
        if (choosing || index >= cardHolders.size()) return;
        auto* holder = cardHolders[index];
        for (auto* child : holder->get_children()) holder->remove(*child), delete child;
        const MediaLinkSlot& slot = model.slots()[index];
        auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        card->set_name(slot.removed ? "media_link_card_removed" : "media_link_card");
        card->get_style_context()->add_class("media-link-card");
        card->get_style_context()->add_class("ink-outline");
        if (slot.removed) card->get_style_context()->add_class("removed");
        card->pack_start(*(slot.removed ? makeRemovedLinkBadge() : makeMediaLinkBadge(slot.link.kind, options.style)),
                         false, false);
        auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        texts->set_valign(Gtk::ALIGN_CENTER);
        auto* title = Gtk::make_managed<Gtk::Label>();
        // set_markup() parses its text, so a title such as Rock & Roll has to be escaped first; a
        // bare ampersand or angle bracket would make the parsing fail.
        const std::string escaped = Glib::Markup::escape_text(slot.link.displayLabel());
        title->set_markup(slot.removed ? "<b><s>" + escaped + "</s></b>" : "<b>" + escaped + "</b>");
        title->set_name("media_link_title");
        auto* subtitle = Gtk::make_managed<Gtk::Label>(slot.removed ? media_links_texts::removed(*l10n)
                                                                    : mediaLinkSubtitle(slot.link, *l10n));
        subtitle->set_name("media_link_subtitle");
        subtitle->get_style_context()->add_class("subtitle");
        for (auto* label : {title, subtitle}) {
            label->set_xalign(0);
            label->set_ellipsize(Pango::ELLIPSIZE_END);
            label->set_single_line_mode(true);
            texts->pack_start(*label, false, false);
        }
        card->pack_start(*texts, true, true);
        auto* trailing = Gtk::make_managed<Gtk::Button>();
        trailing->get_style_context()->add_class("flat");
        trailing->set_valign(Gtk::ALIGN_CENTER);
        if (slot.removed) {
            trailing->set_label(media_links_texts::undo(*l10n));
            trailing->set_name("media_link_undo");
        } else {
            trailing->add(*Gtk::make_managed<AppIcon>("close", 20));
            trailing->set_tooltip_text(media_links_texts::remove(*l10n));
            trailing->set_name("media_link_remove");
        }
        // The wanted state is fixed when the card is drawn. Two quick clicks on the close button
        // both ask for removed = true, so the second does not toggle the first one back.
        trailing->signal_clicked().connect([weak = weak_from_this(), index, removed = !slot.removed] {
            if (auto s = weak.lock()) {
                s->later([index, removed](LinksSheetState& st) {
                    st.model.setRemoved(index, removed);
                    st.fillCard(index);
                });
            }
        });
        card->pack_start(*trailing, false, false);
        holder->pack_start(*card, true, true);
        holder->show_all();
    }

    // Returns to the list before starting the chosen way. The answer may come much later, and with
    // choosing false added() can draw the new card at once.
    void choose(AddChoice way) {
        setChoosing(false);
        switch (way) {
            case AddChoice::search:
                return searchOnYoutube();
            case AddChoice::paste:
                return pasteLink();
            case AddChoice::audio:
                return addAudioFile();
        }
    }

    void searchOnYoutube() {
        if (!canSearch()) return;
        // No id means nothing was picked, and the links stay as they are. Without watchAddressOf
        // the address is formed here: the id abc gives one ending in watch?v=abc.
        services.pickYoutubeVideo(*options.searchQuery, [weak = weak_from_this()](std::optional<std::string> id) {
            auto s = weak.lock();
            if (!s || !s->shown() || !id) return;
            const std::string url = s->services.watchAddressOf ? s->services.watchAddressOf(*id)
                                                               : "https://www.youtube.com/watch?v=" + *id;
            s->added({.kind = ScoreMediaKind::youtube, .url = url});
        });
    }

    // Waits twice: first for the clipboard text, then for the form. The clipboard merely prefills
    // the form, which also opens when there is no text or no reader for it.
    void pasteLink() {
        auto open = [weak = weak_from_this()](std::optional<std::string> text) {
            auto s = weak.lock();
            if (!s || !s->shown()) return;
            std::optional<std::string> initial;
            if (text) initial = MediaLinkParser::firstLinkIn(*text);
            AddLinkSheet::show(*s->host, *s->l10n, initial, s->options.style)
                .then([weak](const std::optional<AddLinkResult>& result) {
                    // Looked up again, because this sheet can close while the form is still open.
                    auto s = weak.lock();
                    if (!s || !s->shown() || !result) return;
                    s->added({.kind = MediaLinkParser::kindOf(result->address),
                              .url = result->address,
                              .label = result->name});
                });
        };
        if (services.readClipboardText) {
            services.readClipboardText(open);
        } else {
            open(std::nullopt);
        }
    }

    void addAudioFile() {
        if (!services.pickAudio) return;
        // The answer may come after the sheet and its state are gone: what it
        // needs then is taken along.
        services.pickAudio([weak = weak_from_this(), showMessage = services.showMessage,
                            discard = services.discardAudioCopy, message = media_links_texts::cannotCopy(*l10n)](
                               std::optional<PickedAudioResult> picked, std::exception_ptr error) {
            // Handled before the state is looked up, so a failed copy is reported even after the
            // sheet has closed.
            if (error) {
                if (showMessage) showMessage(message);
                return;
            }
            if (!picked) return;
            auto s = weak.lock();
            if (!s || !s->shown()) {
                // Nobody will keep this copy.
                if (discard) discard(picked->path);
                return;
            }
            // From here on the sheet answers for this copy: if its link is not in the result,
            // discardUnkept() finds the path here. The link's url must be the same string, as the
            // two are matched by it.
            s->ownCopies.push_back(picked->path);
            s->added({.kind = ScoreMediaKind::localAudio, .url = picked->path, .label = picked->fileName});
        });
    }

    // Common end of the three ways of adding. With playOnAdd the sheet closes with the new link as
    // the one to play, and neither a redraw nor a title lookup follows.
    void added(ScoreMediaLink link) {
        const std::size_t index = model.add(std::move(link));
        if (options.playOnAdd) {
            sheet->close({model.keptLinks(), model.slots()[index].link});
            return;
        }
        // If the choices were opened again while the answer was on its way, that view is left
        // alone; going back rebuilds the list and shows the new slot.
        if (!choosing) rebuild();
        nameSlot(index);
    }

    // Looks up a title for a slot whose link wants one. The answer finds the slot by index, which
    // relies on slots keeping their place: removing a link marks its slot instead of erasing it.
    void nameSlot(std::size_t index) {
        if (!services.titleOf || !services.needsTitle) return;
        // A copy, so the lookup is not handed a reference into the model, whose slots can change
        // before the answer comes.
        const ScoreMediaLink link = model.slots()[index].link;
        if (!services.needsTitle(link)) return;
        services.titleOf(link, [weak = weak_from_this(), index](std::optional<std::string> title) {
            auto s = weak.lock();
            if (!s || !s->shown() || !title) return;
            s->model.name(index, *title);
            s->fillCard(index);
        });
    }

    // The copies this sheet made that the caller will not keep.
    void discardUnkept(const std::vector<ScoreMediaLink>& kept) {
        if (!services.discardAudioCopy) return;
        // With copies a.mp3 and b.mp3 and a result that names just a.mp3, b.mp3 is discarded.
        // Audio links that came in through the options are not in ownCopies and are left to the
        // caller.
        for (const auto& path : ownCopies) {
            bool keptIt = false;
            for (const auto& link : kept) keptIt = keptIt || link.url == path;
            if (!keptIt) services.discardAudioCopy(path);
        }
    }
};

}  // namespace

Pending<std::optional<MediaLinksSheetResult>> ScoreMediaLinksBottomSheet::show(SheetHost& host,
                                                                                const AppLocalizations& l10n,
                                                                                Options options,
                                                                                MediaLinksSheetServices services) {
    installScreenCss(host, "media_links_sheet", kScoreMediaLinksSheetCss);
    auto state = std::make_shared<LinksSheetState>();
    state->host = &host;
    state->l10n = &l10n;
    // Must come before options is moved from on the next line, or the model would start from an
    // emptied list.
    state->model = MediaLinksSheetModel(options.links);
    state->options = std::move(options);
    state->services = std::move(services);
    std::weak_ptr<LinksSheetState> weak = state;
    SheetOptions sheetOptions;
    // Esc in the choices view only goes back to the list.
    sheetOptions.onEscape = [weak] {
        auto s = weak.lock();
        // For an empty list the choices are shown with choosing false, so Esc is not taken here,
        // just as in the list of cards.
        if (!s || !s->choosing) return false;
        s->setChoosing(false);
        return true;
    };
    auto inner = showBrametBottomSheet<MediaLinksSheetResult>(
        host,
        [&](SheetRef<MediaLinksSheetResult> sheet) -> Gtk::Widget& {
            state->sheet = sheet;
            state->root = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
            state->root->set_name("media_links_sheet");
            state->rebuild();
            return *state->root;
        },
        sheetOptions);
    // Started once the sheet is set up, because a title that comes back at once is ignored unless
    // shown() is true.
    for (std::size_t i = 0; i < state->model.slots().size(); ++i) state->nameSlot(i);
    // The sheet's own result may be empty, so callers get this second one, which is completed with
    // a list of links in either case.
    Pending<std::optional<MediaLinksSheetResult>> outer;
    // Closing without a result of its own still hands back the kept links.
    inner.then([state, outer](const std::optional<MediaLinksSheetResult>& result) {
        // The captured state keeps the model alive up to this point. A result given by added() is
        // used as it is; otherwise nothing is set to play.
        MediaLinksSheetResult given = result ? *result : MediaLinksSheetResult{state->model.keptLinks(), std::nullopt};
        state->discardUnkept(given.links);
        outer.complete(std::move(given));
    });
    return outer;
}

// The answer normally comes later from the main loop, but without a clipboard it is called before
// this function returns. Empty text is reported as none, so callers have one case to test.
void readSystemClipboardText(MediaLinksSheetServices::TextAnswer answer) {
    auto clipboard = Gtk::Clipboard::get();
    if (!clipboard) return answer(std::nullopt);
    clipboard->request_text([answer](const Glib::ustring& text) {
        if (text.empty()) return answer(std::nullopt);
        answer(std::string(text));
    });
}

}  // namespace bramet
