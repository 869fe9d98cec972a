#include "options/HttpGet.h"

#include <curl/curl.h>

namespace telvan {

namespace {

constexpr long kConnectTimeoutSeconds = 10;
constexpr long kRequestTimeoutSeconds = 20;
// Replies are a version line; anything much longer is not one.
constexpr std::size_t kMaxBodyBytes = 64 * 1024;
constexpr const char* kAccept =
    "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";

std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* target)
{
    auto& body = *static_cast<std::string*>(target);
    const std::size_t bytes = size * count;
    if (body.size() + bytes > kMaxBodyBytes)
        return 0; // ends the transfer with an error
    body.append(data, bytes);
    return bytes;
}

} // namespace

CurlHttpGet::CurlHttpGet()
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

CurlHttpGet::~CurlHttpGet()
{
    curl_global_cleanup();
}

std::string CurlHttpGet::get(const std::string& url)
{
    CURL* curl = curl_easy_init();
    if (!curl)
        return {};
    std::string body;
    curl_slist* headers = curl_slist_append(nullptr, kAccept);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kRequestTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    const CURLcode result = curl_easy_perform(curl);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return result == CURLE_OK ? body : std::string();
}

} // namespace telvan
