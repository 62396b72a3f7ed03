// Bad-block mark tables and mark checks: where a factory mark sits, how the
// device read judges it, and the refusal of image pages that carry a mark.
#include <cstdio>

#include "BigEndian.h"
#include "os/ose.h"
#include "stdnand.h"
#include "stdnand_internal.h"

using namespace stdnand;

namespace {
// Compare mask (1 = ignore) of the part a table code tests.
uint16_t CodeMask(uint16_t code) {
    switch (code) {
        case 1: case 2: return 0x0000;
        case 3: case 4: return 0xFF00;  // low byte
        default: return 0x00FF;         // 5, 6: high byte
    }
}
bool Judged(uint16_t code) { return code >= 1 && code <= 6; }

// Code c of the all-erased group becomes the same part for mask m.
uint16_t Recode(uint16_t code, uint16_t mask) {
    const bool even = code == 2 || code == 4 || code == 6;
    const bool odd = code == 1 || code == 3 || code == 5;
    if (!even && !odd) return code;
    uint16_t base;
    if (mask == 0x0000)
        base = 1;
    else if (mask == 0xFF00)
        base = 3;
    else if (mask == 0x00FF)
        base = 5;
    else
        return code;
    return uint16_t(even ? base + 1 : base);
}
}  // namespace

void StdNand::ReadMarkSettings() {
    // Every job starts from the definition's values.
    m_BlkBadMax = m_MaxBadBlocksDef;
    m_BadBlkmarkOffset = m_BadBlkmarkOffsetDef;
    m_BBMarkMask = m_BBMarkCompMask;
    const bool smallPage16 = m_DataWidth == 16 && m_MainColumns < 1024;
    uint32_t v = 0;

    if (Setting("BB: max allowed", v) && v < m_DevBlocks) m_BlkBadMax = v;

    if (Setting("BB: mark position", (v = 0)) && v < m_SpareColumns) {
        m_BadBlkmarkOffset = v;
        // The default table has 32 word entries before its end code.
        if (smallPage16 && v < 32) {
            for (int i = 0; i < 32; ++i) default_BBmark_16bitsmallpage[i] = 0;
            default_BBmark_16bitsmallpage[32] = kMarkEnd;
            default_BBmark_16bitsmallpage[v] = 2;
        }
    }

    if (Setting("BB: mark mask", (v = 0)) && v != 0xFFFF && m_DataWidth > 8 && !m_bUse8BitBadBlockMarking) {
        m_BBMarkMask = uint16_t(v);
        if (smallPage16)
            for (int i = 0; i < 32; ++i)
                default_BBmark_16bitsmallpage[i] = Recode(default_BBmark_16bitsmallpage[i], m_BBMarkMask);
    }
    dbgprintf("m_BlkBadMax = #%d, m_BadBlkmarkOffset = #%d, m_BBMarkCompMask = 0x%X\n", int(m_BlkBadMax),
              int(m_BadBlkmarkOffset), unsigned(m_BBMarkMask));
}

// A table has one code per spare word.  The scan and the image check read
// only the entries of the spare area's words, so a table may run on past
// them (schemes build tables of a large page's 64 spare words whatever the
// page size) as long as every entry beyond the spare area skips its word: a
// mark there could never be found.  The end must come within the spare area
// or within those 64 entries, whichever is longer.
void StdNand::CheckMarkTable(const uint16_t* table) const {
    if (!table) Fail(553, __LINE__, "Bad block mark table missing");
    const uint32_t limit = m_SpareColumns + 1 > kLongestMarkTable ? m_SpareColumns + 1 : kLongestMarkTable;
    for (uint32_t i = 0; i < limit; ++i) {
        if (table[i] == kMarkEnd) return;
        if (i >= m_SpareColumns && table[i] != 0)
            FailF(553, __LINE__, "Bad block mark table tests spare word %u beyond the %u spare words", unsigned(i),
                  unsigned(m_SpareColumns));
    }
    FailF(553, __LINE__, "Bad block mark table has no end within the %u spare words",
          unsigned(m_SpareColumns));
}

int StdNand::GetBBMarkPages(int) {
    const uint32_t bits = m_pDevParms->DieOptions & 0x70;
    if (!bits) return 2;
    if (g_MarkPageCount == 0)
        g_MarkPageCount = int((bits & 0x40) != 0) + int((bits & 0x20) != 0) + int((bits & 0x10) != 0);
    return g_MarkPageCount;
}

int StdNand::GetRealBBMarkPage(int block, int index) {
    const uint32_t bits = m_pDevParms->DieOptions & 0x70;
    if (!bits) return index;
    if ((bits & 0x40) && index == 0) return 0;
    if ((bits & 0x10) && index == GetBBMarkPages(block) - 1) return int(m_PagesPerBlock) - 1;
    if (bits & 0x20) return int(m_PagesPerBlock) - 2;
    return index;
}

bool StdNand::IsMarkPage(uint32_t block, uint32_t page) {
    const int n = GetBBMarkPages(int(block));
    for (int j = 0; j < n; ++j)
        if (uint32_t(GetRealBBMarkPage(int(block), j)) == page) return true;
    return false;
}

uint16_t StdNand::SpecialBBmarkCompare(const uint16_t* table) {
    const uint16_t keepMask = CmpMaskGet();
    uint32_t flagType = 0;
    bool flagMode = false;
    if (Setting("Bad Block Flag Type", flagType) && flagType) {
        uint32_t flag = 0;
        if (!Setting("Special BB flag", flag)) Fail(552, __LINE__, "Cannot find Special BB mark");
        ExpectSet(uint16_t(flag));
        flagMode = true;
    }
    auto finish = [&](uint16_t m) {
        CmpMaskSet(keepMask);
        ExpectSet(0xFFFF);
        return m;
    };
    // In flag mode a socket counts when its part equals the flag.
    auto readPart = [&](uint16_t code) {
        CmpMaskSet(CodeMask(code));
        const uint16_t r = GangRead();
        return uint16_t(flagMode ? (~r & 0xF) : (r & 0xF));
    };
    auto activeSockets = [&]() {
        uint16_t a = 0;
        for (int s = 0; s < 4; ++s)
            if (m_pFlashApi->SocketStateGet(uint16_t(4 - s)) == 1) a = uint16_t(a | (1u << s));
        return a;
    };

    // One bus read per spare word: the table never runs past the spare area.
    const uint32_t limit = m_SpareColumns;
    uint32_t i = 0;
    while (i < limit && table[i] != kMarkEnd && !Judged(table[i])) {
        (void)GangRead();
        ++i;
    }
    if (i >= limit || table[i] == kMarkEnd) return finish(0);

    uint16_t code = table[i++];
    uint16_t m = readPart(code);
    // Sockets out of the job deliver nothing that could equal the flag.
    if (flagMode) m = uint16_t(m & activeSockets());
    if ((code & 1) && m == 0) return finish(0);
    for (; i < limit && table[i] != kMarkEnd; ++i) {
        code = table[i];
        if (!Judged(code)) {
            (void)GangRead();
        } else if (code & 1) {
            m = uint16_t(m & readPart(code));
        } else {
            m = uint16_t(m | readPart(code));
        }
        if (flagMode) m = uint16_t(m & activeSockets());
        if (Judged(code) && (code & 1) && m == 0) break;
    }
    return finish(m);
}

void StdNand::CheckImageBadBlkmark(uint32_t words, uint8_t** data, DATA_MODE_E mode, uint32_t block,
                                   uint32_t page, const uint16_t* table) {
    if (m_bProgramDone || words <= m_MainColumns) return;
    const uint32_t wordBytes = m_DataWidth / 8u;
    const uint32_t spareOfs = m_MainColumns * wordBytes;
    // Spare words the page data reach; the walk and the mark never look further.
    uint32_t spareWords = words - m_MainColumns;
    if (spareWords > m_SpareColumns) spareWords = m_SpareColumns;

    for (int s = 0; s < 4; ++s) {
        if (mode == BadBlockMgr::DATA_MODE_SHARED && s > 0) break;
        const uint8_t* buf = data[s];
        if (!buf) continue;
        const uint8_t* spare = buf + spareOfs;

        if (table) {
            enum { kUndecided, kGood, kBad } state = kUndecided;
            bool allErasedSeen = false;
            uint32_t i = 0;
            for (; i < spareWords && table[i] != kMarkEnd; ++i) {
                const uint8_t* w = spare + i * wordBytes;
                // Image words are big-endian: the first byte is the high one.
                const uint8_t first = w[0];
                const uint8_t low = wordBytes == 2 ? w[1] : w[0];
                const bool wordErased = wordBytes == 2 ? (w[0] == 0xFF && w[1] == 0xFF) : w[0] == 0xFF;
                const uint16_t code = table[i];
                bool erased;
                if (code == 1 || code == 2)
                    erased = wordErased;
                else if (code == 3 || code == 4)
                    erased = low == 0xFF;
                else if (code == 5 || code == 6)
                    erased = first == 0xFF;
                else
                    continue;
                if (code & 1) {
                    if (erased) state = kGood;
                } else {
                    allErasedSeen = true;
                    if (!erased) state = kBad;
                }
                if (state != kUndecided) break;
            }
            if (state == kUndecided && allErasedSeen) state = kGood;
            if (state != kGood) {
                char msg[160];
                if (mode == BadBlockMgr::DATA_MODE_SHARED)
                    std::snprintf(msg, sizeof msg,
                                  "Datafile has invalid bad block mark: blk=%d, page=%d BBmark != NULL i =  %d\n",
                                  int(block), int(page), int(i));
                else
                    std::snprintf(msg, sizeof msg,
                                  "Datafile has invalid bad block mark: blk=%d, page=%d skt=%d BBmark != NULL i =  %d\n",
                                  int(block), int(page), s, int(i));
                Log(msg);
                Fail(553, __LINE__, msg);
            }
            continue;
        }

        const uint32_t c = m_BadBlkmarkOffset;
        bool ok;
        uint32_t adjusted = 0;
        if (c >= spareWords) {
            ok = true;  // the page data do not reach the mark column
        } else if (m_DataWidth == 8) {
            ok = spare[c] == 0xFF;
        } else if (m_bUse8BitBadBlockMarking) {
            // Job flag 8 is the host's word that the image holds each 16-bit
            // bus word low byte first.  The module sends every page as it is
            // (byte 2k on bits 15..8), so the one-byte mark the scan compares
            // (bits 15..8, or bits 7..0 with the flag) is image byte 2c, or
            // 2c + 1 with the flag: the check and the scan test the same byte.
            const bool flag8 = m_pFlashApi->JobInfoFlagGet(8);
            adjusted = flag8 ? 2 * c + 1 : 2 * c;
            ok = spare[adjusted] == 0xFF;
        } else {
            const uint16_t w = be::Get16(spare + 2 * c);
            ok = uint16_t(w | m_BBMarkMask) == 0xFFFF;
        }
        if (!ok) {
            LogF("Datafile has invalid bad block mark: blk=%d, page=%d\n", int(block), int(page));
            char msg[200];
            std::snprintf(msg, sizeof msg,
                          "m_DataWidth = %d, m_bUse8BitBadBlockMarking = %d, adjustedBBMarkOffset = %d, m_BadBlkmarkOffset = %d\n",
                          int(m_DataWidth), int(m_bUse8BitBadBlockMarking), int(adjusted),
                          int(m_BadBlkmarkOffset));
            Log(msg);
            Fail(553, __LINE__, msg);
        }
    }
}

const uint16_t* StdNand::ImageMarkTable(uint32_t words) const {
    if (m_bb_mgr_p->HasSpecialBBmark()) return m_bb_mgr_p->GetSpecialBBmark();
    if (m_DataWidth == 16 && words < 1024) return default_BBmark_16bitsmallpage;
    return nullptr;
}

// The table the scan applies: the scheme's, or the default one of a 16-bit
// small-page device, or none (the single mark column).
const uint16_t* StdNand::ScanMarkTable() const {
    if (m_bb_mgr_p->HasSpecialBBmark()) return m_bb_mgr_p->GetSpecialBBmark();
    if (m_DataWidth == 16 && m_MainColumns < 1024) return default_BBmark_16bitsmallpage;
    return nullptr;
}
