#include "features/sync/data/file_blob_store.hpp"
