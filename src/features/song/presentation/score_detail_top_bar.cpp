/*
 * Lays out the floating bar of the song screen and animates it in and out. The shown flag changes
 * at once and gates the button actions, while the fade and the slide follow over two separate
 * animators that start from wherever the bar is at that moment. The slide is kept in pixels and is
 * applied to the child alone: the bar's recorded allocation stays at its resting place, and both
 * the frame steps and the normal layout compute the shifted position from it.
 */
#include "features/song/presentation/score_detail_top_bar.hpp"

#include <gtkmm/button.h>

#include <cmath>

#include "core/layout/curves.hpp"
#include "core/theme/app_icon.hpp"

namespace bramet {

namespace {

Gtk::Button* makeActionButton(const std::string& name, const std::string& icon, std::function<void()> onClick) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name(name);
    button->set_relief(Gtk::RELIEF_NONE);
    button->add(*Gtk::make_managed<AppIcon>(icon, 24));
    button->signal_clicked().connect(std::move(onClick));
    return button;
}

}  // namespace

// The slots for the version menu and the audio player start out empty and hidden, and their
// setters fill them later. The buttons are managed widgets owned by the islands, so the plain
// member pointers to them last as long as the bar.
ScoreDetailTopBar::ScoreDetailTopBar(TimerSource& timers, Gtk::Widget& backButton, Actions actions)
    : _fade(std::chrono::milliseconds(250), curves::linear),
      _slideAnimation(std::chrono::milliseconds(300), curves::easeInOutCubic) {
    set_name("score_detail_top_bar");
    // The flag is read at the click and not when the button is built. During the 300 ms in which
    // the bar slides away its buttons can still be hit, and this test is what stops them. An empty
    // action is accepted and ignored.
    auto whileShown = [this](std::function<void()> action) {
        return [this, action = std::move(action)] {
            if (_shown && action) action();
        };
    };
    _backIsland.append(backButton);
    _backIsland.append(_versionSlot);
    // Otherwise the show_all at the end of the constructor, or one on a parent, would reveal the
    // empty slot and its spacing.
    _versionSlot.set_no_show_all(true);
    _row.pack_start(_backIsland, Gtk::PACK_SHRINK);
    _backIsland.set_valign(Gtk::ALIGN_START);

    _listen = Gtk::make_managed<StageIconButton>(
        timers, StageIconButton::Parts{.iconName = "audio-headphones-symbolic",
                                       .tooltip = "Listen",
                                       .onTap = whileShown(actions.listen),
                                       .onLongPress = whileShown(actions.manageListening)});
    _listen->set_name("score_detail_listen");
    _listen->set_relief(Gtk::RELIEF_NONE);
    _listen->set_image(*Gtk::make_managed<AppIcon>("headphones", 24));
    _actionsIsland.append(*_listen);
    // Without an edit action `_edit` stays null, which is why the other methods test it before
    // use.
    if (actions.edit) {
        _edit = makeActionButton("score_detail_edit", "edit", whileShown(actions.edit));
        _actionsIsland.append(*_edit);
    }
    _settings = makeActionButton("score_detail_more", "more_horiz", whileShown(actions.settings));
    _actionsIsland.append(*_settings);
    _actionsArea.add(_actionsIsland);
    _actionsArea.set_valign(Gtk::ALIGN_START);
    _row.pack_end(_actionsArea, Gtk::PACK_SHRINK);

    _column.pack_start(_row, Gtk::PACK_SHRINK);
    _column.pack_start(_audioSlot, Gtk::PACK_SHRINK);
    _audioSlot.set_no_show_all(true);
    add(_column);
    show_all();
}

void ScoreDetailTopBar::setVersionMenu(Gtk::Widget* menu) {
    for (auto* child : _versionSlot.get_children()) _versionSlot.remove(*child);
    if (menu) {
        // 4 px on both sides of the pill, inside the island.
        menu->set_margin_start(4);
        menu->set_margin_end(4);
        _versionSlot.pack_start(*menu, Gtk::PACK_SHRINK);
        // The slot is left out of show_all calls from above, so both the menu and the slot have to
        // be shown explicitly here.
        menu->show_all();
        _versionSlot.show();
    } else {
        _versionSlot.hide();
    }
}

void ScoreDetailTopBar::setScoreLoaded(bool loaded) {
    _listen->set_sensitive(loaded);
    if (_edit) _edit->set_sensitive(loaded);
    _settings->set_sensitive(loaded);
}

// The buttons carry only an icon, so the same text is also set as the accessible name; a screen
// reader would otherwise have no label to read.
void ScoreDetailTopBar::setTooltips(const std::string& listen, const std::string& edit, const std::string& settings) {
    const auto name = [](Gtk::Widget& w, const std::string& text) {
        w.set_tooltip_text(text);
        w.get_accessible()->set_name(text);
    };
    name(*_listen, listen);
    if (_edit) name(*_edit, edit);
    name(*_settings, settings);
}

void ScoreDetailTopBar::setListenHint(Gtk::Widget* hint) {
    // The qualified call is needed because Gtk::Bin has a remove() without arguments, which hides
    // the container's version that takes a widget.
    if (_hint) _actionsArea.Gtk::Container::remove(*_hint);
    _hint = hint;
    if (!hint) return;
    // Under the island, flush right, at most 280 px wide.
    hint->set_halign(Gtk::ALIGN_END);
    hint->set_valign(Gtk::ALIGN_START);
    hint->set_margin_top(64);
    hint->set_size_request(-1, -1);
    _actionsArea.add_overlay(*hint);
    hint->show_all();
}

void ScoreDetailTopBar::setAudioPlayer(Gtk::Widget* player) {
    for (auto* child : _audioSlot.get_children()) _audioSlot.remove(*child);
    if (player) {
        _audioSlot.pack_start(*player, Gtk::PACK_EXPAND_WIDGET);
        player->show_all();
        _audioSlot.show();
    } else {
        _audioSlot.hide();
    }
}

// Reversing in the middle of an animation does not jump. If the bar is at opacity 0.4 when it is
// shown again, the fade runs from 0.4 to 1 and passes 0.7 halfway. A call with the current state
// returns early and leaves a running animation alone.
void ScoreDetailTopBar::setShown(bool shown) {
    if (_shown == shown) return;
    _shown = shown;
    // Undoes the set_child_visible(false) from the end of an earlier hide; without it the bar
    // would animate in unseen.
    if (shown) set_child_visible(true);
    _fadeFrom = _opacity;
    // Turns pixels back into progress from 0 to 1. With a height of 56 the full way is 84 px, so a
    // slide of 42 px gives 0.5. A bar without a height counts as not moved, which also avoids
    // dividing by zero.
    const double slideFrom = get_allocated_height() > 0 ? _slide / (1.5 * get_allocated_height()) : 0;
    _slideFrom = slideFrom;
    const double fadeTo = shown ? 1 : 0;
    const double slideTo = shown ? 0 : 1;
    _fade.start(*this, [this, fadeTo](double t) {
        _opacity = _fadeFrom + (fadeTo - _fadeFrom) * t;
        set_opacity(_opacity);
    });
    _slideAnimation.start(
        *this,
        [this, slideTo](double t) { applyProgress(_opacity, _slideFrom + (slideTo - _slideFrom) * t); },
        [this] {
            // Gone once hidden: no part of it catches a click meant for the sheet.
            if (!_shown) set_child_visible(false);
        });
}

void ScoreDetailTopBar::applyProgress(double, double slideT) {
    _slide = 1.5 * get_allocated_height() * slideT;
    // Only the row moves, inside the bar's own place: a layout of the whole
    // window on every frame of the slide would repaint all of the song.
    auto* child = get_child();
    // There is no usable place to shift yet, so a layout is requested instead, and
    // on_size_allocate then applies the stored slide.
    if (!child || !get_realized() || get_allocated_height() <= 1) {
        queue_resize();
        return;
    }
    // This is the resting place and not the last shifted one, so the offset is applied afresh in
    // each frame and does not add up.
    Gtk::Allocation shifted = get_allocation();
    shifted.set_y(shifted.get_y() - static_cast<int>(std::lround(_slide)));
    child->size_allocate(shifted);
}

void ScoreDetailTopBar::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::Allocation shifted = allocation;
    shifted.set_y(allocation.get_y() - static_cast<int>(std::lround(_slide)));
    PlainBin::on_size_allocate(shifted);
    // The base class has just seen the shifted rectangle; the resting one is recorded again here.
    // With y 0 and a slide of 84 the child lies at -84 while the bar still reports 0, which the
    // next frame and the screen's measure of the bar's bottom rely on.
    set_allocation(allocation);
}

}  // namespace bramet
