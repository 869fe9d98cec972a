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

// The address a copy of the configuration in `source` gets: the next address after the source's own
// within its subnet (wrapping round to the subnet's first host) that no configuration of
// `projectsDir` holds; as for a new configuration when the source's address or mask is not one.
std::array<std::string, 4> copyAddress(const std::filesystem::path& projectsDir,
                                       const std::filesystem::path& source);

// Creates configuration `name` as a copy of the configuration in `source`: its three project files
// (a missing one stays missing), not its images nor its history, with the device address
// `address` (copyAddress when none is given). The name is checked as createConfiguration checks
// it, the address as the communication editor does; a source file that cannot be read refuses
// the copy, and nothing is left behind then. On success the copy becomes the active
// configuration.
std::optional<Problem>
createConfigurationFrom(AppState& state, const std::string& name,
                        const std::filesystem::path& source,
                        const std::optional<std::array<std::string, 4>>& address = std::nullopt);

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
