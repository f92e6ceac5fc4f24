#pragma once

// Box file frames of the records as this program writes them and as a file
// from another build must read. The checksums were computed independently
// of this code base.

namespace models_test::frames {

constexpr const char* kSettingsFrame =  // AppSettings(no image, "Quilvo") under "userSettings"
    "26 00 00 00  01 0C 75 73 65 72 53 65 74 74 69 6E 67 73"
    "  23 02 00 00 01 04 06 00 00 00 51 75 69 6C 76 6F  C7 86 81 09";
constexpr const char* kProductFrame =  // Product("Pan", 1.5, no cost) under 0
    "24 00 00 00  00 00 00 00 00"
    "  20 03 00 04 03 00 00 00 50 61 6E 01 02 00 00 00 00 00 00 F8 3F 02 00  37 09 50 72";
constexpr const char* kSaleFrame =  // one line Pan 1.5 / 0.5 x 3, local date 1709294709123 ms, "id-1", "Mesa 4"
    "5F 00 00 00  00 00 00 00 00"
    "  22 04  00 0A 01 00 00 00"
    "    21 04 00 04 03 00 00 00 50 61 6E 01 02 00 00 00 00 00 00 F8 3F"
    "    02 02 00 00 00 00 00 00 E0 3F 03 01 00 00 00 00 00 00 08 40"
    "  01 12 00 30 98 76 9E DF 78 42 00"
    "  02 04 04 00 00 00 69 64 2D 31"
    "  03 04 06 00 00 00 4D 65 73 61 20 34  93 2D 24 1B";

// Product("Pan") whose price was stored as the integer 5 (id 1), under key 1:
// the checksum holds, the record's type check fails.
constexpr const char* kProductWithIntegerPriceFrame =
    "22 00 00 00  00 01 00 00 00  20 02 00 04 03 00 00 00 50 61 6E 01 01 00 00 00 00 00 00 14 40  E9 8C B6 21";

}  // namespace models_test::frames
