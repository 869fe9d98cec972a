/*
 * Names the three project files of a folder and decides whether the folder holds a configuration,
 * either from those files or from a bin folder holding nothing but the two images.
 */
#include "files/ProjectFiles.h"

#include "files/DmxDefaultsFile.h"
#include "files/ModbusAccessNames.h"
#include "files/ParGenFile.h"

namespace telvan {

namespace fs = std::filesystem;

ProjectFiles projectFilesIn(const fs::path& projectDir)
{
    return {projectDir / kParGenFileName, projectDir / kDmxDefaultsFileName,
            projectDir / kModbusAccessFileName};
}

bool holdsConfiguration(const fs::path& folder)
{
    const ProjectFiles files = projectFilesIn(folder);
    std::error_code error;
    // symlink_status counts a link as present, even a dangling one; an error counts as absent.
    for (const fs::path& file : {files.parGen, files.dmxDefaults, files.modbusAccess})
        if (fs::exists(fs::symlink_status(file, error)))
            return true;
    // A configuration just created holds only its bin, empty or with the two images.
    const fs::path bin = folder / kBinFolder;
    if (fs::is_symlink(fs::symlink_status(bin, error)) || !fs::is_directory(bin, error))
        return false;
    for (fs::directory_iterator entry(bin, error), end; !error && entry != end;
         entry.increment(error)) {
        const fs::path name = entry->path().filename();
        if (name != kBank1FileName && name != kBank2FileName)
            return false;
    }
    // An empty bin gives true; an error while listing it gives false.
    return !error;
}

} // namespace telvan
