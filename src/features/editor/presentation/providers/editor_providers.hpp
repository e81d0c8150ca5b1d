#pragma once

// The editor's app-wide holders in the provider scope: they outlive every
// editor, so the chosen mode and the recent chords carry over. Main thread only.

#include <memory>

#include "core/providers/provider_scope.hpp"
#include "features/editor/presentation/providers/editor_state_notifier.hpp"

namespace bramet {

inline const Provider<EditorStateNotifier> editorStateProvider{
    "editorState", [](ProviderScope&) { return std::make_shared<EditorStateNotifier>(); }};

inline const Provider<EditorControllerNotifier> editorControllerProvider{
    "editorController", [](ProviderScope&) { return std::make_shared<EditorControllerNotifier>(); }};

}  // namespace bramet
