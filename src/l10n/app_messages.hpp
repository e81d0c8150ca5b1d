#pragma once

// The app's current message set. A language switch replaces the set and emits
// once; labels bound with bindText() relabel themselves, so pages are never
// rebuilt for a new language. Main thread only.

#include <memory>
#include <string>
#include <string_view>

#include "core/providers/observable.hpp"
#include "l10n/app_localizations.hpp"

namespace bramet {

class AppMessages {
public:
    using Holder = Observable<std::shared_ptr<const AppLocalizations>>;

    // Starts in the given supported locale (English by default).
    explicit AppMessages(std::string_view locale = "en");

    const AppLocalizations& current() const { return *_holder.get(); }
    const std::shared_ptr<const AppLocalizations>& get() const { return _holder.get(); }

    // Loads the set of a supported locale; a locale of the same language keeps
    // the set (no relabel). Returns whether the language changed.
    bool setLocale(std::string_view locale);

    Holder::Signal& signalChanged() { return _holder.signalChanged(); }

private:
    Holder _holder;
};

}  // namespace bramet
