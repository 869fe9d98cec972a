#include "app/LineChoice.h"

#include "app/UiText.h"

#include <gtest/gtest.h>

namespace telvan {
namespace {

struct LineCase
{
    LineChoice::Kind kind;
    QString field; // the port or the TCP address typed
    std::optional<std::string> endpoint;
    QString problem; // when there is no endpoint
};

// What each window reads from the line on the screen, and the words it shows when it cannot.
TEST(LineChoiceTest, TheEndpointOrWhyThereIsNone)
{
    LangStrings strings;
    LoadDefaultTexts(strings);
    const QString portMissing = qs(strings[Msg::ProbePortMissing]);
    const QString hostNotFound = qs(strings[Msg::ProbeHostNotFound]);
    const QString tcpHint = qs(strings[Msg::ProbeTcpAddress]) + " 192.168.0.20:502";
    const LineCase cases[] = {
        {LineChoice::Kind::Serial, " /dev/ttyUSB0 ", "/dev/ttyUSB0", {}},
        {LineChoice::Kind::Serial, "", std::nullopt, portMissing},
        {LineChoice::Kind::Serial, "   ", std::nullopt, portMissing},
        {LineChoice::Kind::Tcp, "10.0.0.5:1502", "10.0.0.5:1502", {}},
        {LineChoice::Kind::Tcp, "10.0.0.5", "10.0.0.5:502", {}},
        {LineChoice::Kind::Tcp, "", std::nullopt, tcpHint},
        {LineChoice::Kind::Tcp, "10.0.0.5:99999", std::nullopt, hostNotFound + "10.0.0.5:99999"},
        {LineChoice::Kind::Simulated, "/dev/ttyUSB0", std::nullopt, portMissing},
    };
    for (const LineCase& lineCase : cases) {
        LineChoice line(strings);
        line.offerSimulated("2 slaves", true);
        line.select(lineCase.kind);
        (lineCase.kind == LineChoice::Kind::Tcp ? line.tcpAddress()->setText(lineCase.field)
                                                : line.portBox()->setEditText(lineCase.field));
        const std::optional<ProbeEndpoint> endpoint = line.endpoint();
        SCOPED_TRACE(lineCase.field.toStdString());
        EXPECT_EQ(line.kind(), lineCase.kind);
        EXPECT_EQ(endpoint ? std::optional(endpoint->text()) : std::nullopt, lineCase.endpoint);
        if (!lineCase.endpoint && lineCase.kind != LineChoice::Kind::Simulated) {
            EXPECT_EQ(line.problem(), lineCase.problem);
        }
    }
}

// While a session runs nothing of the line can be changed; after it, only the chosen field is
// open, and the simulated slaves stay closed where the window has none.
TEST(LineChoiceTest, ARunClosesTheLineAndItsEndReopensOnlyTheChosenField)
{
    LangStrings strings;
    LoadDefaultTexts(strings);
    LineChoice line(strings);
    line.offerSimulated(QString(), false);
    line.select(LineChoice::Kind::Tcp, ProbeEndpoint{.host = "10.1.1.1", .tcpPort = 1502});
    EXPECT_EQ(line.tcpAddress()->text(), "10.1.1.1:1502");
    line.setRunning(true);
    for (QWidget* widget :
         std::initializer_list<QWidget*>{line.serialChoice(), line.tcpChoice(),
                                         line.simulatedChoice(), line.portBox(), line.tcpAddress()})
        EXPECT_FALSE(widget->isEnabled()) << widget->objectName().toStdString();
    line.setRunning(false);
    EXPECT_TRUE(line.tcpAddress()->isEnabled());
    EXPECT_FALSE(line.portBox()->isEnabled());
    EXPECT_FALSE(line.simulatedChoice()->isEnabled());
    line.serialChoice()->setChecked(true);
    EXPECT_TRUE(line.portBox()->isEnabled());
    EXPECT_FALSE(line.tcpAddress()->isEnabled());
}

} // namespace
} // namespace telvan
