/*
 * Draws a filter button with a count badge from one set of inputs and opens the sheet that edits
 * them. The constructor and setInputs both end in refresh, which derives the badge and the tonal
 * look from the same count. openFilters hands a copy of the inputs to the sheet; the values that
 * come back are logged and passed to the callback, while the button keeps its old inputs until
 * setInputs brings new ones.
 */
#include "features/library/presentation/filters/library_filter_badge_button.hpp"

#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include "core/logging/app_logger.hpp"
#include "core/theme/app_icon.hpp"
#include "features/library/presentation/filters/library_filters_texts.hpp"
#include "l10n/app_messages_provider.hpp"
#include "l10n/bind_text.hpp"

namespace bramet {

namespace {

// One provider is built on the first call and shared by later ones. A provider added to a widget's
// own context does not reach its children, so the button and the badge are each styled by their
// own call. Its priority lies 10 below the application's, so colours of the same names defined at
// application priority win over the fallbacks here.
void styleBadgeButton(Gtk::Widget& widget, const char* styleClass) {
    static Glib::RefPtr<Gtk::CssProvider> css = [] {
        auto provider = Gtk::CssProvider::create();
        provider->load_from_data(
            "@define-color tertiary_container @theme_selected_bg_color;\n"
            "@define-color on_tertiary_container @theme_selected_fg_color;\n"
            "@define-color on_surface_variant @theme_fg_color;\n"
            "@define-color error @theme_selected_bg_color;\n"
            "@define-color on_error @theme_selected_fg_color;\n"
            ".bramet-filter-button { border-radius: 20px; min-width: 40px; min-height: 40px; padding: 0;"
            " background: none; box-shadow: none; color: @on_surface_variant; }\n"
            ".bramet-filter-button.tonal { background-color: @tertiary_container; color: @on_tertiary_container; }\n"
            ".bramet-filter-badge { background-color: @error; color: @on_error; border-radius: 8px;"
            " min-width: 16px; min-height: 16px; font-size: 11px; font-weight: bold; padding: 0 4px; }\n");
        return provider;
    }();
    widget.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION - 10);
    widget.get_style_context()->add_class(styleClass);
}

// Logs keys and tags as counts only: two keys and no version filter give "keys=2, fileType=null".
std::string describe(const LibrarySortAndFilters& v) {
    return "Filters selected: sortBy=" + v.sortBy + ", ascending=" + (v.sortAscending ? "true" : "false") +
           ", keys=" + std::to_string(v.selectedKeys.size()) +
           ", fileType=" + v.selectedVersionFilter.value_or("null") + ", tags=" + std::to_string(v.selectedTags.size());
}

}  // namespace

LibraryFilterBadgeButton::LibraryFilterBadgeButton(ProviderScope& scope, LibraryFiltersInputs inputs,
                                                   LibraryFiltersChanged onChanged)
    : _scope(scope), _inputs(std::move(inputs)), _onChanged(std::move(onChanged)) {
    set_name("library_filter_button");
    _button.set_name("library_filter_button_icon");
    styleBadgeButton(_button, "bramet-filter-button");
    _button.get_style_context()->add_class("ink-outline");
    _button.add(*Gtk::make_managed<AppIcon>("tune", 24));
    _button.signal_clicked().connect([this] { openFilters(); });
    bindTooltip(_button, scope.get(appMessagesProvider),
                [](const AppLocalizations& l) { return pick(l, filters_texts::kTitle); });
    add(_button);
    styleBadgeButton(_badge, "bramet-filter-badge");
    _badge.set_halign(Gtk::ALIGN_END);
    _badge.set_valign(Gtk::ALIGN_START);
    // Must be set before show_all below, which would otherwise reveal the badge even at a count of
    // 0.
    _badge.set_no_show_all(true);
    add_overlay(_badge);
    // Lets a press on the badge fall through to the button beneath it.
    set_overlay_pass_through(_badge, true);
    show_all();
    refresh();
}

void LibraryFilterBadgeButton::setInputs(LibraryFiltersInputs inputs) {
    _inputs = std::move(inputs);
    refresh();
}

bool LibraryFilterBadgeButton::tonal() const { return _button.get_style_context()->has_class("tonal"); }

void LibraryFilterBadgeButton::refresh() {
    int count = badgeCount();
    // At 0 the text still becomes "0"; only the visibility hides it.
    _badge.set_text(std::to_string(count));
    _badge.set_visible(count > 0);
    if (count > 0) {
        _button.get_style_context()->add_class("tonal");
    } else {
        _button.get_style_context()->remove_class("tonal");
    }
}

void LibraryFilterBadgeButton::openFilters() {
    AppLogger::debug("Opening library filters bottom sheet", "Homepage");
    // The button does not wait for the sheet.
    showLibraryFiltersSheet(_scope, _inputs, *this, [this](const LibrarySortAndFilters& values) {
        AppLogger::info(describe(values), "Homepage");
        if (_onChanged) _onChanged(values);
    });
}

LibraryFilterBadgeButton* buildLibraryFilterBadgeButton(ProviderScope& scope, LibraryFiltersInputs inputs,
                                                        LibraryFiltersChanged onChanged) {
    // Managed: the container it is added to takes ownership.
    return Gtk::make_managed<LibraryFilterBadgeButton>(scope, std::move(inputs), std::move(onChanged));
}

}  // namespace bramet
