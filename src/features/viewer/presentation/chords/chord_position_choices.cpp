/*
 * Holds the chord choices of both instruments in one observable map and mirrors changes to two
 * repositories. A change copies the instrument's entry with choicesFor, edits the copy and
 * publishes it through set. Picks, edits and deletes are published before their write is issued,
 * while a new or restored shape appears only once the store has accepted it. A failed edit or
 * delete is put back; a failed pick is only logged. Repository callbacks that touch the object
 * first check a shared flag, since it may be gone by then.
 */
#include "features/viewer/presentation/chords/chord_position_choices.hpp"

#include <algorithm>

#include "core/logging/app_logger.hpp"
#include "core/utils/enum_names.hpp"
#include "features/songs/domain/utils/chords/chord_parser.hpp"

namespace bramet {

namespace {

constexpr const char* kChordPositionChoicesTag = "ChordChoices";

// Loads and writes must name the instrument with the same text, or a load would not find what an
// earlier run saved.
std::string positionNameOf(FrettedInstrument instrument) { return std::string(enumName(instrument)); }

}  // namespace

ChordPositionChoices::ChordPositionChoices(std::shared_ptr<ChordVoicingPreferenceRepository> preferences,
                                           std::shared_ptr<CustomChordShapeRepository> shapes)
    : _preferences(std::move(preferences)), _shapes(std::move(shapes)) {
    // Until a load has finished, choicesFor shows only what was chosen since construction.
    load(FrettedInstrument::guitar);
    load(FrettedInstrument::ukulele);
}

// Pending callbacks hold their own copy of this pointer, so the flag outlives the object and stops
// them before they touch a member.
ChordPositionChoices::~ChordPositionChoices() { *_alive = false; }

// Returns a copy, which callers may edit freely; nothing changes for observers until it is handed
// to set.
ChordChoices ChordPositionChoices::choicesFor(FrettedInstrument instrument) const {
    auto it = _state.get().find(instrument);
    return it == _state.get().end() ? ChordChoices{} : it->second;
}

// Only the parser's own error becomes an empty result; the choosing methods then return without
// changing or writing anything.
std::optional<std::string> ChordPositionChoices::keyFor(const std::string& chord) {
    try {
        return ChordDiagramRepository::preferenceKey(ChordParser::parse(chord));
    } catch (const InvalidChordSymbolError&) {
        return std::nullopt;
    }
}

// The returned callback owns its text and uses no member, so it needs no check of _alive and may
// run after this object is gone.
ChordPositionChoices::Done ChordPositionChoices::logged(std::string what) {
    return [what = std::move(what)](Outcome<std::monostate> done) {
        if (!done.ok()) AppLogger::warning(what + ": " + done.errorMessage(), kChordPositionChoicesTag);
    };
}

// Replaces the entry of one instrument and carries the other over. The whole map is set at once,
// so observers never see a half-edited entry.
void ChordPositionChoices::set(FrettedInstrument instrument, ChordChoices choices) {
    auto value = _state.get();
    value[instrument] = std::move(choices);
    _state.set(std::move(value));
}

void ChordPositionChoices::load(FrettedInstrument instrument) {
    std::string name = positionNameOf(instrument);
    auto alive = _alive;
    // Three reads one after the other; a failed one ends this instrument's load.
    _preferences->getAll(name, [this, alive, instrument, name](Outcome<std::map<std::string, int>> positions) {
        if (!*alive) return;
        if (!positions.ok()) return AppLogger::error("Chord positions not read: " + positions.errorMessage(), kChordPositionChoicesTag);
        _preferences->getShapeChoices(name, [this, alive, instrument, name, positions = positions.value()](
                                                Outcome<std::map<std::string, std::string>> choices) {
            if (!*alive) return;
            if (!choices.ok()) return AppLogger::error("Chord shape choices not read: " + choices.errorMessage(), kChordPositionChoicesTag);
            _shapes->getAll(name, [this, alive, instrument, positions, choices = choices.value()](
                                      Outcome<std::vector<CustomChordShape>> shapes) {
                if (!*alive) return;
                if (!shapes.ok()) return AppLogger::error("Chord shapes not read: " + shapes.errorMessage(), kChordPositionChoicesTag);
                // With nothing stored there is nothing to merge, so observers are not notified and
                // anything picked meanwhile stays as it is.
                if (positions.empty() && choices.empty() && shapes.value().empty()) return;
                ChordCustomShapes grouped;
                for (const auto& s : shapes.value()) grouped[s.chord].push_back(s);
                // Taken after the last read, so a pick made during any of the three is included.
                // With position 2 stored for a chord and 4 picked meanwhile, p starts with 2 and
                // ends with 4.
                auto current = choicesFor(instrument);
                // What the user chose while this read ran wins over the stored value.
                ChordPositions p(positions.begin(), positions.end());
                for (const auto& [k, v] : current.positions) p[k] = v;
                ChordShapeChoices c(choices.begin(), choices.end());
                for (const auto& [k, v] : current.shapeChoices) c[k] = v;
                for (const auto& [k, v] : current.shapes) grouped[k] = v;
                set(instrument, ChordChoices{std::move(p), std::move(c), std::move(grouped)});
            });
        });
    });
}

// Turns an index among the shown voicings into a lasting choice. An own shape is kept by its id
// and a data position by its number, because the index itself only has meaning within this match.
void ChordPositionChoices::choose(FrettedInstrument instrument, const std::string& chord,
                                  const ChordDiagramMatch& match, int index) {
    if (auto id = match.shapeIdAt(index)) return selectShape(instrument, chord, *id);
    if (auto position = match.savedFor(index)) return select(instrument, chord, *position);
    // The song's own shape: no stored choice, so the first voicing shows again.
    clear(instrument, chord);
}

// A chord follows either a position or an own shape, so setting one erases the other. The choice
// shows at once; if the write fails it stays for this session and only the log tells.
void ChordPositionChoices::select(FrettedInstrument instrument, const std::string& chord, int position) {
    auto key = keyFor(chord);
    if (!key) return;
    auto choices = choicesFor(instrument);
    choices.positions[*key] = position;
    choices.shapeChoices.erase(*key);
    set(instrument, std::move(choices));
    _preferences->save(positionNameOf(instrument), *key, position, logged("Chord position not stored"));
}

// The mirror of select: the shape id displaces any position held under the same key.
void ChordPositionChoices::selectShape(FrettedInstrument instrument, const std::string& chord,
                                       const std::string& shapeId) {
    auto key = keyFor(chord);
    if (!key) return;
    auto choices = choicesFor(instrument);
    choices.positions.erase(*key);
    choices.shapeChoices[*key] = shapeId;
    set(instrument, std::move(choices));
    _preferences->saveShapeChoice(positionNameOf(instrument), *key, shapeId, logged("Chord shape choice not stored"));
}

void ChordPositionChoices::clear(FrettedInstrument instrument, const std::string& chord) {
    auto key = keyFor(chord);
    if (!key) return;
    auto choices = choicesFor(instrument);
    // Without a choice under the key, both the notification and the repository call are skipped.
    if (!choices.positions.contains(*key) && !choices.shapeChoices.contains(*key)) return;
    choices.positions.erase(*key);
    choices.shapeChoices.erase(*key);
    set(instrument, std::move(choices));
    _preferences->clear(positionNameOf(instrument), *key, logged("Chord choice not cleared"));
}

// Changes only the state in memory; storing is up to the caller. A known id is replaced in place
// and keeps its rank, while a new one is sorted in by creation time. A restored shape thus returns
// to its old place: created at 2, it lands between those created at 1 and 3, not at the end.
void ChordPositionChoices::putShape(FrettedInstrument instrument, const CustomChordShape& shape) {
    auto choices = choicesFor(instrument);
    auto list = choices.shapes[shape.chord];
    auto same = std::find_if(list.begin(), list.end(), [&](const CustomChordShape& s) { return s.id == shape.id; });
    if (same != list.end()) {
        *same = shape;
    } else {
        list.push_back(shape);
        std::stable_sort(list.begin(), list.end(), [](const CustomChordShape& a, const CustomChordShape& b) {
            return a.createdAt < b.createdAt;
        });
    }
    choices.shapes[shape.chord] = std::move(list);
    set(instrument, std::move(choices));
}

void ChordPositionChoices::addShape(FrettedInstrument instrument, const std::string& chord, const std::string& frets,
                                    const std::string& fingers, Done done) {
    auto key = keyFor(chord);
    if (!key) {
        if (done) done(std::monostate{});
        return;
    }
    // The id comes from the repository, so the shape cannot be shown or chosen before this
    // callback.
    _shapes->add(*key, fingers, frets, positionNameOf(instrument),
                 [this, alive = _alive, instrument, chord, done = std::move(done)](Outcome<CustomChordShape> added) {
                     if (!added.ok()) {
                         AppLogger::warning("Chord shape not added: " + added.errorMessage(), kChordPositionChoicesTag);
                         if (done) done(added.error());
                         return;
                     }
                     // The shape goes into the list before it is chosen, so no observer sees a
                     // choice whose shape is missing. If this object is gone, the shape is stored
                     // all the same and done still runs. The write of the choice is not awaited by
                     // done.
                     if (*alive) {
                         putShape(instrument, added.value());
                         selectShape(instrument, chord, added.value().id);
                     }
                     if (done) done(std::monostate{});
                 });
}

// The given shape must be the one currently stored, because it is what a failed write puts back.
// The id and chord stay the same, so putShape replaces the entry instead of adding a second.
void ChordPositionChoices::updateShape(FrettedInstrument instrument, const CustomChordShape& shape,
                                       const std::string& frets, const std::string& fingers, Done done) {
    CustomChordShape changed = shape;
    changed.frets = frets;
    changed.fingers = fingers;
    putShape(instrument, changed);
    _shapes->update(shape.id, fingers, frets,
                    [this, alive = _alive, instrument, shape, done = std::move(done)](Outcome<std::monostate> written) {
                        if (!written.ok()) {
                            AppLogger::warning("Chord shape not updated: " + written.errorMessage(), kChordPositionChoicesTag);
                            // The shape as stored shows again: nothing claims a change that was not kept.
                            if (*alive) putShape(instrument, shape);
                        }
                        if (done) done(std::move(written));
                    });
}

// The shape disappears at once, and a snapshot taken first remembers whether it was the chosen
// one.
void ChordPositionChoices::deleteShape(FrettedInstrument instrument, const CustomChordShape& shape, Done done) {
    const ChordChoices before = choicesFor(instrument);
    auto choices = before;
    auto list = choices.shapes[shape.chord];
    std::erase_if(list, [&](const CustomChordShape& s) { return s.id == shape.id; });
    // An emptied list stays under its key.
    choices.shapes[shape.chord] = std::move(list);
    // A choice of another shape for the same chord is left alone. The shape's chord already is a
    // storage key, so it is not parsed again.
    if (auto it = choices.shapeChoices.find(shape.chord); it != choices.shapeChoices.end() && it->second == shape.id) {
        choices.shapeChoices.erase(it);
    }
    set(instrument, std::move(choices));
    _shapes->remove(shape.id, [this, alive = _alive, instrument, shape, before,
                               done = std::move(done)](Outcome<std::monostate> written) {
        if (!written.ok()) {
            AppLogger::warning("Chord shape not deleted: " + written.errorMessage(), kChordPositionChoicesTag);
            // Still stored: it shows again, chosen as it was.
            if (*alive) {
                // Works on the state as it is now instead of publishing the snapshot, which would
                // undo changes made to other chords while the write ran.
                putShape(instrument, shape);
                auto choices = choicesFor(instrument);
                auto was = before.shapeChoices.find(shape.chord);
                if (was != before.shapeChoices.end() && was->second == shape.id) choices.shapeChoices[shape.chord] = shape.id;
                set(instrument, std::move(choices));
            }
        }
        if (done) done(std::move(written));
    });
}

// Unlike a delete, this waits for the store, so a failure leaves nothing to take back.
void ChordPositionChoices::restoreShape(FrettedInstrument instrument, const CustomChordShape& shape, Done done) {
    _shapes->restore(shape, [this, alive = _alive, instrument, shape,
                             done = std::move(done)](Outcome<std::monostate> written) {
        if (!written.ok()) {
            AppLogger::warning("Chord shape not restored: " + written.errorMessage(), kChordPositionChoicesTag);
            if (done) done(std::move(written));
            return;
        }
        if (*alive) {
            putShape(instrument, shape);
            auto choices = choicesFor(instrument);
            // The same exclusion as in selectShape, done directly because the shape's chord is
            // already the key.
            choices.positions.erase(shape.chord);
            choices.shapeChoices[shape.chord] = shape.id;
            set(instrument, std::move(choices));
            _preferences->saveShapeChoice(positionNameOf(instrument), shape.chord, shape.id,
                                          logged("Chord shape choice not stored"));
        }
        if (done) done(std::monostate{});
    });
}

}  // namespace bramet
