// Scheme 0x21 "Samsung GBBM2": GBBM 2.0 reserved-block replacement.
//
// Every image block keeps a fixed place from the UBA start on; a bad block
// is replaced by a good block of the reserved block area at the device end
// and the replacement is recorded in the block maps of three PCB blocks
// that follow the image as logical blocks ImageCount .. ImageCount + 2:
//   0: first good RBA block  - "ULOCKPCH" header, unlocked-area map (UBMP)
//   1: next good RBA block   - blank
//   2: highest good block    - "LOCKPCHD" header, locked-area map (LBMP)
#pragma once

#include "pcb/PcbScheme.h"

class BBMgr_GBBM2 : public PcbScheme {
public:
    using PcbScheme::PcbScheme;
    ~BBMgr_GBBM2() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;

protected:
    const Plan& PlanOf() const override;
    // The model's plan, which a variant changes in part.
    static const Plan& ModelPlan();
    // Called by the destructor of a variant that names its own class: the
    // model's destructor then leaves its own text out.
    void OwnDestructorText() { m_model_dtor_text = false; }

private:
    bool m_model_dtor_text = true;
};
