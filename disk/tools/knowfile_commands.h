// Internal to the knowledge-file tool: its commands that live in files of their own. Each
// takes the arguments after its name and returns the exit status, or kUsageWrong for
// arguments that are not the command's (the tool then shows its usage, status 2).
#pragma once

#include <string>
#include <vector>

inline constexpr int kUsageWrong = -1;

int drawCommand(const std::vector<std::string>& args);  // knowfile draw
int linkCommand(const std::vector<std::string>& args);  // knowfile link
