#pragma once
// A synchronous HTTP GET returning the response body.
#include <string>

namespace telvan {

class HttpGet
{
public:
    virtual ~HttpGet() = default;
    // The body of the reply; empty on any failure (no connection, an error status, a time-out).
    virtual std::string get(const std::string& url) = 0;
};

// libcurl over HTTP/1.0, without cookies, with finite time limits.
class CurlHttpGet : public HttpGet
{
public:
    CurlHttpGet();
    ~CurlHttpGet() override;
    std::string get(const std::string& url) override;
};

} // namespace telvan
