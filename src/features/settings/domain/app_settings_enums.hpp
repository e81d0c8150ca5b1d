#pragma once

// App-wide enumerations held by the settings record, stored by member name.
// The look's (theme, contrast, font, palette) sit in core/domain/app_appearance.hpp,
// where the theme reads them; the song's (notation, instrument) in
// core/domain/score_enums.hpp, where the library's tables read them.

#include "core/domain/app_appearance.hpp"
#include "core/domain/score_enums.hpp"
