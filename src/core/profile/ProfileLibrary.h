#pragma once
// Where profiles are kept: the user's PROFILES folder beside PROJECTS, and the profiles that come
// with the program (read only). A profile is named by its file's name without ".csv"; a user's
// profile and a shipped one never share a name.
#include "lang/Problem.h"
#include "profile/SlaveProfile.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace telvan {

struct ProfileFolders
{
    std::filesystem::path user;
    // Empty when the program ships none where it runs.
    std::filesystem::path shipped;
};

struct ProfileEntry
{
    std::string name;
    std::filesystem::path file;
    bool shipped = false;
};

// Every profile of both folders, by name as people sort them; a user's file with the name of a
// shipped one (put there by hand) is left out, as the shipped one is the profile of that name.
std::vector<ProfileEntry> listProfiles(const ProfileFolders& folders);

// The profile named `name`, if there is one.
std::optional<ProfileEntry> findProfile(const ProfileFolders& folders, std::string_view name);

struct ProfileLoad
{
    ProfileEntry entry;
    SlaveProfile profile;
    // Why there is nothing to place: no such profile, the file cannot be read or is no CSV.
    std::optional<Problem> failure;
};

// The profile named `name`, read for a table of `kind`.
ProfileLoad loadProfile(const ProfileFolders& folders, std::string_view name, AccessTableKind kind);
// The same for a profile already listed.
ProfileLoad loadProfile(const ProfileEntry& entry, AccessTableKind kind);

// Writes `document` as the user's profile `name`; refused (nothing written) for a name that
// cannot be a file's, the name of a shipped profile, or an existing profile unless `replace`.
std::optional<Problem> saveProfile(const ProfileFolders& folders, std::string_view name,
                                   std::string_view document, bool replace);

} // namespace telvan
