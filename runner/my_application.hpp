#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

G_BEGIN_DECLS

// The desktop program's GTK application: one window holding the engine view.
// One instance per library folder (see library_instance.hpp): a later start
// on the same folder forwards its arguments and raises the window.
G_DECLARE_FINAL_TYPE(MyApplication, my_application, MY, APPLICATION, GtkApplication)

MyApplication* my_application_new();

G_END_DECLS

namespace bramet::runner {

inline constexpr const char* kApplicationId = "app.bramet.Bramet";
inline constexpr const char* kWindowTitle = "Bramet";
inline constexpr int kDefaultWidth = 1280;
inline constexpr int kDefaultHeight = 720;
inline constexpr int kMinimumWidth = 360;
inline constexpr int kMinimumHeight = 560;
inline constexpr const char* kViewBackground = "#000000";

// The action through which a later start hands over its arguments.
inline constexpr const char* kForwardArgumentsAction = "forward-arguments";

// The arguments kept for the app (the command line after the program name).
const char* const* my_application_kept_arguments(MyApplication* self);

// What later starts on the same library handed over, in the order received.
std::vector<std::string> my_application_forwarded_arguments(MyApplication* self);

}  // namespace bramet::runner
