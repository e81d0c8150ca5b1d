#include "features/setlists/presentation/views/setlist_add_songs_sheet.hpp"

#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <unordered_set>

#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/presentation/widgets/selection_picker_sheet.hpp"
#include "core/text/text.hpp"
#include "core/theme/theme_providers.hpp"
#include "features/songs/presentation/library_providers.hpp"
#include "features/songs/presentation/score_list_controller.hpp"
#include "features/library/presentation/score_row_painter.hpp"
#include "features/songs/presentation/tag_list_controller.hpp"
#include "features/library/presentation/tags/tag_filter_chip.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "core/providers/app_providers.hpp"
#include "features/setlists/presentation/providers/setlist_detail_controller.hpp"
#include "features/setlists/presentation/providers/setlists_provider.hpp"
#include "core/presentation/widgets/selection_picker_view.hpp"
#include "core/presentation/widgets/virtual_list.hpp"
#include "features/setlists/presentation/utils/setlist_feedback.hpp"
#include "features/setlists/presentation/widgets/setlist_new_song_entry.hpp"
#include "l10n/app_messages_provider.hpp"
#include "l10n/pick.hpp"

namespace bramet {

namespace {

using Picker = SelectionPickerSheet<Score, std::string>;

const AppLocalizations& addSongsL10nOf(ProviderScope& scope) { return scope.get(appMessagesProvider).current(); }

bool containsText(const std::string& haystack, const std::string& needle) {
    return haystack.find(needle) != std::string::npos;
}

// The place of `score` in `list` when it is one of the list's own records.
std::optional<std::size_t> addSongsPlaceInList(const std::vector<Score>* list, const Score& score) {
    if (!list || list->empty()) return std::nullopt;
    const Score* first = list->data();
    const Score* end = first + list->size();
    if (std::less<const Score*>{}(&score, first) || !std::less<const Score*>{}(&score, end)) return std::nullopt;
    return static_cast<std::size_t>(&score - first);
}

}  // namespace

const std::string& LowerTitleOrder::of(const Score& score) {
    if (auto place = addSongsPlaceInList(_list.get(), score)) {
        if (_byPlace.empty()) _byPlace.resize(_list->size());
        auto& slot = _byPlace[*place];
        if (!slot) slot = text::toLower(score.title());
        return *slot;
    }
    auto it = _lower.find(score.uuid());
    if (it == _lower.end()) it = _lower.emplace(score.uuid(), text::toLower(score.title())).first;
    return it->second;
}

bool LowerTitleOrder::operator()(const Score& a, const Score& b) {
    const auto& la = of(a);
    const auto& lb = of(b);
    if (la != lb) return la < lb;
    // Songs of one title keep one order between emissions.
    return a.uuid() < b.uuid();
}

bool setlistSongMatches(const Score& score, const std::string& query) {
    if (text::trim(query).empty()) return true;
    const std::string lowered = text::toLower(query);
    if (containsText(text::toLower(score.title()), lowered)) return true;
    return score.artist() && containsText(text::toLower(*score.artist()), lowered);
}

const SetlistSongSearch::Lowered& SetlistSongSearch::loweredOf(const Score& score) {
    auto lower = [](const Score& s) {
        return Lowered{text::toLower(s.title()), s.artist() ? text::toLower(*s.artist()) : std::string()};
    };
    if (auto place = addSongsPlaceInList(_list.get(), score)) {
        if (_byPlace.empty()) _byPlace.resize(_list->size());
        auto& slot = _byPlace[*place];
        if (!slot) slot = lower(score);
        return *slot;
    }
    auto it = _lower.find(score.uuid());
    if (it == _lower.end()) it = _lower.emplace(score.uuid(), lower(score)).first;
    return it->second;
}

bool SetlistSongSearch::operator()(const Score& score, const std::string& query) {
    if (!_primed || query != _query) {
        _primed = true;
        _query = query;
        _blank = text::trim(query).empty();
        _loweredQuery = _blank ? std::string() : text::toLower(query);
    }
    if (_blank) return true;
    const Lowered& lowered = loweredOf(score);
    return containsText(lowered.title, _loweredQuery) || containsText(lowered.artist, _loweredQuery);
}

SetlistAddSongsSheet::SetlistAddSongsSheet(ProviderScope& scope, std::string setlistUuid,
                                           SheetRef<std::vector<std::string>> sheet, MissingSong addMissingSong)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      _scope(scope),
      _uuid(std::move(setlistUuid)),
      _sheet(std::move(sheet)),
      _addMissingSong(std::move(addMissingSong)) {
    set_name("setlist_add_songs_sheet");
    _subscriptions += scope.get(scoreListControllerProvider).state().signalChanged().connect(
        sigc::hide(sigc::mem_fun(*this, &SetlistAddSongsSheet::follow)));
    follow();
}

SetlistAddSongsSheet::~SetlistAddSongsSheet() { *_alive = false; }

std::string SetlistAddSongsSheet::state() const {
    if (_picker) return "picker";
    return _placeholder && _placeholder->get_name() == "setlist_add_songs_error" ? "error" : "loading";
}

void SetlistAddSongsSheet::follow() {
    // The first library list known makes the picker; its selection lives as
    // long as the sheet, so later lists do not rebuild it.
    if (_picker) return;
    const auto& library = _scope.get(scoreListControllerProvider).value();
    if (library.hasData()) {
        buildPicker();
        return;
    }
    if (_placeholder) remove(*_placeholder);
    if (library.hasError()) {
        auto* error = Gtk::make_managed<Gtk::Label>(setlistErrorText(_scope, library.errorCause()));
        error->set_name("setlist_add_songs_error");
        error->set_line_wrap(true);
        error->set_justify(Gtk::JUSTIFY_CENTER);
        _placeholder = error;
    } else {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_name("setlist_add_songs_loading");
        spinner->start();
        _placeholder = spinner;
    }
    _placeholder->set_size_request(-1, 300);
    pack_start(*_placeholder, Gtk::PACK_EXPAND_WIDGET);
    show_all();
}

void SetlistAddSongsSheet::buildPicker() {
    if (_placeholder) {
        remove(*_placeholder);
        _placeholder = nullptr;
    }
    const AppLocalizations& l = addSongsL10nOf(_scope);
    auto library = *_scope.get(scoreListControllerProvider).value().value();
    Picker::Config config;
    config.title = pick(l, {"Add songs", "A\u00f1adir canciones", "Aggiungi brani"});
    config.searchHint = pick(l, {"Search songs...", "Buscar canciones...", "Cerca brani..."});
    config.items = library;
    config.keyOf = [](const Score& s) { return s.uuid(); };
    config.searchTest = [search = std::make_shared<SetlistSongSearch>(library)](const Score& s,
                                                                               const std::string& query) {
        return (*search)(s, query);
    };
    auto order = std::make_shared<LowerTitleOrder>(library);
    config.less = [order](const Score& a, const Score& b) { return (*order)(a, b); };
    config.confirmLabel = [scope = &_scope](std::size_t n) {
        return pick(addSongsL10nOf(*scope), {"Add ", "A\u00f1adir ", "Aggiungi "}) + std::to_string(n);
    };
    config.confirm = [scope = &_scope, uuid = _uuid](const std::vector<std::string>& uuids) {
        Pending<std::optional<std::string>> done;
        scope->get(setlistDetailControllerProvider, uuid).addScores(uuids, [done, scope](Outcome<std::monostate> outcome) {
            done.complete(outcome.ok() ? std::nullopt
                                       : std::optional<std::string>(setlistFailureSentence(*scope, outcome.error())));
        });
        return done;
    };
    config.onConfirmFailed = [scope = &_scope](const std::string& error) { showSetlistError(*scope, error); };
    config.rowExtent = ScoreRowPainter::kRowHeight;
    const std::string unknown = pick(l, {"Unknown Artist", "Artista desconocido", "Artista sconosciuto"});
    auto cache = std::make_shared<ScoreRowPaintCache>();
    const bool covers = _scope.get(appSettingsProvider).showCovers().get();
    // Songs the setlist already holds say so: adding one again makes it twice.
    auto inSet = std::make_shared<std::unordered_set<std::string>>();
    auto entries = _scope.share(setlistDetailProvider, _uuid);
    auto readEntries = [inSet, entries = entries.get()] {
        inSet->clear();
        if (const auto& items = entries->value().value()) {
            for (const auto& item : *items) {
                if (item.kind == SetlistItemKind::song && item.scoreUuid) inSet->insert(*item.scoreUuid);
            }
        }
    };
    readEntries();
    _subscriptions += entries->state().signalChanged().connect(sigc::hide([this, readEntries] {
        readEntries();
        if (_picker) _picker->list().queue_draw();
    }));
    _keep = entries;
    const std::string inSetNote = pick(l, {" \u00b7 In the setlist", " \u00b7 En la setlist", " \u00b7 Nella scaletta"});
    config.rowName = [inSet, inSetNote](const Score& s) {
        return inSet->contains(s.uuid()) ? s.title() + inSetNote : s.title();
    };
    config.paintRow = [theme = &_scope.get(themeDataProvider), cache, unknown, covers, inSet, inSetNote](
                          const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& canvas, const Score& score,
                          std::optional<std::size_t> position, const VirtualList::RowState& state) {
        auto data = theme->get();
        if (!data) return;
        ScoreRowContent row;
        row.title = score.title();
        row.artist = score.artist() && !text::trim(*score.artist()).empty() ? *score.artist() : unknown;
        row.showCovers = covers;
        row.coverSeed = score.title();
        row.rightInset = 64;
        if (inSet->contains(score.uuid())) row.artistNote = inSetNote;
        ScoreRowPainter::paint(cr, state.width, state.height, row, *data, state.hovered, *cache);
        // The badge: the place in the selection, or a plus.
        paintSelectionDisc(cr, canvas, state.width - 32, state.height / 2, 16, position, true);
    };
    config.leadingRows = [this](std::function<std::string()> query,
                                std::function<std::vector<std::string>()> selection) {
        const AppLocalizations& l = addSongsL10nOf(_scope);
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        box->pack_start(*setlistNewSongRow(l, [this, query, selection] { addMissingSong(query(), selection()); }),
                        Gtk::PACK_SHRINK);
        box->pack_start(*setlistAddPauseRow(l, [this, selection] { addPause(selection()); }), Gtk::PACK_SHRINK);
        box->show_all();
        return box;
    };
    config.emptyBuilder = [this](const std::string& query, const std::vector<std::string>& selection) {
        return setlistMissingSong(addSongsL10nOf(_scope), query, [this, query, selection] { addMissingSong(query, selection); });
    };
    const auto& tags = _scope.get(tagListControllerProvider).value();
    if (tags.value() && *tags.value()) {
        auto theme = _scope.get(themeDataProvider).get();
        for (const auto& tag : **tags.value()) {
            SelectionPickerFilterChip<Score> chip;
            chip.id = tag.uuid;
            chip.label = tag.name;
            chip.test = [uuid = tag.uuid](const Score& s) {
                return std::find(s.tagIds().begin(), s.tagIds().end(), uuid) != s.tagIds().end();
            };
            chip.build = [theme, tag](std::function<void(bool)> changed) -> Gtk::Widget* {
                return Gtk::make_managed<TagFilterChip>(theme.get(), tag, false, std::move(changed));
            };
            config.filters.push_back(std::move(chip));
        }
    }
    _picker = Picker::build(l, std::move(config), [this](std::vector<std::string> keys) { _sheet->close(keys); });
    pack_start(*_picker, Gtk::PACK_EXPAND_WIDGET);
    show_all();
}

void SetlistAddSongsSheet::failed(const std::string& error) {
    _busy = false;
    showSetlistError(_scope, error);
}

void SetlistAddSongsSheet::addPause(std::vector<std::string> selection) {
    if (_busy) return;
    _busy = true;
    auto& controller = _scope.get(setlistDetailControllerProvider, _uuid);
    auto addBreak = [this, &controller, alive = _alive] {
        controller.addPause([this, alive](Outcome<SetlistItem> outcome) {
            if (!*alive) return;
            if (!outcome.ok()) return failed(setlistFailureSentence(_scope, outcome.error()));
            _sheet->dismiss();
        });
    };
    if (selection.empty()) return addBreak();
    controller.addScores(selection, [this, addBreak, alive = _alive](Outcome<std::monostate> outcome) {
        if (!*alive) return;
        if (!outcome.ok()) return failed(setlistFailureSentence(_scope, outcome.error()));
        addBreak();
    });
}

void SetlistAddSongsSheet::addMissingSong(std::string query, std::vector<std::string> selection) {
    if (_busy) return;
    _busy = true;
    auto finish = [this, query, alive = _alive] {
        auto next = _addMissingSong;
        _sheet->dismiss();
        if (next) next(query);
    };
    if (selection.empty()) return finish();
    _scope.get(setlistDetailControllerProvider, _uuid)
        .addScores(selection, [this, finish, alive = _alive](Outcome<std::monostate> outcome) {
            if (!*alive) return;
            if (!outcome.ok()) return failed(setlistFailureSentence(_scope, outcome.error()));
            finish();
        });
}

Pending<std::optional<std::vector<std::string>>> showSetlistAddSongsSheet(ProviderScope& scope,
                                                                          const std::string& setlistUuid,
                                                                          SetlistAddSongsSheet::MissingSong addMissing) {
    SheetOptions options;
    options.heightFraction = 0.85;
    return showBrametBottomSheet<std::vector<std::string>>(
        scope.get(sheetHostProvider),
        [&](SheetRef<std::vector<std::string>> sheet) -> Gtk::Widget& {
            return *Gtk::make_managed<SetlistAddSongsSheet>(scope, setlistUuid, sheet, std::move(addMissing));
        },
        options);
}

}  // namespace bramet
