/*
 * Keeps the field's text, the tempo and the beat preview in step. Typing, steps, halving,
 * doubling, removal and a tapped tempo all end in onTextChanged(), which reads the text, sets or
 * clears _tempo, restarts or stops the preview and reports through onChanged. The preview is a
 * chain of one-shot timers: each tick() plays a beat and arms the next.
 */
#include "features/viewer/presentation/metronome/bpm_input_state.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace bramet {

namespace {
constexpr std::chrono::milliseconds kLit{100};

std::optional<int> wholeNumber(const std::string& text) {
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "12a" stops early, and empty or overflowing text gives an
    // error, so each yields none.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string trimmedBpm(const std::string& text) {
    auto begin = std::find_if_not(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
    auto end = std::find_if_not(text.rbegin(), text.rend(), [](unsigned char c) { return std::isspace(c); }).base();
    // For blank text the two searches cross, begin lying past end, and the result is empty.
    return begin < end ? std::string(begin, end) : std::string();
}
}  // namespace

BpmInputState::BpmInputState(Deps deps, std::optional<int> given, std::optional<std::string> timeSignature)
    : _deps(std::move(deps)),
      _tempo(given),
      _bar(barBeats(timeSignature ? std::optional<std::string_view>(*timeSignature) : std::nullopt)) {
    // Shown as given, even outside the limits (Apply then waits for a change).
    if (given) _text = std::to_string(*given);
}

BpmInputState::~BpmInputState() { close(); }

void BpmInputState::setText(const std::string& text) {
    std::string digits;
    for (char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c)) && digits.size() < 3) digits.push_back(c);
    }
    if (digits == _text) return;
    _text = digits;
    onTextChanged();
}

void BpmInputState::onTextChanged() {
    const std::string value = trimmedBpm(_text);
    auto number = value.empty() ? std::nullopt : wholeNumber(value);
    // While 120 is typed, "1" and "12" are below the minimum, so the tempo stays empty and the
    // preview silent until the last digit.
    if (number && *number >= kMinBpm && *number <= kMaxBpm) {
        _tempo = number;
        startPreview();
    } else {
        _tempo.reset();
        _tick.reset();
    }
    _deps.onChanged();
}

void BpmInputState::write(int bpm) {
    _text = std::to_string(bpm);
    onTextChanged();
}

void BpmInputState::minus() {
    ++_lightTaps;
    // Steps from the text, as _tempo is empty for a typed 20; an empty field counts from
    // kDefaultBpm.
    write(clampBpm(wholeNumber(trimmedBpm(_text)).value_or(kDefaultBpm) - 1));
}

void BpmInputState::plus() {
    ++_lightTaps;
    write(clampBpm(wholeNumber(trimmedBpm(_text)).value_or(kDefaultBpm) + 1));
}

void BpmInputState::halve() {
    if (!_tempo) return;
    ++_lightTaps;
    write(halvedBpm(*_tempo));
}

void BpmInputState::doubleTempo() {
    if (!_tempo) return;
    ++_lightTaps;
    write(doubledBpm(*_tempo));
}

void BpmInputState::remove() {
    if (!removeEnabled()) return;
    ++_lightTaps;
    _text.clear();
    onTextChanged();
}

bool BpmInputState::removeEnabled() const { return !trimmedBpm(_text).empty(); }

bool BpmInputState::applyEnabled() const {
    if (trimmedBpm(_text).empty()) return true;
    // The range is checked again because the constructor stores a given tempo unchecked.
    return _tempo && *_tempo >= kMinBpm && *_tempo <= kMaxBpm && wholeNumber(trimmedBpm(_text)) == _tempo;
}

std::optional<int> BpmInputState::applyResult() const {
    if (!applyEnabled()) return std::nullopt;
    if (trimmedBpm(_text).empty()) return 0;
    return _tempo;
}

void BpmInputState::tap() {
    ++_lightTaps;
    _padLit = true;
    std::weak_ptr<bool> alive = _alive;
    _padTimer = _deps.timers.startOneShot(kLit, [this, alive] {
        if (!alive.lock()) return;
        _padLit = false;
        _deps.onChanged();
    });
    auto outcome = _taps.tap(_deps.now());
    // write() reports the change itself; without a tempo the lit pad still needs a redraw.
    if (outcome.bpm) {
        write(*outcome.bpm);
    } else {
        _deps.onChanged();
    }
}

void BpmInputState::startPreview() {
    _deps.featureUsed();
    _tick.reset();
    if (_closed || !_tempo || *_tempo <= 0) return;
    _beats = 0;
    _schedule.reset();
    // The stopwatch and the schedule restart together, so the first beat falls at zero.
    _started = _deps.now();
    tick();
}

void BpmInputState::tick() {
    _tick.reset();
    if (_closed || !_tempo || *_tempo <= 0) return;
    // In a bar of four, beats 0, 4 and 8 give index 0 and the accent.
    const std::size_t index = static_cast<std::size_t>(_beats) % _bar.size();
    _deps.pulse(index == 0);
    _dotLit = true;
    std::weak_ptr<bool> alive = _alive;
    _dotTimer = _deps.timers.startOneShot(kLit, [this, alive] {
        if (!alive.lock() || _closed) return;
        _dotLit = false;
        _deps.onChanged();
    });
    _deps.onChanged();
    ++_beats;
    // Passes the time since the preview started, not since the last beat. Rounding up turns a wait
    // of 428.6 ms into 429, never short of the delay.
    const TempoTime delay = _schedule.advance(beatLength(_bar[index], *_tempo), _deps.now() - _started);
    _tick = _deps.timers.startOneShot(std::chrono::ceil<std::chrono::milliseconds>(delay), [this, alive] {
        if (alive.lock()) tick();
    });
}

// Can be called repeatedly, as the view and the destructor both do; _closed keeps a later
// startPreview() from beating.
void BpmInputState::close() {
    _closed = true;
    _tick.reset();
    _dotTimer.reset();
    _padTimer.reset();
    _dotLit = false;
}

}  // namespace bramet
