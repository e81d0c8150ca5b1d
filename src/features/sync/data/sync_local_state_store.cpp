#include "features/sync/data/sync_local_state_store.hpp"
