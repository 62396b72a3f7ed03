#include "qmp/BBMgr_InfinionMPF.h"

#include "os/ose.h"
#include "SpecialBBmark.h"

namespace {
const char kFile[] = "BBMgr_InfinionMPF";
}

const QmpTraits& BBMgr_InfinionMPF::DefaultTraits() {
    static const QmpTraits t = [] {
        QmpTraits r = QmpSchemeTraits(kFile, "Not enough blocks in partition %d on DUT%d \n");
        r.names.start = "IMP Partition %d Start";
        r.names.end = "IMP Partition %d End";
        r.names.length = "IMP Partition %d Length";
        return r;
    }();
    return t;
}

BBMgr_InfinionMPF::~BBMgr_InfinionMPF() { dbgprintf("BBMgr_InfinionMPF: dtor\n"); }

BadBlockMgr* BBMgr_InfinionMPF::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_InfinionMPF>(p, 0);
}

bool BBMgr_InfinionMPF::HasSpecialBBmark() { return m_page_size > 512; }

void BBMgr_InfinionMPF::BuildMarkTable() {
    FlashProgAPI* api = Host();
    // The settings of the settings-built tables do not apply: the device's
    // marks are where they are.
    m_pSpecialBBmark = static_cast<u16*>(api->MemAlloc(kTableBytes));
    if (!m_pSpecialBBmark)
        ErrorThrow(553, __LINE__, kFile, "Not Enough Available Memory for the bad block mark table.");
    u16* t = m_pSpecialBBmark;
    for (u32 i = 0; i < kTableBytes / 2; ++i) t[i] = SpecialBBmark::kSkip;
    u32 end;
    if (m_dev_width == 8) {
        t[0] = t[52] = t[53] = SpecialBBmark::kLow;
        end = kEntries8 - 1;
    } else if (m_dev_width == 16) {
        t[0] = t[26] = t[27] = SpecialBBmark::kWord;
        end = kEntries16 - 1;
    } else {
        t[0] = SpecialBBmark::kEnd;
        ErrorThrow(553, __LINE__, kFile, "device data width specified niether 16 nor 8!?");
    }
    t[end] = SpecialBBmark::kEnd;
    // StdNand reads one bus word per entry from the first spare column: a
    // table that is handed out must end inside the spare area, or the marks
    // it names are not on the device at all.
    if (HasSpecialBBmark() && end > m_spare_sz)
        ErrorThrowF(553, __LINE__, kFile,
                    "The %u spare words are too few for the bad block mark table (%u entries).",
                    unsigned(m_spare_sz), unsigned(end + 1));
}

BB_SCHEME_REGISTER(0x88, "Infinion Multiple Partitions style", "BBMgr_InfinionMPF.cpp",
                   BBMgr_InfinionMPF)
