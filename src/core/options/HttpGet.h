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

// libcurl over HTTP/1.0, without cookies, with finite time limits. The library is loaded at the
// first request; where it cannot be, every request fails as one without a connection.
class CurlHttpGet : public HttpGet
{
public:
    std::string get(const std::string& url) override;
};

} // namespace telvan
