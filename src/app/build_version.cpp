#include "app/build_version.h"

// Set by CMake for this file alone, so that a new commit recompiles one file.
#ifndef KORVEL_VERSION
#define KORVEL_VERSION "unknown"
#endif

namespace korvel::app {

std::string_view BuildVersion() { return KORVEL_VERSION; }

}  // namespace korvel::app
