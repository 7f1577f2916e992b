#pragma once

#include <string>

// A system error number in the words the program shows: "no such file", "permission denied",
// "the disk is full" and so on; strerror's text for the rarer ones.
std::string SystemErrorText(int error);
