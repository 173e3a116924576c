/*
 * Turns write speed bits and media type codes into factors and names, with an answer for unknown
 * values too.
 */
#include "StorageDevice.h"

#include <cstdio>

int WriteSpeedFactor(int speedBit) {
    static constexpr int kFactors[] = {1,  2,  4,  6,  8,  10, 12, 14, 16, 18, 20, 24, 32, 40,
                                       44, 48, 52, 1,  2,  3,  4,  6,  8,  10, 12, 16, 20};
    // The bit's position is the index: 8 is bit 3 and gives 6. Zero, or several bits at once,
    // gives 1.
    for (unsigned bit = 0; bit < sizeof kFactors / sizeof kFactors[0]; ++bit)
        if (static_cast<unsigned>(speedBit) == (1u << bit)) return kFactors[bit];
    return 1;
}

ACE_CString MediaTypeName(int typeCode) {
    static constexpr const char* kNames[] = {
        "CD-ROM", "CD-R",   "CD-RW",  "DVD-ROM",          "DVD-R",       "DVD-RAM", "DVD-RW", "DVD-RW",
        "DVD-RW", "DVD+RW", "DVD+R",  "DVD+R Dual Layer", "DDCDROM-ROM", "DDCD-R",  "DDCD-RW"};
    // Codes count from 1: 4 is "DVD-ROM", 16 becomes "16:Unknown".
    if (typeCode >= 1 && typeCode <= 15) return kNames[typeCode - 1];
    char text[24];
    std::snprintf(text, sizeof text, "%d:Unknown", typeCode);
    return text;
}
