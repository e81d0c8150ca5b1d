#pragma once

// The gzip of sync files (state files, restore points, statistics). Writers
// all produce the same stream form, so two devices that pack equal bytes get
// equal files; readers take any valid gzip stream, several members one after
// the other included. Files come from other devices: an inflated size past
// the cap is refused before it fills the memory. Pure; any thread. The Task
// forms run the work on the worker pool and finish on the main loop.

#include <cstddef>
#include <string>
#include <string_view>

#include "core/utils/task.hpp"

namespace bramet {

// The largest inflated sync file: a state file of a very large library stays
// well below it.
inline constexpr std::size_t kSyncMaxInflatedBytes = std::size_t(512) * 1024 * 1024;

// Level 6, a 15-bit window with the gzip wrapper, memory level 8, the
// default strategy.
std::string syncGzip(std::string_view bytes);
// The bytes of a gzip stream. Throws SyncFormatError ("gzip non valido: ...")
// for anything that is not one or more complete gzip members, and
// ("gzip oltre il limite di ... byte") when the output would pass `maxBytes`.
std::string syncGunzip(std::string_view bytes, std::size_t maxBytes = kSyncMaxInflatedBytes);

Task<std::string> syncGzipOffMainThread(std::string bytes);
Task<std::string> syncGunzipOffMainThread(std::string bytes, std::size_t maxBytes = kSyncMaxInflatedBytes);

}  // namespace bramet
