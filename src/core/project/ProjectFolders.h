#pragma once
// Configuration folders under PROJECTS: creating one and listing those that exist.
#include "app/AppState.h"
#include "image/ImagePairWriter.h"
#include "lang/Problem.h"

#include <array>
#include <filesystem>
#include <optional>

#include <string>
#include <vector>

namespace telvan {

// A name that stays inside PROJECTS as one folder of its own: no separator, not "." or "..",
// no control character, valid UTF-8, not only blanks, not beginning with '-'.
bool isSafeConfigurationName(const std::string& name);

// Validates `name` as typed and creates its folder with the sub-folder bin. On success the
// configuration becomes the active one (ProjectName, ProjectDir, file paths); otherwise the
// problem is returned and nothing changes.
std::optional<Problem> createConfiguration(AppState& state, const std::string& name);

// The first device address from `start` on, within its subnet (`mask`), that no configuration of
// `projectsDir` holds; `start` when every one is taken or the fields are no address.
std::array<std::string, 4> nextFreeAddress(const std::filesystem::path& projectsDir,
                                           const std::array<std::string, 4>& start,
                                           const std::array<std::string, 4>& mask);

// The names of the folders in `projectsDir`, as a person orders them ("Hall 2" before "Hall 10").
std::vector<std::string> Load_Existing_Configuration(const std::filesystem::path& projectsDir);

// Index of the first entry equal to `snc` ignoring the case of ASCII letters, or -1.
int Search_Open_Conf(const std::vector<std::string>& names, const std::string& snc);

// The active configuration's name as derived from ProjectDir; empty when none is open.
std::string activeConfigurationName(const AppState& state);

// Opens the remembered configuration when its folder still exists; otherwise clears ProjectDir
// (the name is kept). True when a configuration is open afterwards.
bool restoreLastConfiguration(AppState& state);

// Makes `name` the active configuration (an empty name closes it), as opening one does.
void openConfiguration(AppState& state, const std::string& name);

} // namespace telvan
