#include "features/setlists/presentation/views/setlist_add_songs_sheet.hpp"

#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <string_view>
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
#include "core/presentation/widgets/selection_disc_cache.hpp"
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

// The first place at or after `from` where `needle` (not empty) starts in
// `text`, or npos. Sixteen places a step where SSE2 is there: a place is
// tried only when both the needle's first and last bytes sit where they
// would (no call a place), and only those are compared.
std::size_t addSongsFind(std::string_view text, std::size_t from, std::string_view needle) {
    const std::size_t n = needle.size();
    if (text.size() < n) return std::string_view::npos;
    const std::size_t starts = text.size() - n + 1;  // places a match can start at
    std::size_t at = from;
#if defined(__SSE2__)
    const char* base = text.data();
    const __m128i first = _mm_set1_epi8(needle.front());
    const __m128i last = _mm_set1_epi8(needle.back());
    for (; at + 16 <= starts; at += 16) {
        const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + at));
        const __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + at + n - 1));
        auto mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(heads, first), _mm_cmpeq_epi8(tails, last))));
        while (mask != 0) {
            const std::size_t place = at + static_cast<std::size_t>(__builtin_ctz(mask));
            if (n <= 2 || std::memcmp(base + place + 1, needle.data() + 1, n - 2) == 0) return place;
            mask &= mask - 1;
        }
    }
#endif
    if (at >= starts) return std::string_view::npos;
    return text.find(needle, at);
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

void SetlistSongSearch::setQuery(const std::string& query) {
    if (_primed && query == _query) return;
    _primed = true;
    _query = query;
    _blank = text::trim(query).empty();
    _loweredQuery = _blank ? std::string() : text::toLower(query);
}

void SetlistSongSearch::prepare() {
    if (_prepared || !_list) return;
    _prepared = true;
    _starts.reserve(_list->size() + 1);
    _artists.reserve(_list->size());
    for (const Score& score : *_list) {
        _starts.push_back(static_cast<std::uint32_t>(_text.size()));
        _text += text::toLower(score.title());
        _text.push_back('\0');
        _artists.push_back(static_cast<std::uint32_t>(_text.size()));
        if (score.artist()) _text += text::toLower(*score.artist());
        _text.push_back('\0');
    }
    _starts.push_back(static_cast<std::uint32_t>(_text.size()));
}

bool SetlistSongSearch::placeMatches(std::size_t place) const {
    const char* base = _text.data();
    const std::string& query = _loweredQuery;
    if (query.find('\0') != std::string::npos) {
        // A NUL in the query could match across the separators: title and artist apart.
        const std::string_view title(base + _starts[place], _artists[place] - 1 - _starts[place]);
        const std::string_view artist(base + _artists[place], _starts[place + 1] - 1 - _artists[place]);
        return title.find(query) != std::string_view::npos || artist.find(query) != std::string_view::npos;
    }
    if (query.empty()) return true;
    return addSongsFind(std::string_view(base + _starts[place], _starts[place + 1] - _starts[place]), 0, query) !=
           std::string_view::npos;
}

void SetlistSongSearch::markMatches(const std::string& query, std::vector<std::uint8_t>& matched) {
    setQuery(query);
    const std::size_t count = _list ? _list->size() : 0;
    if (_blank || _loweredQuery.empty()) {
        std::fill(matched.begin(), matched.begin() + static_cast<std::ptrdiff_t>(count), std::uint8_t{1});
        return;
    }
    prepare();
    const std::string& needle = _loweredQuery;
    if (needle.find('\0') != std::string::npos) {
        for (std::size_t place = 0; place < count; ++place) matched[place] = placeMatches(place) ? 1 : 0;
        return;
    }
    const std::string_view text(_text);
    std::size_t at = 0;
    std::size_t place = 0;
    while (true) {
        const std::size_t hit = addSongsFind(text, at, needle);
        if (hit == std::string_view::npos) break;
        // Hits come in list order: the place only moves on.
        while (_starts[place + 1] <= hit) ++place;
        matched[place] = 1;
        at = _starts[place + 1];
    }
}

bool SetlistSongSearch::operator()(const Score& score, const std::string& query) {
    setQuery(query);
    if (_blank) return true;
    if (auto place = addSongsPlaceInList(_list.get(), score)) {
        prepare();
        return placeMatches(*place);
    }
    auto it = _lower.find(score.uuid());
    if (it == _lower.end()) {
        it = _lower
                 .emplace(score.uuid(), Lowered{text::toLower(score.title()),
                                                score.artist() ? text::toLower(*score.artist()) : std::string()})
                 .first;
    }
    return containsText(it->second.title, _loweredQuery) || containsText(it->second.artist, _loweredQuery);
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
    config.searchAll = [search = std::make_shared<SetlistSongSearch>(library)](
                           const std::vector<Score>& items, const std::string& query, std::vector<std::uint8_t>& matched) {
        if (&items == search->list()) return search->markMatches(query, matched);
        for (std::size_t i = 0; i < items.size(); ++i) matched[i] = (*search)(items[i], query) ? 1 : 0;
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
    auto discs = std::make_shared<SelectionDiscCache>();
    config.paintRow = [theme = &_scope.get(themeDataProvider), cache, discs, unknown, covers, inSet, inSetNote](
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
        discs->paint(cr, canvas, state.width - 32, state.height / 2, 16, position, true);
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
