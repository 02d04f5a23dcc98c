#include "core/model/chassis.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

TEST(Chassis, EverySmbiosTypeAndDeviceTreeStringToItsKind) {
    const ChassisKind D = ChassisKind::desktop, L = ChassisKind::laptop, U = ChassisKind::unknown;
    // Index i is SMBIOS chassis type i; 0 is not a type.
    const ChassisKind bySmbios[] = {
        U,              // 0
        U, U,           // other, unknown
        D, D, D, D, D,  // desktop, low profile desktop, pizza box, mini tower, tower
        L, L, L, L,     // portable, laptop, notebook, hand held
        U,              // docking station
        D,              // all in one
        L,              // sub notebook
        D, D, D,        // space-saving, lunch box, main server chassis
        U, U, U, U, U,  // expansion, sub, bus expansion, peripheral, RAID chassis
        D, D, D, D, D,  // rack mount, sealed-case PC, multi-system, compact PCI, advanced TCA
        D, D,           // blade, blade enclosure
        L, L, L,        // tablet, convertible, detachable
        D, D, D, D,     // IoT gateway, embedded PC, mini PC, stick PC
        U, U,           // 37 and beyond: not listed (yet)
    };
    for (int type = 0; type < static_cast<int>(std::size(bySmbios)); ++type) {
        EXPECT_EQ(Chassis::fromSmbios(type).kind, bySmbios[type]) << type;
        // Bit 7 says a lock is fitted; it is no part of the type.
        EXPECT_EQ(Chassis::fromSmbios(type | 0x80).kind, bySmbios[type]) << type;
    }
    EXPECT_EQ(Chassis::fromSmbios(7).name, "Tower");
    EXPECT_EQ(Chassis::fromSmbios(35).name, "Mini PC");
    EXPECT_EQ(Chassis::fromSmbios(2), Chassis{});  // nothing to name
    EXPECT_EQ(Chassis::fromSmbios(-1), Chassis{});

    const std::pair<const char*, ChassisKind> byDeviceTree[] = {
        {"desktop", D}, {"server", D},  {"embedded", D}, {"laptop", L},  {"convertible", L},
        {"tablet", L},  {"handset", U}, {"watch", U},    {"Desktop", U}, {"", U},
    };
    for (const auto& [type, kind] : byDeviceTree) EXPECT_EQ(Chassis::fromDeviceTree(type).kind, kind) << type;
    EXPECT_EQ(Chassis::fromDeviceTree("server").name, "Server");

    EXPECT_STREQ(Chassis::rawValue(D), "desktop");
    EXPECT_STREQ(Chassis::rawValue(L), "laptop");
    EXPECT_STREQ(Chassis::rawValue(U), "unknown");
    EXPECT_TRUE((Chassis{D, "Tower"}.drawnAsDesktop()));
    EXPECT_FALSE((Chassis{D, "All in one", true}.drawnAsDesktop()));  // an iMac keeps the design's drawing
    EXPECT_FALSE(Chassis{}.drawnAsDesktop());
}

}  // namespace
}  // namespace kestrune
