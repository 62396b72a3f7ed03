#include "qmp/BBMgr_Skip_MixedECC.h"

#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_Skip_MixedECC";
// The answer for a block kept by the device's on-chip ECC.
constexpr int kOnChipEcc = 15;
}  // namespace

const QmpTraits& BBMgr_Skip_MixedECC::DefaultTraits() {
    static const QmpTraits t = QmpSchemeTraits(kFile, "Not enough blocks in partition %d on SKT %d \n");
    return t;
}

BBMgr_Skip_MixedECC::~BBMgr_Skip_MixedECC() { dbgprintf("BBMgr_Skip_MixedECC: dtor\n"); }

BadBlockMgr* BBMgr_Skip_MixedECC::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_Skip_MixedECC>(p, 0);
}

int BBMgr_Skip_MixedECC::QueryExpOnChipECCState(int block) {
    // Before Initialize there are no partitions: every block in full.
    if (m_qmp.Count() < 2 || block < 0) return 0;
    const u32 start2 = m_qmp.m_dwPartitionStartBlock[1];
    // An unused partition 2 (Start all ones) is above every block.
    return start2 <= u32(block) ? kOnChipEcc : 0;
}

void BBMgr_Skip_MixedECC::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data,
                                      ImagePageInfo& ipi) {
    BadBlockMgr::PageDataGet(block, page, mode, data, ipi);
    mode = DATA_MODE_SHARED;
}

bool BBMgr_Skip_MixedECC::HasSpecialBBmark() { return false; }

u16* BBMgr_Skip_MixedECC::GetSpecialBBmark() { return nullptr; }

BB_SCHEME_REGISTER(0x103, "Skip with mixed ECC", "BBMgr_Skip_MixedECC.cpp", BBMgr_Skip_MixedECC)
