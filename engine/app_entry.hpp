#pragma once

// The contract between the engine and the app library it loads.
//
// The app library exports one C function under kAppEntrySymbol. The engine
// calls it once, on the main thread, when its view is realized, with the view
// (where the app puts its root widget through EngineView::setContent) and the
// entry arguments (the command line without the program name; argv is
// null-terminated and only valid during the call).

namespace bramet::engine {

class EngineView;

inline constexpr const char* kAppEntrySymbol = "bramet_app_main";

extern "C" {
using AppEntryFunction = void (*)(EngineView* view, int argc, const char* const* argv);
}

}  // namespace bramet::engine
