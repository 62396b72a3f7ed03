#include "PskipCommon.h"

#include <cstdarg>
#include <cstdio>

namespace pskip {

void Throw(FlashProgAPI* api, u32 code, u16 line, const char* file, const char* text) {
    if (!api) api = LM_Phapi::Api();
    if (api) api->ExceptionThrow(code, line, file, text);
    ExcErrorMsg(code, line, file, text);
}

void ThrowF(FlashProgAPI* api, u32 code, u16 line, const char* file, const char* fmt, ...) {
    char text[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    Throw(api, code, line, file, text);
}

bool BadList::Has(u32 block) const {
    for (u32 i = 0; i < m_n; ++i)
        if (m_t[i].bad_block == block) return true;
    return false;
}

u32 BadList::CountIn(u32 lo, u32 hi) const {
    u32 k = 0;
    for (u32 i = 0; i < m_n; ++i)
        if (m_t[i].bad_block >= lo && m_t[i].bad_block <= hi) ++k;
    return k;
}

void FillUnmapped(u32* map, u32 entries) {
    if (!map) return;
    for (u32 i = 0; i < entries; ++i) map[i] = kUnmapped;
}

u32* AllocMap(FlashProgAPI* api, u32 entries, u16 line, const char* file) {
    // 4 bytes per entry must not wrap the 32-bit size the host takes.
    void* p = entries && entries <= 0x3FFFFFFFu && api ? api->MemAlloc(entries * 4u) : nullptr;
    if (!p) Throw(api, 553, line, file, "Not enough memory for the block maps");
    u32* map = static_cast<u32*>(p);
    // A translation asked before the first power-up must not read host
    // memory that was never written.
    FillUnmapped(map, entries);
    return map;
}

u64 WalkSingle(const BadList& bad, u64 physStart, u32 logFirst, u32 logLast, u32* map, u32 devBlocks) {
    u64 p = physStart;
    for (u64 l = logFirst; l <= logLast; ++l) {
        // A run of bad blocks is passed over; blocks beyond the device can
        // never be bad, so this ends.
        while (p < devBlocks && bad.Has(u32(p))) ++p;
        MapSet(map, devBlocks, l, p);
        ++p;
    }
    return p;
}

u64 NextGoodPair(const BadList& bad, u64 p) {
    while ((p <= 0xFFFFFFFFu && bad.Has(u32(p))) || (p + 1 <= 0xFFFFFFFFu && bad.Has(u32(p + 1)))) p += 2;
    return p;
}

bool FailSocket(FlashProgAPI* api, u32 socket, const char* msg) {
    if (msg) api->EvtLogPost(msg);
    return !api->SocketFailReport(AlgorithmTypes::DEV_OP_OTHER, u8(1u << socket), 0, 1);
}

}  // namespace pskip
