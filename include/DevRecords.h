// Device definition records.  The host reads them through the algorithm
// object, so their field order and widths are a format shared with it:
// serialise them with the big-endian writers below.
#pragma once

#include <cstddef>
#include <cstdint>

struct DEVPARMS {
    uint32_t RecordVersion;
    uint32_t AdapterNumber;
    uint8_t Host08;
    uint8_t Host09;
    uint16_t MakerId;
    uint16_t DeviceId;
    uint8_t DataWidth;
    uint8_t Host0F;
    uint32_t DeviceSize;
    uint32_t NumSectors;
    uint16_t NumPins;
    uint16_t SupplyA;
    uint16_t SupplyParam;
    uint16_t SupplyB;
    uint32_t Host20;
    uint32_t EraseTimeout;
    uint32_t ProgramTimeout;
    uint32_t Host2C;
    uint32_t BBMarkOption;
    uint32_t NandOptions;
    uint32_t NandOptions2;
    uint32_t DieOptions;
    uint32_t Reserved[5];
};
constexpr size_t kDevParmsRecordSize = 84;

struct DEVPIN {
    uint32_t Function;  // PIN_NAME_E of the host
    uint32_t Kind;
};
// One entry per package ball, NumPins of them.
using DEVPINS = DEVPIN;

struct DEVSECTOR {
    uint32_t First;  // first byte address (with spare areas)
    uint32_t Last;   // last byte address, inclusive
};
// Indexed by sector number.
using DEVSECTORS = DEVSECTOR;

struct DEVSECTORGROUP {
    uint32_t Host0;
    uint32_t Host1;
    uint32_t SectorSize;
    uint32_t NumSectors;  // 0 (or size 0) ends the list
};
using DEVSECTORGROUPS = DEVSECTORGROUP;

struct DEVPARMS_64 {
    uint32_t Words[32];  // carried for the host only
};

// Big-endian images of the records as the host reads them.
void DevParmsSerialize(const DEVPARMS& p, uint8_t out[kDevParmsRecordSize]);
void DevPinsSerialize(const DEVPINS* pins, size_t count, uint8_t* out);       // 8 bytes each
void DevSectorsSerialize(const DEVSECTORS* s, size_t count, uint8_t* out);    // 8 bytes each
