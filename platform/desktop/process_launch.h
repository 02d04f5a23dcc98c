#pragma once
// Starts a program detached from Kestrune, with its arguments passed as they are: no shell parses them.
#include <string>
#include <vector>

namespace kestrune {

// `command` is the program followed by its arguments. False when it could not be started.
bool launchDetached(const std::vector<std::string>& command);

}  // namespace kestrune
