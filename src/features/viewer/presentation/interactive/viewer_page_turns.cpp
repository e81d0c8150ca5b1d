// The interactive viewer's page turns and pedal actions: a text turn lands
// on a whole line (headings stay with their lines) and leaves the floating
// controls' room free; a continuous PDF moves by 85 % of the view; a paged
// PDF reads a tall page in steps, then shows the next page. Quick presses
// add up: a turn starts from the target of the one still moving.

#include <cmath>

#include "features/pedals/presentation/pedal_listener.hpp"
#include "features/viewer/presentation/autoscroll/autoscroll_controller.hpp"
#include "features/viewer/presentation/interactive/interactive_score_viewer.hpp"
#include "features/viewer/presentation/interactive/page_turn_blocks.hpp"
#include "features/viewer/presentation/interactive/pdf_view.hpp"
#include "features/stats/application/play_session_tracker.hpp"

namespace bramet {

namespace {
constexpr std::chrono::milliseconds kTurnAnimation{450};
constexpr double kControlsReserve = 72;
}  // namespace

void InteractiveScoreViewer::onPedal(PedalAction action) {
    if (_services.session) _services.session->touch();
    switch (action) {
        case PedalAction::forward:
        case PedalAction::back: {
            const bool forward = action == PedalAction::forward;
            if (!turnPage(forward) && _in.onSongStep) _in.onSongStep(forward ? 1 : -1);
            break;
        }
        case PedalAction::nextSong:
            if (_in.onSongStep) _in.onSongStep(1);
            break;
        case PedalAction::previousSong:
            if (_in.onSongStep) _in.onSongStep(-1);
            break;
        case PedalAction::toggleAutoscroll: _autoscroll->toggle(); break;
    }
}

bool InteractiveScoreViewer::turnPage(bool forward) {
    if (_pdf) return pagedPdf() ? turnPdfPageOnPage(forward) : turnPdfPage(forward);
    return turnTextPage(forward);
}

bool InteractiveScoreViewer::turnTextPage(bool forward) {
    if (!_chordPro) return false;
    auto& canvas = _chordPro->sheet().canvas();
    if (canvas.viewportHeight() <= 0) return false;
    const double current = _pendingTextTarget.value_or(canvas.offset());
    const double reserve = _services.bottomInset + (_in.showControls ? kControlsReserve : 0);
    const auto blocks = collectPageBlocks(canvas.displayList(), canvas.insets().top);
    // A pinned chord strip is painted over the top of the view once it leaves
    // its place: a turn puts the next unread line under it, not behind it.
    TextPageView view{.viewportHeight = canvas.viewportHeight(), .minOffset = 0, .maxOffset = canvas.maxOffset()};
    if (const auto& band = canvas.pinnedBand()) {
        // Stuck under the host's bars while they show: they cover its room too.
        view.obstruction = canvas.pinnedTop() + band->height;
        view.pinnedFrom = band->y + canvas.insets().top - canvas.pinnedTop();
        // In the normal state the turn's own scroll hides the bars going down
        // and brings them back going up (never while autoscrolling): the next
        // line goes where the band stands once the turn is over.
        if (_in.normalUi) {
            const double after = forward || _autoscroll->autoscrolling() ? 0 : barsRoom();
            view.obstructionAfter = after + band->height;
            view.pinnedFromAfter = band->y + canvas.insets().top - after;
        }
    }
    const double target = textPageTarget(view, blocks, forward, reserve, current);
    if (std::abs(target - current) < 1) return false;
    if (_autoscroll->autoscrolling()) {
        canvas.jumpTo(target);
        if (_autoscroll->following()) _autoscroll->commitSeek();
        return true;
    }
    _pendingTextTarget = target;
    canvas.animateTo(target, kTurnAnimation);
    std::weak_ptr<bool> alive = _alive;
    _pendingClear = _services.timers.startOneShot(kTurnAnimation, [this, alive, target] {
        if (alive.lock() && _pendingTextTarget == target) _pendingTextTarget.reset();
    });
    return true;
}

bool InteractiveScoreViewer::turnPdfPage(bool forward) {
    if (!_pdf || !_pdf->ready()) return false;
    const double current = _pendingTextTarget.value_or(_pdf->centreY());
    auto target = continuousPdfTurnTarget(current, forward, _pdf->viewportHeight(), _pdf->layout().height);
    if (!target) return false;
    _pendingTextTarget = *target;
    if (_autoscroll->autoscrolling()) {
        _pdf->moveCentreTo(*target);
    } else {
        _pdf->moveCentreTo(*target, kTurnAnimation);
    }
    std::weak_ptr<bool> alive = _alive;
    const double value = *target;
    _pendingClear = _services.timers.startOneShot(_autoscroll->autoscrolling() ? std::chrono::milliseconds(0)
                                                                                : kTurnAnimation,
                                                  [this, alive, value] {
                                                      if (alive.lock() && _pendingTextTarget == value) {
                                                          _pendingTextTarget.reset();
                                                      }
                                                  });
    return true;
}

bool InteractiveScoreViewer::turnPdfPageOnPage(bool forward) {
    if (!_pdf || !_pdf->ready()) return false;
    const PagePoint from = _pendingPagedTarget.value_or(_pdf->centre());
    auto target = pagedPdfTurnTarget(from, forward, _pdf->layout().pages, _pdf->viewportWidth(),
                                     _pdf->viewportHeight());
    if (!target) return false;
    _pendingPagedTarget = *target;
    // The page stands in the middle of the room the bars leave, not of the view.
    const auto& layout = _pdf->layout();
    const double shift = (layout.bottom - layout.top) / 2;
    _pdf->moveCentreTo(target->y + shift, kTurnAnimation, target->x);
    std::weak_ptr<bool> alive = _alive;
    const PagePoint value = *target;
    _pendingClear = _services.timers.startOneShot(kTurnAnimation, [this, alive, value] {
        if (alive.lock() && _pendingPagedTarget == value) _pendingPagedTarget.reset();
    });
    return true;
}

}  // namespace bramet
