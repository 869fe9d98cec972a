#include "options/HttpGet.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <mutex>

namespace telvan {

namespace {

// libcurl is opened the first time a page is asked for, not at start: it and the libraries it
// loads (TLS, Kerberos, LDAP...) took a third of the program's start-up, for a check that is
// off by default.
struct Curl
{
    CURLcode (*globalInit)(long flags) = nullptr;
    CURL* (*easyInit)() = nullptr;
    CURLcode (*easySetopt)(CURL* curl, CURLoption option, ...) = nullptr;
    CURLcode (*easyPerform)(CURL* curl) = nullptr;
    void (*easyCleanup)(CURL* curl) = nullptr;
    curl_slist* (*slistAppend)(curl_slist* list, const char* text) = nullptr;
    void (*slistFreeAll)(curl_slist* list) = nullptr;

    bool loaded() const
    {
        return globalInit && easyInit && easySetopt && easyPerform && easyCleanup && slistAppend &&
               slistFreeAll;
    }
};

template <typename Function> void resolve(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
}

// The library, opened and initialised once for the process; nothing when it cannot be loaded.
const Curl* curl()
{
    static Curl functions;
    static std::once_flag opened;
    std::call_once(opened, [] {
        void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return;
        resolve(library, "curl_global_init", functions.globalInit);
        resolve(library, "curl_easy_init", functions.easyInit);
        resolve(library, "curl_easy_setopt", functions.easySetopt);
        resolve(library, "curl_easy_perform", functions.easyPerform);
        resolve(library, "curl_easy_cleanup", functions.easyCleanup);
        resolve(library, "curl_slist_append", functions.slistAppend);
        resolve(library, "curl_slist_free_all", functions.slistFreeAll);
        if (!functions.loaded() || functions.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            functions = Curl{};
        // The library stays loaded until the process ends: its global state is torn down then.
    });
    return functions.loaded() ? &functions : nullptr;
}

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

std::string CurlHttpGet::get(const std::string& url)
{
    const Curl* library = curl();
    if (!library)
        return {};
    CURL* handle = library->easyInit();
    if (!handle)
        return {};
    std::string body;
    curl_slist* headers = library->slistAppend(nullptr, kAccept);
    const auto set = library->easySetopt;
    set(handle, CURLOPT_URL, url.c_str());
    set(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    set(handle, CURLOPT_HTTPHEADER, headers);
    set(handle, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    set(handle, CURLOPT_TIMEOUT, kRequestTimeoutSeconds);
    set(handle, CURLOPT_FAILONERROR, 1L);
    set(handle, CURLOPT_NOSIGNAL, 1L);
    set(handle, CURLOPT_WRITEFUNCTION, &appendBody);
    set(handle, CURLOPT_WRITEDATA, &body);
    const CURLcode result = library->easyPerform(handle);
    library->slistFreeAll(headers);
    library->easyCleanup(handle);
    return result == CURLE_OK ? body : std::string();
}

} // namespace telvan
