/*
 * Tests find_serial_device_among with a counting port lookup. From the cases, the lookup runs once
 * for each listed device whose vendor and product ids both match. The first port found is
 * returned, and no list or no match gives nullopt without any lookup.
 */
#include "module/treadgrid/receiver_discovery.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The ids of the receiver being searched for. A device matches only when both are equal.
constexpr std::uint16_t VENDOR = 0x0403;
constexpr std::uint16_t PRODUCT = 0x6001;

struct DiscoveryCase {
    const char* name;
    std::optional<std::vector<UsbDeviceIds>> devices;
    std::optional<std::string> port;
    int expected_lookups;
    std::optional<std::string> expected;
};

void PrintTo(const DiscoveryCase& discovery, std::ostream* out) { *out << discovery.name; }

class ReceiverDiscovery : public testing::TestWithParam<DiscoveryCase> {};

// The port lookup lists "/dev" (or the port list), so it must run only for a matching device.
TEST_P(ReceiverDiscovery, LooksUpThePortOnlyForAMatchingDevice) {
    const DiscoveryCase& discovery = GetParam();
    int lookups = 0;
    // Each call is counted and must ask for the same ids that discovery was given.
    auto find_port = [&](std::uint16_t vendor_id, std::uint16_t product_id) {
        ++lookups;
        EXPECT_EQ(vendor_id, VENDOR);
        EXPECT_EQ(product_id, PRODUCT);
        return discovery.port;
    };
    EXPECT_EQ(find_serial_device_among(discovery.devices, VENDOR, PRODUCT, find_port),
              discovery.expected);
    EXPECT_EQ(lookups, discovery.expected_lookups);
}

// In "OnlyOneIdMatches", each device shares a single id, so neither matches. In
// "TwoReceiversWithoutPortAreBothTried", the first lookup returns no port, so the second device is
// looked up too, making 2 lookups.
INSTANTIATE_TEST_SUITE_P(
    Devices, ReceiverDiscovery,
    testing::Values(
        DiscoveryCase{"UsbUnavailable", std::nullopt, "/dev/ttyUSB0", 0, std::nullopt},
        DiscoveryCase{"NoDevices", std::vector<UsbDeviceIds>{}, "/dev/ttyUSB0", 0, std::nullopt},
        DiscoveryCase{"OnlyOneIdMatches",
                      std::vector<UsbDeviceIds>{{0x0403, 0x6015}, {0x1234, 0x6001}}, "/dev/ttyUSB0",
                      0, std::nullopt},
        DiscoveryCase{"ReceiverPresent",
                      std::vector<UsbDeviceIds>{{0x1d6b, 0x0002}, {0x0403, 0x6001}}, "/dev/ttyUSB0",
                      1, "/dev/ttyUSB0"},
        DiscoveryCase{"ReceiverPresentWithoutPort", std::vector<UsbDeviceIds>{{0x0403, 0x6001}},
                      std::nullopt, 1, std::nullopt},
        DiscoveryCase{"TwoReceiversWithoutPortAreBothTried",
                      std::vector<UsbDeviceIds>{{0x0403, 0x6001}, {0x0403, 0x6001}}, std::nullopt,
                      2, std::nullopt}),
    [](const testing::TestParamInfo<DiscoveryCase>& info) { return info.param.name; });

}  // namespace
