#pragma once

#include <string>

#include "cli/CommandArgs.h"

// The value of --user-agent in agent, when given; returns why it is not valid (empty, or a
// control character that would end the header line), empty otherwise.
std::string UserAgentOption(const CommandArgs& args, std::string& agent);
