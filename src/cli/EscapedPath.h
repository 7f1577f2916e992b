#pragma once

// The command line names paths as the window does; the escaping lives with the core.
#include "base/EscapedPath.h"
