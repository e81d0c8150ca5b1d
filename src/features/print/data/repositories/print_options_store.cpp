/*
 * Saves enum choices as the text memberName gives and loads them by comparing that text with a
 * list of members, filling each absent value with a default.
 */
#include "features/print/data/repositories/print_options_store.hpp"

#include <algorithm>
#include <array>

namespace bramet {

namespace {

// A member missing from the caller's list can be saved but loads as none, so a new enum member
// must join the list in load too.
template <typename E, std::size_t N>
std::optional<E> byName(const std::array<E, N>& members, const std::optional<std::string>& stored) {
    if (!stored) return std::nullopt;
    for (E member : members)
        if (memberName(member) == *stored) return member;
    return std::nullopt;
}

}  // namespace

PrintOptions PrintOptionsStore::load() const {
    PrintOptions options;
    options.columns = byName(std::array{PrintColumns::automatic, PrintColumns::one, PrintColumns::two,
                                        PrintColumns::three},
                             _store.getString(kColumns))
                          .value_or(PrintColumns::automatic);
    options.fontSize = std::clamp(_store.getDouble(kFontSize).value_or(11.0), 8.0, 16.0);
    auto fit = byName(std::array{PrintFit::onePage, PrintFit::twoPages, PrintFit::free}, _store.getString(kFit));
    // The yes/no key counts only when kFit is absent or unknown: false gives free, true or no
    // value gives onePage.
    if (!fit) fit = _store.getBool(kFitToPage).value_or(true) ? PrintFit::onePage : PrintFit::free;
    options.fit = *fit;
    options.pageNumbers = _store.getBool(kPageNumbers).value_or(true);
    return options;
}

void PrintOptionsStore::save(const PrintOptions& options) const {
    _store.setString(kColumns, memberName(options.columns));
    _store.setDouble(kFontSize, options.fontSize);
    _store.setString(kFit, memberName(options.fit));
    _store.setBool(kPageNumbers, options.pageNumbers);
}

}  // namespace bramet
