/*
 * Defines the shared stop flag; it starts at 0, so no stop is requested.
 */
#include "base/StopFlag.h"

std::int16_t StopFlag = 0;
