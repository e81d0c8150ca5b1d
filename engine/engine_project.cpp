#include "engine/engine_project.hpp"
