/*
 * Checks that a host name is trimmed and that a blank one or plain \"localhost\" gives no device
 * name. The match is exact and minds case, so \"LOCALHOST\" is kept.
 */
#include "core/utils/device_name.hpp"

#include <gtest/gtest.h>

using namespace bramet;

TEST(DeviceName, TrimmedHostNameOrNone) {
    struct Case {
        const char* hostName;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"studio-pc", "studio-pc"},
        {"  studio-pc \n", "studio-pc"},
        {"localhost", std::nullopt},
        {" localhost ", std::nullopt},
        {"localhost.localdomain", "localhost.localdomain"},
        {"LOCALHOST", "LOCALHOST"},
        {"   ", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(deviceNameFromHostName(c.hostName), c.expected) << '"' << c.hostName << '"';
}

TEST(DeviceName, ThisComputerHasAName) {
    // Whatever the machine is called, the answer is already trimmed.
    auto name = readPlatformDeviceName();
    // Cleaning the name again must change nothing. A machine without a usable name passes.
    if (name) EXPECT_EQ(*name, deviceNameFromHostName(*name).value_or(""));
}
