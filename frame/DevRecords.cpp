/*
 * Flattens device parameters, pins and sector ranges into big-endian byte images at fixed offsets,
 * so the output depends on neither the CPU's byte order nor struct padding. Empty tables write
 * nothing.
 */
#include "DevRecords.h"

#include "BigEndian.h"

void DevParmsSerialize(const DEVPARMS& p, uint8_t out[kDevParmsRecordSize]) {
    be::Put32(out + 0x00, p.RecordVersion);
    be::Put32(out + 0x04, p.AdapterNumber);
    out[0x08] = p.Host08;
    out[0x09] = p.Host09;
    be::Put16(out + 0x0A, p.MakerId);
    be::Put16(out + 0x0C, p.DeviceId);
    out[0x0E] = p.DataWidth;
    out[0x0F] = p.Host0F;
    be::Put32(out + 0x10, p.DeviceSize);
    be::Put32(out + 0x14, p.NumSectors);
    be::Put16(out + 0x18, p.NumPins);
    be::Put16(out + 0x1A, p.SupplyA);
    be::Put16(out + 0x1C, p.SupplyParam);
    be::Put16(out + 0x1E, p.SupplyB);
    be::Put32(out + 0x20, p.Host20);
    be::Put32(out + 0x24, p.EraseTimeout);
    be::Put32(out + 0x28, p.ProgramTimeout);
    be::Put32(out + 0x2C, p.Host2C);
    be::Put32(out + 0x30, p.BBMarkOption);
    be::Put32(out + 0x34, p.NandOptions);
    be::Put32(out + 0x38, p.NandOptions2);
    be::Put32(out + 0x3C, p.DieOptions);
    // These five words fill 0x40 to 0x53, so 84 bytes are written in all.
    for (int i = 0; i < 5; ++i) be::Put32(out + 0x40 + 4 * i, p.Reserved[i]);
}

// Eight bytes per pin, so out must hold 8 * count: 130 pins need 1040 bytes.
void DevPinsSerialize(const DEVPINS* pins, size_t count, uint8_t* out) {
    for (size_t i = 0; i < count; ++i) {
        be::Put32(out + 8 * i, pins[i].Function);
        be::Put32(out + 8 * i + 4, pins[i].Kind);
    }
}

// The range 0x0 to 0x20FFF becomes 00 00 00 00 00 02 0F FF.
void DevSectorsSerialize(const DEVSECTORS* s, size_t count, uint8_t* out) {
    for (size_t i = 0; i < count; ++i) {
        be::Put32(out + 8 * i, s[i].First);
        be::Put32(out + 8 * i + 4, s[i].Last);
    }
}
