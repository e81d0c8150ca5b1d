#pragma once

#include <functional>
#include <optional>
#include <string>

namespace bramet::runner {

// GTK 3 on X11 opens the GL driver as soon as its display opens, only to pick
// visuals that GL could draw in, unless an earlier GTK program left its pick
// on the X server's root window (GDK_VISUALS: not on a fresh server, nor for
// the first GTK program of a session). Nothing in the app draws with GL (the
// web view paints in software when GTK has no GL), and that driver (Mesa with
// its LLVM) is about 50 MiB of resident code and tens of milliseconds of the
// start. So the program starts GTK with GL off, read from "GDK_GL" when GTK
// initialises, and takes the variable out again once the display is open, so
// programs the app starts keep their own GL.
inline constexpr const char* kGdkGlVariable = "GDK_GL";
inline constexpr const char* kGdkGlOff = "disable";

using EnvironmentRead = std::function<std::optional<std::string>(const std::string& name)>;

// GL stays on when the user set GDK_GL themselves, or chose the GPU for the
// web view with BRAMET_WEBVIEW_GPU=1 (its pages then draw through GTK's GL).
bool startsGtkWithoutGl(const EnvironmentRead& read);

// At the top of main, before GTK and before any thread starts.
void startGtkWithoutGl();
// Once GTK has read its settings (its display is open): takes the variable
// out of the environment, if the program put it there.
void forgetGtkGlSwitch();

}  // namespace bramet::runner
