#pragma once
// Asking the maker's server whether a newer version of this program exists.
#include "base/ProductInfo.h"
#include "options/HttpGet.h"

#include <string>
#include <string_view>

namespace telvan {

// The number of a version text "d.ddd" after the first blank (1.101 gives 1101); -1 when the
// text is not a version.
int Conv_Version(std::string_view text);

// True when the server at `host` (the maker's by default) reports a version newer than this
// program's.
bool Check_Version(HttpGet& http, std::string_view host = kMakerHost);

// The addresses on the maker's web server.
std::string versionCheckUrl(std::string_view host = kMakerHost);
std::string downloadPageUrl();
std::string homePageUrl();

} // namespace telvan
