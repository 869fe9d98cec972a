#pragma once
// Texts cross between the core (UTF-8 std::string) and the windows (QString) here only.
#include <QString>

#include <filesystem>
#include <string>

namespace telvan {

inline QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

inline std::string toStd(const QString& text)
{
    return text.toStdString();
}

// A rich-text link whose address and shown text are escaped, so that a translated text holding
// "<" or "&" shows as typed and never breaks the link.
inline QString linkHtml(const QString& url, const QString& text)
{
    return QString("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), text.toHtmlEscaped());
}

inline QString qpath(const std::filesystem::path& path)
{
#ifdef _WIN32
    return QString::fromStdWString(path.wstring());
#else
    return QString::fromStdString(path.string());
#endif
}

} // namespace telvan
