#pragma once

// Where shares from other applications would come in. This desktop receives
// none: the routine neither listens for shares nor asks for a file the app
// was opened with, so a path on the command line imports nothing. Songs come
// in only through the app's own import screens and pickers.

#include "core/presentation/root_chain.hpp"

namespace bramet {

class ShareReceiver final : public RootRoutine {};

}  // namespace bramet
