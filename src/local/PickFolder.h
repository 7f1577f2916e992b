#pragma once

#include <string>

#include "base/Host.h"

// The host's folder dialog with the title as its prompt. Returns the chosen folder with a
// trailing "/" (added unless present), or current unchanged when the dialog was cancelled.
std::string PickFolder(Host& host, const std::string& title, const std::string& current);
