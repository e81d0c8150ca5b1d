/*
 * Forwards to postToMainContext with a null context, moving the function along.
 */
#include "core/providers/post_back.hpp"

#include "core/data/database/main_loop_post.hpp"

namespace bramet {

void postToMainLoop(std::function<void()> fn) { postToMainContext(nullptr, std::move(fn)); }

}  // namespace bramet
