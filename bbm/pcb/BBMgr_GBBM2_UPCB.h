// Scheme 0x1C "Samsung GBBM2_UPCB": the GBBM 2.0 layout, replacement and
// records of BBMgr_GBBM2, with three differences:
//   - on pages of 1024 and 2048 words both RBA PCB blocks carry a
//     "ULOCKPCH" page, and the two copies name each other;
//   - the sectors of a PCB page that the scheme does not generate come from
//     the image file, the locked PCB's from the place that "LPCB location in
//     image file" chooses (0: the block after the second unlocked copy,
//     1: the last block of the device image);
//   - the PCB blocks are read back as part of the image.
#pragma once

#include "pcb/BBMgr_GBBM2.h"

class BBMgr_GBBM2_UPCB : public BBMgr_GBBM2 {
public:
    using BBMgr_GBBM2::BBMgr_GBBM2;
    ~BBMgr_GBBM2_UPCB() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    static const char* const kLpcbLocationName;  // "LPCB location in image file"

    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    void PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& ipi) override;

    // The image page of any block, inside the window or fetched from the
    // host when it lies outside.
    virtual void PageDataGetExtra(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi);

    u32 LpcbLocation() const { return m_LPCB_Location; }

protected:
    const Plan& PlanOf() const override;
    // Reads and logs "LPCB location in image file"; the model reads it
    // between its layout log lines and its layout checks.
    void ReadSchemeSettings() override;

private:
    u32 m_LPCB_Location = 0;
    u8* m_extra = nullptr;  // one image page fetched from the host
};
