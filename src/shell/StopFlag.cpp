/*
 * Defines the global stop flag, a 16-bit value that starts at 0.
 */
#include "shell/StopFlag.h"

std::int16_t StopFlag = 0;
