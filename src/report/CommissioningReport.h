#pragma once
// The commissioning report of a configuration as a PDF: what the technician hands over with the
// device. Needs a QGuiApplication (the offscreen platform is enough).
#include "site/SiteList.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace telvan {

// Which evidence of the bus the report prints after the images: none, the newest probe and the
// newest run, or every record.
enum class EvidenceShown { None, Latest, All };

struct ReportRequest
{
    std::filesystem::path projectDir;
    std::string configurationName;
    // Written into the free field; left blank lines for a pen when empty.
    std::string technician = {};
    std::string remarks = {};
    EvidenceShown evidence = EvidenceShown::Latest;
};

struct ReportWrite
{
    bool written = false;
    int pages = 0;
    // Why the PDF was not written, naming it.
    std::optional<Problem> failure = {};
};

// A4, or Letter where the system's locale measures in inches; every page numbered.
ReportWrite writeCommissioningReport(const ReportRequest& request,
                                     const std::filesystem::path& pdf);

// One PDF for a whole site: a cover with the table of its configurations and its problems, then
// each configuration's report, each numbered on its own; `progress` hears how many of how many
// are drawn.
ReportWrite
writeSiteReport(const Site& site, const std::string& siteName, const std::filesystem::path& pdf,
                const std::function<void(std::size_t done, std::size_t total)>& progress = {});

} // namespace telvan
