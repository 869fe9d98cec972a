// telvan-cli site over a PROJECTS folder of configurations made by `new` and by files: two with
// one address, images current and stale, one sent before and then changed, an address that is
// its subnet's network address.
#include "CliRun.h"

#include "TempDir.h"
#include "update/UpdateArchive.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>

namespace telvan {
namespace {

namespace fs = std::filesystem;
using test::run;
using test::TempDir;
using Json = nlohmann::json;

// Each test gets its own data folder through TELVAN_DATA_DIR, and every configuration lives under
// its PROJECTS folder.
class SiteCommandTest : public ::testing::Test
{
protected:
    void SetUp() override { setenv("TELVAN_DATA_DIR", data.path().c_str(), 1); }
    void TearDown() override { unsetenv("TELVAN_DATA_DIR"); }

    fs::path projects() const { return data / "PROJECTS"; }
    // The golden project under `name`, with its device address's last byte and mask as given.
    fs::path golden(const std::string& name, const char* lastByte, const char* maskThird = "0")
    {
        const fs::path folder = projects() / name;
        // fs::copy needs the parent folder to exist before it can create `folder`.
        fs::create_directories(projects());
        fs::copy(fs::path(TELVAN_FIXTURES) / "golden" / "project", folder);
        // The golden fixture must contain these exact texts, because replaceIn asserts that it
        // finds them.
        replaceIn(folder / "ParGen.xml", "<Ethernet_IP4>40<",
                  std::string("<Ethernet_IP4>") + lastByte + "<");
        replaceIn(folder / "ParGen.xml", "<Ethernet_SM3>0<",
                  std::string("<Ethernet_SM3>") + maskThird + "<");
        return folder;
    }
    // Replaces only the first match. A failed ASSERT_NE returns only from this helper, so the
    // caller goes on but the test is marked failed.
    static void replaceIn(const fs::path& file, const std::string& from, const std::string& to)
    {
        std::string text = test::readFile(file);
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        test::writeFile(file, text);
    }
    Json siteJson()
    {
        const test::CliRun listed = run({"site", "--json"});
        // Exit 1 is allowed because some sites here have errors; 2 would mean a usage problem.
        EXPECT_NE(listed.code, 2) << listed.err;
        return Json::parse(listed.out);
    }
    // A miss records a failure and returns a static null value, so the returned reference never
    // dangles.
    static const Json& named(const Json& site, const std::string& name)
    {
        for (const Json& configuration : site["configurations"])
            if (configuration["name"] == name)
                return configuration;
        static const Json none;
        ADD_FAILURE() << "no configuration " << name;
        return none;
    }

    TempDir data;
};

TEST_F(SiteCommandTest, TheSiteListItsDuplicatesStaleImagesAndChangesSinceTheUpdate)
{
    ASSERT_EQ(run({"new", "Foyer"}).code, 0); // 192.168.0.5, the first free address
    ASSERT_EQ(run({"new", "Stage"}).code, 0); // 192.168.0.6, the next
    // Stage is moved onto Foyer's address to make a duplicate.
    replaceIn(projects() / "Stage" / "ParGen.xml", "<Ethernet_IP4>6<", "<Ethernet_IP4>5<");
    // Hall is built and left alone, so its images are current. Bar is built and then edited, so
    // its images are stale.
    const fs::path built = golden("Hall", "41");
    ASSERT_EQ(run({"build", built.string()}).code, 0);
    const fs::path stale = golden("Bar", "42");
    ASSERT_EQ(run({"build", stale.string()}).code, 0);
    replaceIn(stale / "DMX_Default_Values.xml", "Default_Value=\"128\"", "Default_Value=\"129\"");
    // Roof is built, archived as an update and given exit code 0, so it has a last update and
    // nothing changed since.
    const fs::path sent = golden("Roof", "43");
    ASSERT_EQ(run({"build", sent.string()}).code, 0);
    test::writeFile(data / "job.xml", "<job/>");
    ArchiveWrite archived = archiveUpdate(sent, data / "job.xml", {.deviceAddress = "10.20.30.43"},
                                          std::chrono::system_clock::now());
    ASSERT_TRUE(archived.entry) << archived.failure;
    ASSERT_TRUE(recordUpdaterExit(*archived.entry, 0));
    golden("Gate", "0", "255"); // 10.20.30.0 in 255.255.255.0: the network's own address

    Json site = siteJson();
    // Foyer, Stage, Hall, Bar, Roof and Gate.
    ASSERT_EQ(site["configurations"].size(), 6u);
    // Sorted by name, Bar comes first.
    EXPECT_EQ(site["configurations"][0]["name"], "Bar"); // by name
    const Json& hall = named(site, "Hall");
    EXPECT_EQ(hall["address"], "10.20.30.41");
    EXPECT_EQ(hall["dmx_direction"], "output");
    EXPECT_EQ(hall["channels"], 256);
    EXPECT_EQ(hall["read_rules"], 4);
    EXPECT_EQ(hall["write_rules"], 1);
    EXPECT_EQ(hall["images"], "current");
    EXPECT_TRUE(hall["changed_since_update"].is_null()); // never sent
    EXPECT_TRUE(hall["last_update"].is_null());
    EXPECT_EQ(named(site, "Bar")["images"], "stale");
    // Foyer was never built, so its images are missing.
    EXPECT_EQ(named(site, "Foyer")["images"], "missing");
    const Json& roof = named(site, "Roof");
    EXPECT_EQ(roof["changed_since_update"], false);
    EXPECT_EQ(roof["last_update"]["exit_code"], 0);

    const Json& problems = site["problems"];
    // The network-address problem is expected before the duplicate one. Each problem lists the
    // configurations involved by name.
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0]["code"], "network_address");
    EXPECT_EQ(problems[0]["names"], Json::array({"Gate"}));
    EXPECT_EQ(problems[1]["code"], "duplicate_address");
    EXPECT_EQ(problems[1]["names"], Json::array({"Foyer", "Stage"}));
    EXPECT_GE(named(site, "Foyer")["errors"], 1);
    EXPECT_EQ(hall["errors"], named(site, "Hall")["errors"]);

    // Changed after it was sent.
    replaceIn(sent / "DMX_Default_Values.xml", "Default_Value=\"128\"", "Default_Value=\"7\"");
    // Listed again after Roof's defaults were edited, so its images now differ from what was sent.
    site = siteJson();
    EXPECT_EQ(named(site, "Roof")["changed_since_update"], true);
    EXPECT_EQ(named(site, "Roof")["images"], "stale");

    // One PDF for the site: its table first, then each configuration's report.
    const test::CliRun report = run({"report", "--site", "--output", (data / "site.pdf").string()});
    ASSERT_EQ(report.code, 0) << report.err;
    EXPECT_NE(report.out.find("6 configurations"), std::string::npos) << report.out;
    const std::optional<std::string> pdf = test::pdfText(data / "site.pdf", false);
    ASSERT_TRUE(pdf);
    const std::size_t cover = pdf->find("Site report");
    const std::size_t firstReport = pdf->find("Commissioning report");
    ASSERT_NE(cover, std::string::npos);
    ASSERT_NE(firstReport, std::string::npos);
    EXPECT_LT(cover, firstReport);
    EXPECT_NE(pdf->find("the same device address 192.168.0.5"), std::string::npos);
    EXPECT_NE(pdf->find("10.20.30.43"), std::string::npos);
    std::size_t reports = 0;
    // Counts every occurrence, searching again from one past each find. At least 6 are needed, one
    // per configuration, and the cover may add more.
    for (std::size_t at = pdf->find("Commissioning report"); at != std::string::npos;
         at = pdf->find("Commissioning report", at + 1))
        ++reports;
    EXPECT_GE(reports, 6u);

    const test::CliRun text = run({"site"});
    EXPECT_EQ(text.code, 1); // the site has errors
    // Text output reports each site problem as an "error:" line.
    EXPECT_NE(text.out.find("error: Foyer and Stage: the same device address 192.168.0.5"),
              std::string::npos)
        << text.out;
}

} // namespace
} // namespace telvan

namespace telvan {
namespace {

// A configuration whose images cannot be built is listed with what its files say and stays in
// the site's checks; names are shown with their control characters escaped.
TEST_F(SiteCommandTest, AnUnbuildableConfigurationKeepsItsAddressAndChecks)
{
    golden("Hall", "40");
    const fs::path broken = golden("Broken", "40");
    // DMX_DMX is set to 0 and the access file is cut short, so Broken's images cannot be built.
    // Its address, direction and channel count must still come from its files.
    replaceIn(broken / "ParGen.xml", "<DMX_DMX>1<", "<DMX_DMX>0<");
    test::writeFile(broken / "ModbusM_SetAccess.xml", "<Modbus_Access><Modbus_Read>");
    // A name starting with an escape byte. Text output must hold no raw ESC and must show it as
    // \x1B.
    golden("\x1B[31mRed", "44");

    const Json site = siteJson();
    const Json& listed = named(site, "Broken");
    EXPECT_EQ(listed["address"], "10.20.30.40");
    EXPECT_EQ(listed["dmx_direction"], "input");
    EXPECT_EQ(listed["channels"], 256);
    EXPECT_GE(listed["errors"], 1);
    // Only Broken and Hall share .40; the escaped name at .44 clashes with nothing.
    ASSERT_EQ(site["problems"].size(), 1u);
    EXPECT_EQ(site["problems"][0]["code"], "duplicate_address");
    EXPECT_EQ(site["problems"][0]["names"], Json::array({"Broken", "Hall"}));

    const test::CliRun text = run({"site"});
    EXPECT_EQ(text.out.find('\x1B'), std::string::npos);
    EXPECT_NE(text.out.find("\\x1B[31mRed: 10.20.30.44"), std::string::npos) << text.out;
}

TEST_F(SiteCommandTest, PingSaysWhichDevicesAnswer)
{
    golden("Hall", "41");
    replaceIn(projects() / "Hall" / "ParGen.xml", "<Ethernet_IP1>10<", "<Ethernet_IP1>127<");
    replaceIn(projects() / "Hall" / "ParGen.xml", "<Ethernet_IP2>20<", "<Ethernet_IP2>0<");
    replaceIn(projects() / "Hall" / "ParGen.xml", "<Ethernet_IP3>30<", "<Ethernet_IP3>0<");
    const test::CliRun listed = run({"site", "--ping", "--json"});
    const Json site = Json::parse(listed.out);
    EXPECT_EQ(named(site, "Hall")["address"], "127.0.0.41");
    EXPECT_EQ(named(site, "Hall")["reachable"], true); // this computer answers for all of 127/8
    // Without --ping, plain `site` prints no ping result.
    EXPECT_TRUE(run({"site"}).out.find("answers a ping") == std::string::npos); // only asked
}

} // namespace
} // namespace telvan
