#pragma once

#include <string>
#include <utility>
#include <vector>

// A zip archive in memory with the given entries (a name ending in "/" is a folder), made with libzip.
std::string make_zip(const std::vector<std::pair<std::string, std::string>>& entries);
