#include "qmp/BBMgr_GenericMPF.h"

#include "os/ose.h"
#include "SpecialBBmark.h"

QmpTraits BBMgr_QmpGenericRange::GenericTraits(const char* file) {
    QmpTraits r = QmpSchemeTraits(file, "Not enough blocks in partition %d on DUT%d \n");
    r.range = QmpTraits::kRangeGeneric;
    r.applyEach = false;
    return r;
}

void BBMgr_QmpGenericRange::CheckPartitions() {
    m_qmp.CheckStartLength();
    m_qmp.CheckModel(false, false);
}

// ---------------------------------------------------------------------------

const QmpTraits& BBMgr_GenericMPF::DefaultTraits() {
    static const QmpTraits t = GenericTraits("BBMgr_GenericMPF");
    return t;
}

BBMgr_GenericMPF::~BBMgr_GenericMPF() { dbgprintf("BBMgr_GenericMPF: dtor\n"); }

BadBlockMgr* BBMgr_GenericMPF::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_GenericMPF>(p, 0);
}

bool BBMgr_GenericMPF::HasSpecialBBmark() { return m_page_size <= 512; }

void BBMgr_GenericMPF::BuildMarkTable() {
    SpecialBBmark::BuildWords0And5(Host(), m_pSpecialBBmark, m_dev_width, m_traits.file);
}

BB_SCHEME_REGISTER(0x74, "Generic Multiple Partition", "BBMgr_GenericMPF.cpp", BBMgr_GenericMPF)
