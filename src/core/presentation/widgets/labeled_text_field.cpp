/*
 * Builds a form field from a label, an input, an error line and an optional help text. The maximum
 * line count picks the input once, in the constructor: an entry for one line, otherwise a text
 * view inside a scroller with its hint laid on top. Exactly one of _entry and _view is set from
 * then on, and the other methods branch on _entry to reach the right one. The signal handlers read
 * _parts when they run, so it has to stay up to date.
 */
#include "core/presentation/widgets/labeled_text_field.hpp"

#include <glibmm/main.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/textview.h>

#include "core/presentation/widgets/component_css.hpp"

namespace bramet {

namespace {
constexpr int kLineHeight = 22;
}  // namespace

LabeledTextField::LabeledTextField(Parts parts) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4), _parts(std::move(parts)) {
    installComponentCss(*this);
    _label = Gtk::make_managed<Gtk::Label>(_parts.label);
    _label->set_name("field_label");
    _label->get_style_context()->add_class("bramet-field-label");
    _label->set_xalign(0);
    pack_start(*_label, Gtk::PACK_SHRINK);

    Gtk::Widget* field = nullptr;
    if (_parts.maxLines <= 1) {
        _entry = Gtk::make_managed<Gtk::Entry>();
        _entry->set_placeholder_text(_parts.hint);
        if (_parts.maxLength) _entry->set_max_length(*_parts.maxLength);
        _entry->get_accessible()->set_name(_parts.label);
        _entry->signal_changed().connect([this] {
            if (_parts.onChanged) _parts.onChanged(text());
        });
        // Enter submits only in the one-line field; in the text view it starts a new line, and
        // onSubmit is not connected there.
        _entry->signal_activate().connect([this] {
            if (_parts.onSubmit) _parts.onSubmit(text());
        });
        field = _entry;
    } else {
        _view = Gtk::make_managed<Gtk::TextView>();
        _view->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
        // Tab moves the focus on to the next widget instead of typing a tab character.
        _view->set_accepts_tab(false);
        _view->get_accessible()->set_name(_parts.label);
        auto buffer = _view->get_buffer();
        // The limit holds for typing and for pastes: what goes past it is cut off.
        buffer->signal_insert().connect(
            [this](const Gtk::TextBuffer::iterator&, const Glib::ustring&, int) {
                if (!_parts.maxLength) return;
                auto b = _view->get_buffer();
                // Runs after the default handler, so the inserted text is already counted. The cut
                // is made at the end of the whole text: with a limit of 10, pasting 5 characters
                // into 8 gives 13, and the last 3 go. Both calls count characters, not bytes.
                if (b->get_char_count() > *_parts.maxLength) {
                    b->erase(b->get_iter_at_offset(*_parts.maxLength), b->end());
                }
            },
            true);
        // The handler uses _viewHint, which is created further down, so nothing may change the
        // buffer before then.
        buffer->signal_changed().connect([this] {
            _viewHint->set_visible(!_parts.hint.empty() && _view->get_buffer()->size() == 0);
            if (_parts.onChanged) _parts.onChanged(text());
        });
        auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
        scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        // The scroller grows with its text between these two heights: 3 to 6 lines give 66 to 132
        // px. minLines must not exceed maxLines, as GTK does not accept a maximum below the
        // minimum.
        scroller->set_min_content_height(kLineHeight * std::max(1, _parts.minLines));
        scroller->set_max_content_height(kLineHeight * _parts.maxLines);
        scroller->set_propagate_natural_height(true);
        scroller->add(*_view);
        // A text view has no placeholder of its own: the hint lies over it
        // and lets every press through to the text.
        auto* overlay = Gtk::make_managed<Gtk::Overlay>();
        overlay->add(*scroller);
        _viewHint = Gtk::make_managed<Gtk::Label>(_parts.hint);
        _viewHint->set_name("field_hint");
        _viewHint->get_style_context()->add_class("bramet-secondary-text");
        _viewHint->set_xalign(0);
        _viewHint->set_yalign(0);
        _viewHint->set_halign(Gtk::ALIGN_FILL);
        _viewHint->set_valign(Gtk::ALIGN_START);
        _viewHint->set_line_wrap(true);
        _viewHint->set_margin_start(8);
        _viewHint->set_margin_end(8);
        _viewHint->set_margin_top(6);
        // Keeps the show_all() at the end from revealing the hint; its visibility follows the hint
        // text and the buffer alone.
        _viewHint->set_no_show_all(true);
        _viewHint->set_visible(!_parts.hint.empty());
        overlay->add_overlay(*_viewHint);
        overlay->set_overlay_pass_through(*_viewHint, true);
        scroller->set_name("field_input");
        scroller->get_style_context()->add_class("bramet-field");
        scroller->get_style_context()->add_class("ink-outline");
        field = overlay;
    }
    // In the multi-line case the scroller already has this name and these classes, since it is the
    // visible frame there and not the overlay.
    if (_entry) {
        field->set_name("field_input");
        field->get_style_context()->add_class("bramet-field");
        field->get_style_context()->add_class("ink-outline");
    }
    pack_start(*field, Gtk::PACK_SHRINK);

    _error = Gtk::make_managed<Gtk::Label>();
    _error->set_name("field_error");
    _error->get_style_context()->add_class("bramet-field-error");
    _error->set_xalign(0);
    _error->set_line_wrap(true);
    // Left out of show_all(), so the line stays hidden until setErrorText() shows it.
    _error->set_no_show_all(true);
    pack_start(*_error, Gtk::PACK_SHRINK);
    if (_parts.helpText) {
        auto* help = Gtk::make_managed<Gtk::Label>(*_parts.helpText);
        help->set_name("field_help");
        help->get_style_context()->add_class("bramet-secondary-text");
        help->set_xalign(0);
        help->set_line_wrap(true);
        help->set_lines(3);
        help->set_ellipsize(Pango::ELLIPSIZE_END);
        pack_start(*help, Gtk::PACK_SHRINK);
    }
    show_all();
    setErrorText(_parts.errorText);
    if (_parts.autofocus) {
        // Focus can be taken only once the field is on screen, so this waits for the map signal,
        // and it runs again each time the field is mapped. The this-> is needed because the local
        // variable field hides the method.
        signal_map().connect([this] { this->field().grab_focus(); });
    }
}

Gtk::Widget& LabeledTextField::field() {
    if (_entry) return *_entry;
    return *_view;
}

std::string LabeledTextField::text() const {
    if (_entry) return _entry->get_text();
    return _view->get_buffer()->get_text();
}

// Raises the same change signals as typing, so onChanged also runs for text set from code, and the
// length limit applies as well.
void LabeledTextField::setText(const std::string& text) {
    if (_entry) {
        _entry->set_text(text);
    } else {
        _view->get_buffer()->set_text(text);
    }
}

void LabeledTextField::setLabel(const std::string& label, const std::string& hint) {
    // Stored as well as shown: the buffer's change handler reads _parts.hint to decide whether the
    // hint appears.
    _parts.label = label;
    _parts.hint = hint;
    _label->set_text(label);
    if (_entry) {
        _entry->set_placeholder_text(hint);
        _entry->get_accessible()->set_name(label);
    } else {
        _view->get_accessible()->set_name(label);
        _viewHint->set_text(hint);
        _viewHint->set_visible(!hint.empty() && _view->get_buffer()->size() == 0);
    }
}

// No value hides the line; a value shows it, even when the string is empty.
void LabeledTextField::setErrorText(const std::optional<std::string>& error) {
    _error->set_text(error.value_or(""));
    _error->set_visible(error.has_value());
}

}  // namespace bramet
