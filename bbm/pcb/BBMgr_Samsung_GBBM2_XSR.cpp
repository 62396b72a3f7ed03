#include "pcb/BBMgr_Samsung_GBBM2_XSR.h"

#include <cstring>

#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_Samsung_GBBM2_XSR";
constexpr u32 kSector = PcbScheme::kSector;

// a b c d -> c d a b over n bytes (n a multiple of 4).
void SwapHalves(const u8* src, u8* dst, u32 n) {
    for (u32 i = 0; i + 3 < n; i += 4) {
        dst[i] = src[i + 2];
        dst[i + 1] = src[i + 3];
        dst[i + 2] = src[i];
        dst[i + 3] = src[i + 1];
    }
}
}  // namespace

void ECC_GenM(u8* ecc, const u8* data, u8 width) {
    (void)width;  // only the byte-wise form is used
    u8 s[kSector];
    SwapHalves(data, s, kSector);
    PcbSpareLayout::EccSector3(s, ecc);
}

BBMgr_Samsung_GBBM2_XSR::BBMgr_Samsung_GBBM2_XSR(u32 dev_blocks, u32 user_blocks, u32 pages_per_block,
                                                 u32 blk_bad_max, u32 page_size, u32 spare_size,
                                                 FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                                                 u32 die_data_start, u32 die_area_end, u32 die_data_end,
                                                 u32 dev_area_size, u32 bb_mark_offset)
    : BBMgr_GBBM2(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size, flash_api_p,
                  dev_width, die_area_start, die_data_start, die_area_end, die_data_end, dev_area_size,
                  bb_mark_offset) {
    dbgprintf("BBMgr_Samsung_GBBM2_XSR::ctor\n");
}

BBMgr_Samsung_GBBM2_XSR::~BBMgr_Samsung_GBBM2_XSR() {
    dbgprintf("BBMgr_Samsung_GBBM2_XSR: dtor\n");
    OwnDestructorText();
}

BadBlockMgr* BBMgr_Samsung_GBBM2_XSR::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_Samsung_GBBM2_XSR>(p, 0);
}

const PcbScheme::Plan& BBMgr_Samsung_GBBM2_XSR::PlanOf() const {
    static const Plan plan = [] {
        Plan p = ModelPlan();
        p.osSettings = false;
        p.tableSig = PcbPartTable::kPartiSig;
        p.tableVersion = PcbPartTable::kVersion11;
        p.tablePad = 0x00;
        // 512-word pages on a 16-bit bus: FE at spare bytes 5 and 21 on
        // every record, not the model's erased spare.
        p.x16Spare = kX16Marks;
        return p;
    }();
    return plan;
}

void BBMgr_Samsung_GBBM2_XSR::InitializePartInfo() {
    ReadPartitionList(true);
    SetPartitionCount(CountedPartitions());
}

void BBMgr_Samsung_GBBM2_XSR::MakePartTable() { FillPartTable(kFile); }

void BBMgr_Samsung_GBBM2_XSR::Initialize() {
    dbgprintf("OK1\n");
    InitializePartInfo();
    dbgprintf("OK1\n");
    BBMgr_GBBM2::Initialize();
    if (m_page_size == 512 && m_dev_width == 16 && m_spare_sz_bytes < 32)
        ErrorThrow(552, __LINE__, kFile, "Not defined spare area.");
}

void BBMgr_Samsung_GBBM2_XSR::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
    u32 k = 0;
    if (!PcbPageOf(block, page, mode, data, ipi, kFile, k)) return;
    if (block == 511) dbgprintf("block_num = 511, blk_num = %d\n", int(k));

    // Blank PCB pages are answered per socket (programmed like the record
    // pages beside them), except the ends of the 16-bit small-page records.
    if (m_page_size == 512 && (m_dev_width == 8 || m_dev_width == 16)) {
        // The table on pages 2 and 3 of the locked PCB (the model has the
        // image's pages there).
        if (k == 1) ServeBlank(DATA_MODE_PER_SOCKET, mode, data);
        else SmallRecordPage(k == 0, page, m_dev_width == 16, mode, data);
        return;
    }
    if (m_page_size == 1024) {
        if (k == 1 || page >= 2) {
            // A blank sector's code is FF FF FF: nothing to add.
            ServeBlank(DATA_MODE_PER_SOCKET, mode, data);
            return;
        }
        const u8 kind = page == 0 ? (k == 0 ? kPcbUnlockedHeader : kPcbLockedHeader)
                                  : (k == 0 ? kPcbUnlockedMap : kPcbLockedMap);
        mode = DATA_MODE_PER_SOCKET;
        for (u32 s = 0; s < kMaxSockets; ++s) {
            u8* out = LargeRecordPage(s, kind, BlankBuf());
            if (page == 0 && k == 0) {
                // Sectors 2 and 3 are each the tagged blank sector, and
                // groups 2 and 3 each the blank group with FE at byte 4,
                // the pair written twice like sectors 0 and 1.
                static const u8 kTag[4] = {0x01, 0xF8, 0x00, 0x00};
                for (u32 c = 2; c < 4; ++c) {
                    std::memcpy(out + c * kSector + 4, kTag, 4);
                    out[kGroupsAt + c * kGroup + 4] = 0xFE;
                }
            } else if (page == 0) {
                SecondPair(out, KindBuf(kPcbPartTable, s), kSector);
            } else {
                SecondPair(out, KindBuf(kind, s), PcbBlockMap::kHeadBytes);
            }
            for (u32 i = 0; i < 4; ++i) {
                u8 copy[kSector], ecc[3];
                SwapHalves(out + i * kSector, copy, kSector);
                ECC_GenM(ecc, copy, 0);
                u8* g = out + kGroupsAt + i * kGroup;
                g[8] = ecc[1];
                g[9] = ecc[0];
                g[11] = ecc[2];
            }
            data[s] = out;
        }
        return;
    }
    if (m_page_size == 2048 || m_page_size == 256) ErrorThrow(552, __LINE__, kFile, "Under development.");
    dbgprintf("m_page_size = %d\n", int(m_page_size));
    ErrorThrow(552, __LINE__, kFile, "Not defined spare area.");
}

BB_SCHEME_REGISTER(0x106, "Samsung GBBM2 XSR", "BBMgr_Samsung_GBBM2_XSR.cpp", BBMgr_Samsung_GBBM2_XSR)
