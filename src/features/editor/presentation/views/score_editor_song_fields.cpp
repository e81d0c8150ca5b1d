// The editor screen's song fields beyond title and artist: the collection
// pill and the booklet number with its duplicate line, the listening chip,
// the song's tags and the tag picker.

#include <algorithm>

#include <glibmm/markup.h>
#include <gtkmm/stylecontext.h>

#include "core/text/text.hpp"
#include "core/theme/app_colors.hpp"
#include "features/songs/domain/booklet_number.hpp"
#include "features/collections/domain/collection.hpp"
#include "features/editor/presentation/editor_texts.hpp"
#include "features/editor/presentation/views/score_editor_view.hpp"
#include "features/editor/presentation/widgets/editor_value_chip.hpp"
#include "features/songs/presentation/fields/field_sheet_parts.hpp"
#include "features/songs/presentation/fields/time_signature_sheet.hpp"
#include "features/songs/presentation/tag_list_controller.hpp"
#include "features/listening/presentation/score_media_links_sheet.hpp"

namespace bramet {

// Wires the song's own fields to the sources they are drawn from, each of which is optional. The
// handlers ignore the value they are sent: the refresh methods read the sources again and combine
// them with what the editor holds in _collectionUuid, _tagIds, _mediaLinks and _lastBooklet. User
// edits take the other path, where a picker's answer changes one of those fields, marks the song
// dirty and then calls the same refresh. A library change needs only the number check, while both
// collection sources go through refreshTitleBlock, which ends in that check.
void ScoreEditorView::watchSongSources() {
    if (_deps.tags) {
        _connections.add(_deps.tags->state().signalChanged().connect(
            [this](const AsyncValue<TagList>&) { refreshSongChips(); }));
    }
    if (_deps.collections) {
        _connections.add(_deps.collections->signalChanged().connect(
            [this](const AsyncValue<std::vector<CollectionSummary>>&) { refreshTitleBlock(); }));
    }
    if (_deps.currentCollection) {
        _connections.add(_deps.currentCollection->signalChanged().connect(
            [this](const AsyncValue<std::string>&) { refreshTitleBlock(); }));
    }
    if (_deps.library) {
        _connections.add(_deps.library->signalChanged().connect(
            [this](const AsyncValue<LibraryList>&) { refreshBookletWarning(); }));
    }
}

// The collection picked in the editor wins, then the app's current one, then the default. The
// result is empty while the list has not loaded, and also when the chosen uuid is not in it, so
// callers must handle having no collection even if _collectionUuid is set.
std::optional<CollectionSummary> ScoreEditorView::shownCollection() const {
    std::string uuid(defaultCollectionUuid);
    if (_collectionUuid) {
        uuid = *_collectionUuid;
    } else if (_deps.currentCollection && _deps.currentCollection->get().value()) {
        uuid = *_deps.currentCollection->get().value();
    }
    if (!_deps.collections || !_deps.collections->get().value()) return std::nullopt;
    for (const auto& summary : *_deps.collections->get().value()) {
        if (summary.collection.uuid() == uuid) return summary;
    }
    return std::nullopt;
}

void ScoreEditorView::refreshTitleBlock() {
    // get_children returns a separate vector, so removing children inside the loop does not
    // disturb the iteration.
    for (auto* child : _collectionSlot.get_children()) _collectionSlot.remove(*child);
    const auto shown = shownCollection();
    // With a single collection there is nothing to choose between, so the pill needs at least two.
    const bool several = _deps.collections && _deps.collections->get().value() &&
                         _deps.collections->get().value()->size() > 1;
    if (shown && several && _deps.collectionPill) {
        if (auto* pill = _deps.collectionPill(*shown, [this] { pickCollection(); })) {
            _collectionSlot.pack_start(*pill, Gtk::PACK_SHRINK);
            pill->show_all();
        }
    }
    // The factory may return null, so visibility follows what was really packed and not the
    // conditions above.
    _collectionSlot.set_visible(!_collectionSlot.get_children().empty());
    // The number only means something in a numbered collection.
    _bookletField->set_visible(shown && shown->collection.numbered());
    refreshBookletWarning();
}

// Warns when another song in the shown collection already has the typed number. Both the typed
// number and the library's go through BookletNumber::normalize, so different spellings of one
// number can meet under the same key. The line is hidden whenever any part of the comparison is
// missing, including a number that does not normalize.
void ScoreEditorView::refreshBookletWarning() {
    const auto shown = shownCollection();
    const auto number = BookletNumber::normalize(_lastBooklet);
    const auto* session = activeSession();
    // The conditional yields a temporary optional, which the const reference keeps alive to the
    // end of the method.
    const auto& library = _deps.library ? _deps.library->get().value() : std::nullopt;
    if (!shown || !shown->collection.numbered() || !number || !session || !library || !*library) {
        _bookletWarning.hide();
        return;
    }
    // The library's numbers are gathered once per list it sends, not per key typed.
    if (_bookletIndexSource != *library) {
        _bookletIndexSource = *library;
        _bookletIndex.clear();
        for (const auto& score : **library) {
            const auto booklet = BookletNumber::normalize(score.bookletNumber());
            if (!booklet) continue;
            // Scores without a collection are filed under the default one, the same fallback
            // shownCollection uses, so both sides of the lookup agree.
            const std::string collection = score.collectionUuid().value_or(std::string(defaultCollectionUuid));
            _bookletIndex[{collection, *booklet}].emplace_back(score.songUuid(), score.title());
        }
    }
    auto it = _bookletIndex.find({shown->collection.uuid(), *number});
    if (it != _bookletIndex.end()) {
        for (const auto& [song, title] : it->second) {
            // The song being edited, in any of its versions, does not clash with itself. If songs
            // A and B both hold 12 in this collection and A is open, A's entry is skipped and the
            // line names B. Only the first other song is named.
            if (song == session->score.songUuid()) continue;
            _bookletWarning.set_text(editor_texts::bookletTaken(_deps.messages.current(), *number, title));
            _bookletWarning.show();
            return;
        }
    }
    _bookletWarning.hide();
}

// Rebuilds the whole row: the listening chip, then the tags, then the chip for adding one. The
// listening chip is there with or without links, so the list given to wrapChips is not empty.
void ScoreEditorView::refreshSongChips() {
    for (auto* child : _songChips.get_children()) _songChips.remove(*child);
    const AppLocalizations& l = _deps.messages.current();
    std::vector<Gtk::Widget*> chips;
    if (_mediaLinks.empty()) {
        auto* chip = buildChoiceChip(editor_texts::listen(l), false, "audio-headphones-symbolic");
        chip->set_name("editor_media_chip_empty");
        chip->signal_clicked().connect([this] { editMediaLinks(); });
        chips.push_back(chip);
    } else {
        const std::string label =
            _mediaLinks.size() == 1 ? _mediaLinks.front().displayLabel() : editor_texts::listenings(l, _mediaLinks.size());
        // The chip's text is read as markup, so typed text has to be escaped. A plain ampersand in
        // a label would otherwise break the parsing.
        chips.push_back(valueChip("editor_media_chip", Glib::Markup::escape_text(label), "audio-headphones-symbolic", "",
                                  [this] { editMediaLinks(); }, {}));
    }
    const auto& tags = _deps.tags ? _deps.tags->value().value() : std::nullopt;
    if (tags && *tags) {
        const auto theme = _deps.theme ? _deps.theme->get() : nullptr;
        const Brightness brightness = theme && theme->isDark() ? Brightness::dark : Brightness::light;
        for (const Tag& tag : **tags) {
            // Chips follow the order of the tag list, not of _tagIds. An id the list does not know
            // gets no chip but stays in _tagIds, so a list still loading loses nothing.
            if (std::find(_tagIds.begin(), _tagIds.end(), tag.uuid) == _tagIds.end()) continue;
            auto* chip = valueChip("editor_tag_chip_" + tag.uuid, "<b>" + Glib::Markup::escape_text(tag.name) + "</b>",
                                   "", editor_texts::removeTag(l), [this] { pickTags(); },
                                   [this, uuid = tag.uuid] {
                                       // Works on a copy because setTagIds compares its argument
                                       // with _tagIds. Erasing in place would make the two equal,
                                       // and the change would be neither marked dirty nor drawn.
                                       std::vector<std::string> ids = _tagIds;
                                       ids.erase(std::remove(ids.begin(), ids.end(), uuid), ids.end());
                                       setTagIds(std::move(ids));
                                   });
            const auto colors = AppColors::getPaletteColors(tag.colorIndex, brightness, theme && theme->ink.enabled,
                                                            TagColorStyle::highContrast);
            // The tag's colours on the chip's one outline, as the key chip has them.
            paintWidget(*chip, colors.first, colors.second, 0.3, 1, 8);
            // The parts inside the chip are painted one by one with the same second colour, since
            // they are widgets of their own.
            if (auto* box = dynamic_cast<Gtk::Box*>(chip)) {
                for (auto* part : box->get_children()) paintWidget(*part, 0, colors.second, 0, 0, 7);
            }
            chips.push_back(chip);
        }
    }
    if (_deps.pickTags) {
        auto* add = buildChoiceChip(editor_texts::addTag(l), false, "list-add-symbolic");
        add->set_name("editor_add_tag_chip");
        add->signal_clicked().connect([this] { pickTags(); });
        chips.push_back(add);
    }
    _songChips.pack_start(*wrapChips(chips, 1), Gtk::PACK_EXPAND_WIDGET);
    _songChips.show_all();
}

// Both the picker and a chip's remove button end here. The comparison is sensitive to order, so
// the same tags in another order count as a change.
void ScoreEditorView::setTagIds(std::vector<std::string> ids) {
    if (ids == _tagIds) return;
    _tagIds = std::move(ids);
    markSongDirty();
    refreshSongChips();
}

void ScoreEditorView::pickTags() {
    if (!_deps.pickTags) return;
    _deps.pickTags(_tagIds).then(*this, [this](const std::optional<std::vector<std::string>>& ids) {
        // No answer leaves the tags alone, while an empty list is an answer and clears them.
        if (ids) setTagIds(*ids);
    });
}

void ScoreEditorView::pickCollection() {
    const auto shown = shownCollection();
    if (!_deps.pickCollection || !shown) return;
    _deps.pickCollection(shown->collection.uuid()).then(*this, [this](const std::optional<std::string>& uuid) {
        // The answer is compared with the stored choice, not with the collection on show. If the
        // song only follows the current collection, picking that same one stores it, and the song
        // then stays there when the current collection changes.
        if (!uuid || uuid == _collectionUuid) return;
        _collectionUuid = *uuid;
        markSongDirty();
        refreshTitleBlock();
    });
}

void ScoreEditorView::editMediaLinks() {
    if (!_deps.sheets || !_deps.linkServices) return;
    std::vector<std::string> words;
    // Title and artist make up the search text, and a blank one is dropped so that no stray space
    // is left. Title "Blue Moon" with no artist searches for "Blue Moon", and with both blank
    // searchQuery is not set.
    for (const std::string& word : {trimmedTitle(), text::trim(_artistField->text())}) {
        if (!word.empty()) words.push_back(word);
    }
    ScoreMediaLinksBottomSheet::Options options{.links = _mediaLinks};
    const auto theme = _deps.theme ? _deps.theme->get() : nullptr;
    options.style = {.brightness = theme && theme->isDark() ? Brightness::dark : Brightness::light,
                     .ink = theme && theme->ink.enabled};
    if (!words.empty()) options.searchQuery = text::join(words, " ");
    ScoreMediaLinksBottomSheet::show(*_deps.sheets, _deps.messages.current(), std::move(options), _deps.linkServices())
        .then(*this, [this](const std::optional<MediaLinksSheetResult>& result) {
            // A dismissed sheet and an unchanged list both end here, so looking at the links does
            // not mark the song dirty.
            if (!result || result->links == _mediaLinks) return;
            _mediaLinks = result->links;
            markSongDirty();
            refreshSongChips();
        });
}

// Hands back the local audio copies that _storedAudio does not list. Links of other kinds are
// passed over, as they have no copy to discard.
void ScoreEditorView::discardUnsavedAudio() {
    if (!_deps.discardAudioCopy) return;
    for (const auto& link : _mediaLinks) {
        if (link.kind != ScoreMediaKind::localAudio) continue;
        if (std::find(_storedAudio.begin(), _storedAudio.end(), link.url) == _storedAudio.end()) {
            _deps.discardAudioCopy(link.url);
        }
    }
    // The list is rebuilt from the present links, so a second call with the same links discards
    // nothing again.
    _storedAudio.clear();
    for (const auto& link : _mediaLinks) {
        if (link.kind == ScoreMediaKind::localAudio) _storedAudio.push_back(link.url);
    }
}

}  // namespace bramet
