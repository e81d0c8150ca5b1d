#pragma once

// Keeps the user's last print choices (columns, text size, page target, page
// numbers) in the preferences store. Paper and the three show switches are
// not kept: a load gives A4 and the switches on. Blocking file work: call
// on a worker (the print screens go through their ordered writer). Any thread.

#include <optional>
#include <string>
#include <string_view>

#include "core/data/preferences/preferences_store.hpp"
#include "features/print/domain/models/print_options.hpp"

namespace bramet {

class PrintOptionsStore {
public:
    explicit PrintOptionsStore(PreferencesStore& store) : _store(store) {}

    // A stored name that names no member reads as the default; the size is clamped to 8..16.
    PrintOptions load() const;
    // Writes the four keys in order, unchanged (no clamp).
    void save(const PrintOptions& options) const;

    static constexpr std::string_view kColumns = "print_columns";
    static constexpr std::string_view kFontSize = "print_font_size";
    static constexpr std::string_view kFit = "print_fit";
    static constexpr std::string_view kFitToPage = "print_fit_to_page";  // read only, from older versions
    static constexpr std::string_view kPageNumbers = "print_page_numbers";

private:
    PreferencesStore& _store;
};

}  // namespace bramet
