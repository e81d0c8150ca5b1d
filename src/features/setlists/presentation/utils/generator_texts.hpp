#pragma once

// The generator's sentences in the current language. Main thread.

#include <optional>
#include <string>
#include <vector>

#include "features/setlists/domain/generator_choice.hpp"
#include "features/setlists/domain/setlist_generator.hpp"

namespace bramet {

class AppLocalizations;

// What to tell after generating, or none when every set is near its target.
std::optional<std::string> generatorNotice(const AppLocalizations& l10n, const GeneratorResult& result);

// The info box's lines for a choice and its overview (at least one).
std::vector<std::string> generatorInfoLines(const AppLocalizations& l10n, const GeneratorChoice& choice,
                                            const GeneratorOverview& overview);
// "Make 2 sets", or none when the box offers no fit button.
std::optional<std::string> generatorFitLabel(const AppLocalizations& l10n, const GeneratorChoice& choice,
                                             const GeneratorOverview& overview);

}  // namespace bramet
