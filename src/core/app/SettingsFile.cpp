/*
 * Reads and writes the settings XML. Each text value sits in its own group element holding one
 * leaf, and the four flags share the lastinternet group as "1" or "0" leaves. The name table holds
 * every element name for both the reader and the writer, so the two stay matched. Reading starts
 * from a default Settings and replaces only what the file holds.
 */
#include "app/SettingsFile.h"

#include "base/XmlFile.h"

#include <string_view>

namespace telvan {

namespace {

namespace name {
constexpr const char* root = "Conf_Settings";
constexpr const char* lastProject = "lastproj";
constexpr const char* projectName = "projectname";
constexpr const char* lastIp = "lastipadd";
constexpr const char* ipAddress = "ipaddress";
constexpr const char* lastLanguage = "lastlang";
constexpr const char* language = "language";
constexpr const char* internet = "lastinternet";
constexpr const char* enableInternet = "enable_internet";
constexpr const char* enableUpdate = "enable_update";
constexpr const char* jumpFields = "enable_jump_field_tables";
constexpr const char* autoSize = "Double_Click_Auto_Size";
} // namespace name

// The leaf's text, or `fallback` when the group or the leaf is missing.
std::string leafText(pugi::xml_node root, const char* group, const char* leaf,
                     const std::string& fallback)
{
    // A missing child yields an empty node, and the child of an empty node is empty too, so one
    // test covers a missing group or leaf. A present but empty leaf gives an empty string, not the
    // fallback.
    const pugi::xml_node node = root.child(group).child(leaf);
    return node ? std::string(node.text().get()) : fallback;
}

bool leafFlag(pugi::xml_node root, const char* leaf)
{
    // Only the exact text "1" is true. A missing leaf, "true" or "0" all give false, which is the
    // default of all four flags.
    return std::string_view(root.child(name::internet).child(leaf).text().get()) == "1";
}

void appendLeaf(pugi::xml_node parent, const char* leaf, const std::string& value)
{
    parent.append_child(leaf).text().set(value.c_str());
}

const char* flagText(bool flag)
{
    return flag ? "1" : "0";
}

} // namespace

Settings readSettingsFile(const std::filesystem::path& path)
{
    Settings settings;
    pugi::xml_document document;
    // A missing or malformed file returns the defaults untouched.
    if (!loadXmlFile(path, document))
        return settings;
    // The root element's name is not checked; whatever node comes first is read.
    const pugi::xml_node root = documentRoot(document);
    settings.ProjectName =
        leafText(root, name::lastProject, name::projectName, settings.ProjectName);
    settings.LastIpAddress = leafText(root, name::lastIp, name::ipAddress, settings.LastIpAddress);
    settings.LanguageName =
        leafText(root, name::lastLanguage, name::language, settings.LanguageName);
    settings.EnableInternet = leafFlag(root, name::enableInternet);
    settings.EnableUpdate = leafFlag(root, name::enableUpdate);
    settings.JumpFieldTables = leafFlag(root, name::jumpFields);
    settings.DoubleClickAutoSize = leafFlag(root, name::autoSize);
    return settings;
}

SaveResult writeSettingsFile(const std::filesystem::path& path, const Settings& settings)
{
    pugi::xml_document document;
    // A fresh document is built on each write, so elements the reader does not know are not
    // carried over into the new file.
    pugi::xml_node root = document.append_child(name::root);
    appendLeaf(root.append_child(name::lastProject), name::projectName, settings.ProjectName);
    appendLeaf(root.append_child(name::lastIp), name::ipAddress, settings.LastIpAddress);
    appendLeaf(root.append_child(name::lastLanguage), name::language, settings.LanguageName);
    pugi::xml_node internet = root.append_child(name::internet);
    appendLeaf(internet, name::enableInternet, flagText(settings.EnableInternet));
    appendLeaf(internet, name::enableUpdate, flagText(settings.EnableUpdate));
    appendLeaf(internet, name::jumpFields, flagText(settings.JumpFieldTables));
    appendLeaf(internet, name::autoSize, flagText(settings.DoubleClickAutoSize));
    return saveXmlFile(document, path);
}

} // namespace telvan
