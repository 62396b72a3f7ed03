// Scheme 0x103 "Skip with mixed ECC": the QMP partition placement; from the
// start block of partition 2 on every block is expected with the device's
// own on-chip ECC, so StdNand leaves those blocks' spare areas out of its
// compares.  The settings mark table is built as for the QMP scheme but not
// handed out: StdNand applies its own mark check.
#pragma once

#include "qmp/QmpScheme.h"

class BBMgr_Skip_MixedECC : public TraitsScheme<BBMgr_Skip_MixedECC, BBMgr_QmpBase> {
public:
    using TraitsScheme::TraitsScheme;
    ~BBMgr_Skip_MixedECC() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
    static const QmpTraits& DefaultTraits();

    // 15 from partition 2's start block on, 0 below it or without partition 2.
    int QueryExpOnChipECCState(int block) override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    bool HasSpecialBBmark() override;
    u16* GetSpecialBBmark() override;
};
