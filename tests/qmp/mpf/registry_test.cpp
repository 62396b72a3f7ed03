// The multi-partition registrations: number, display name and the class
// each one builds.
#include <functional>

#include "QmpUnit.h"
#include "qmp/BBMgr_GenericMPF.h"
#include "qmp/BBMgr_Marvell.h"
#include "qmp/BBMgr_NC_L300_04.h"
#include "qmp/BBMgr_NFC_ECC_Multiple_Parition.h"
#include "qmp/BBMgr_QMP_BRCM_ECC.h"
#include "qmp/BBMgr_QMP_spBBM.h"
#include "qmp/BBMgr_Qualcomm6280EFS.h"
#include "qmp/BBMgr_QualcommEFS.h"
#include "qmp/BBMgr_QualcommMPF.h"
#include "qmp/BBMgr_QualcommMPF_21.h"
#include "qmp/BBMgr_QualcommSkipEFS.h"
#include "qmp/BBMgr_XLoader_Skip.h"

namespace qmpunit {
namespace {

// Walks a table of scheme numbers and compares what each registration says about itself with what
// it builds. The query callback is asked first, for the display name and the source file name. The
// same number then goes into the job settings, and the manager selected on a new host is judged by
// its dynamic type and its log line. Every round ends by releasing the manager, so rows don't
// share one.
class QmpRegistry : public QmpUnit {};

template <class T>
bool Is(BadBlockMgr* m) {
    // The cast also succeeds for a class derived from T, so a match means "a T or a subclass of
    // it". A null manager gives false.
    return dynamic_cast<T*>(m) != nullptr;
}

TEST_F(QmpRegistry, EachNumberBuildsItsScheme) {
    struct Case {
        u32 id;
        const char* name;
        const char* file;
        std::function<bool(BadBlockMgr*)> is;
    };
    // Name and file tell registrations apart, not the class: 0x73 and 0x10A both expect
    // BBMgr_QualcommMPF_21 under different names and files.
    const Case cases[] = {
        {0x1A, "Qualcomm Multiple Partition style", "BBMgr_QualcommMPF.cpp", Is<BBMgr_QualcommMPF>},
        {0x9, "Qualcomm MSM6100 EFS style", "BBMgr_QualcommEFS.cpp", Is<BBMgr_QualcommEFS>},
        {0x74, "Generic Multiple Partition", "BBMgr_GenericMPF.cpp", Is<BBMgr_GenericMPF>},
        {0x72, "X-Loader Skip", "BBMgr_X-Loader_Skip.cpp", Is<BBMgr_XLoader_Skip>},
        {0x73, "Qualcomm Multiple Partition v2.1", "BBMgr_QualcommMPF_21.cpp", Is<BBMgr_QualcommMPF_21>},
        {0x69, "Marvell File System", "BBMgr_Marvell.cpp", Is<BBMgr_Marvell>},
        {0x81, "NFC MPF", "BBMgr_NFC_ECC_Multiple_Partition.cpp", Is<BBMgr_NFC_ECC_Multiple_Parition>},
        {0x38, "Qualcomm MSM6280 EFS style", "BBMgr_Qualcomm6280EFS.cpp", Is<BBMgr_Qualcomm6280EFS>},
        {0x2B, "Qualcomm MSM EFS Skip", "BBMgr_QualcommSkipEFS.cpp", Is<BBMgr_QualcommSkipEFS>},
        {0xDB, "QMP with Special BB Mark", "BBMgr_QMPwithSpecialBBM.cpp", Is<BBMgr_QMP_spBBM>},
        {0xB6, "NComputing L300 0.4", "BBMgr_NC_L300_04.cpp", Is<BBMgr_NC_L300_04>},
        {0xE7, "QMP with BRCM ECC", "BBMgr_QMPBRCMECC.cpp", Is<BBMgr_QMP_BRCM_ECC>},
        {0x10A, "QMP v2.1 Enhance", "BBAlias_QMP21Enhance.cpp", Is<BBMgr_QualcommMPF_21>},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BadBlockMgr::BBQueryFn q = nullptr;
        // A failed ASSERT leaves the whole test, so a null q is never called, but the rows after
        // it go unchecked too.
        ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(int(c.id), &q));
        void* out = nullptr;
        ASSERT_TRUE(q(BadBlockMgr::BB_QUERY_NAME, &out));
        EXPECT_STREQ(c.name, static_cast<const char*>(out));
        ASSERT_TRUE(q(BadBlockMgr::BB_QUERY_FILE_NAME, &out));
        EXPECT_STREQ(c.file, static_cast<const char*>(out));
        setup_.values["Bad block handling type"] = c.id;
        NewHost();
        BadBlockMgr* m = Select();
        EXPECT_TRUE(c.is(m));
        EXPECT_TRUE(LogHas(std::string("Bad blocking scheme = ") + c.name));
        EXPECT_EQ(0u, m->GetBadBlockMarkOffset());
        Release();
    }
}

}  // namespace
}  // namespace qmpunit
