#include "features/sync/data/sync_shadow_store.hpp"
