/*
 * Reads the system clock once per call, in whole microseconds, and tags the instant as UTC or
 * local.
 */
#include "core/domain/date_time.hpp"

namespace bramet {

namespace {
DateTime::Microseconds nowMicros() {
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}
}  // namespace

DateTime DateTime::nowUtc() { return utc(nowMicros()); }
DateTime DateTime::nowLocal() { return local(nowMicros()); }

}  // namespace bramet
