#include "pskip/BBMgr_SkipMPF.h"

#include "os/ose.h"
#include "PskipCommon.h"

namespace {
const char kFile[] = "BBMgr_Skip_Partition";
}

BBMgr_SkipMPF::~BBMgr_SkipMPF() {
    dbgprintf("BBMgr_SkipMPF: dtor\n");
    FlashProgAPI* api = m_flash_api_p ? m_flash_api_p : LM_Phapi::Api();
    pskip::FreeHost(api, m_pSpecialBBmark);
}

BadBlockMgr* BBMgr_SkipMPF::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_SkipMPF>(p, 0); }

const char* BBMgr_SkipMPF::File() const { return kFile; }

void BBMgr_SkipMPF::Initialize() {
    BadBlockMgr::Initialize();
    FlashProgAPI* api = Host();
    m_part.ReadSettings(*this, api, m_dev_blocks, m_pages_per_block, kFile, 0);
    m_part.DeselectSpareTails(api, 0);
    m_part.DeselectOutside(api, m_dev_blocks);
    api->SectorSelApply();
    AllocMaps(api, __LINE__);
    // Built once: a second Initialize keeps the table of the first.
    if (!m_pSpecialBBmark) m_pSpecialBBmark = SmpBuildMarkTable(api, m_page_size, m_dev_word_size, kFile);
}

bool BBMgr_SkipMPF::HasSpecialBBmark() { return true; }
u16* BBMgr_SkipMPF::GetSpecialBBmark() { return m_pSpecialBBmark; }

BB_SCHEME_REGISTER(0x42, "Skip with Partition style", "BBMgr_Skip_Partition.cpp", BBMgr_SkipMPF)
