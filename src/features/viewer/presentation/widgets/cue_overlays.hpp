#pragma once

// What connects the sheet with the linked recording: the binding of the
// current cue line (highlighted with a tint that fades over 200 ms), the
// seek bubble shown while the sheet is dragged in follow mode ("→ 1:05"),
// and the note that the recording is waiting (an advert or loading). The
// interactive viewer places the bubble and the note. Main thread only.

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "core/providers/observable.hpp"
#include "features/listening/presentation/cue_recorder.hpp"
#include "l10n/app_localizations.hpp"

namespace bramet {

enum class CueHighlightStyle { tint };

struct CueLineBinding {
    Observable<std::optional<int>>* currentLine = nullptr;  // document index of the current cue line
    // The recorder whose times the lines show as stamps; holds none while nothing records.
    Observable<std::shared_ptr<CueRecorder>>* recorder = nullptr;
    CueHighlightStyle style = CueHighlightStyle::tint;
};

// "→ " and the position as m:ss (h:mm:ss from one hour).
std::string seekBubbleText(std::chrono::seconds position);

// The stall note shows only while the clock is stalled with a known duration.
inline bool stallNoteShown(bool hasClock, bool stalled, std::chrono::milliseconds duration) {
    return hasClock && stalled && duration.count() > 0;
}

class SeekBubble : public Gtk::Box {
public:
    SeekBubble();
    // None hides the bubble.
    void setPosition(std::optional<std::chrono::seconds> position);
    const Gtk::Label& label() const { return _label; }

private:
    Gtk::Label _label;
};

class StallNote : public Gtk::Box {
public:
    explicit StallNote(const AppLocalizations& l10n);
    const Gtk::Label& label() const { return _label; }

private:
    Gtk::Label _label;
};

}  // namespace bramet
