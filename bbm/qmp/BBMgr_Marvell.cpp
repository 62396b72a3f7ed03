/*
 * Adds two range options and the fixed mark table to the QMP partition model; reading the
 * settings, placing the partitions and mapping the blocks stay with the base class.
 */
#include "qmp/BBMgr_Marvell.h"

#include "os/ose.h"
#include "SpecialBBmark.h"

const QmpTraits& BBMgr_Marvell::DefaultTraits() {
    // Built on the first call and shared by later ones, so the returned reference stays valid.
    static const QmpTraits t = [] {
        QmpTraits r = QmpSchemeTraits("BBMgr_Marvell", "Not enough blocks in partition %d on DUT%d \n");
        r.keepAfterLastSlot = true;
        r.applyEach = false;
        return r;
    }();
    return t;
}

BBMgr_Marvell::~BBMgr_Marvell() { dbgprintf("BBMgr_Marvell: dtor\n"); }

BadBlockMgr* BBMgr_Marvell::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_Marvell>(p, 0); }

void BBMgr_Marvell::BuildMarkTable() {
    SpecialBBmark::BuildWords0And5(Host(), m_pSpecialBBmark, m_dev_width, m_traits.file);
}

BB_SCHEME_REGISTER(0x69, "Marvell File System", "BBMgr_Marvell.cpp", BBMgr_Marvell)
