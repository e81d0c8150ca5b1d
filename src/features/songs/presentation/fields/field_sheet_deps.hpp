#pragma once

// What the song field sheets open with: the host they rise in, the texts,
// and for the key sheet the snack bars, timers, app settings and theme.
// The optional ones may be null (a sheet shown over fakes).

#include "core/theme/theme_controller.hpp"

namespace bramet {

class AppMessages;
class AppSettingsNotifier;
class SheetHost;
class SnackBarHost;
class TimerSource;

struct FieldSheetDeps {
    SheetHost& sheets;
    AppMessages& messages;
    SnackBarHost* snackBars = nullptr;
    TimerSource* timers = nullptr;
    AppSettingsNotifier* settings = nullptr;
    ThemeDataHolder* theme = nullptr;
};

}  // namespace bramet
