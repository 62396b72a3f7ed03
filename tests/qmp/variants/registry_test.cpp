// The nine QMP variant registrations: number, display name, file name, and
// that the number builds the scheme (its destructor line names its class).
#include <string>

#include "QmpVarFixture.h"

namespace {

struct Reg {
    uint32_t id;
    const char* name;
    const char* file;
    const char* dtor;
    const char* prefix;
    bool attribute;
};

const Reg kRegs[] = {
    {0x88, "Infinion Multiple Partitions style", "BBMgr_InfinionMPF.cpp", "BBMgr_InfinionMPF: dtor", "IMP", false},
    {0xBE, "Harman Multiple Partition style", "BBMgr_HarmanMPF.cpp", "BBMgr_HarmanMPF: dtor", "QMP", false},
    {0xD9, "Qualcomm Multiple Partition style", "BBMgr_Skip_MPF_OMAP.cpp", "BBMgr_Skip_MPF_OMAP: dtor", "QMP", false},
    {0x99, "Multiple Parition Skip for MLC", "BBMgr_SkipMPF_MLC.cpp", "BBMgr_SkipMPF_MLC: dtor", "QMP", false},
    {0xDD, "Harman Multiple Partition V2 style", "BBMgr_HarmanMPF_V2.cpp", "BBMgr_HarmanMPF_V2: dtor", "QMP", false},
    {0x56, "BroadCom XOR Remapping", "BBMgr_BH200_Broadcom.cpp", "BBMgr_BH200_Broadcom: dtor", "QMP", false},
    {0xED, "Skip MPF BTSS", "BBMgr_Skip_MPF_BTSS.cpp", "BBMgr_MPF_BTTS: dtor", "QMP", true},
    {0x103, "Skip with mixed ECC", "BBMgr_Skip_MixedECC.cpp", "BBMgr_Skip_MixedECC: dtor", "QMP", false},
    {0x105, "Skip ECC BL", "BBMgr_Skip_ECC_BL.cpp", "BBMgr_Skip_ECC_BL: dtor", "QMP", false},
};

class Registry : public qv::QmpScheme {};

}  // namespace

TEST_F(Registry, EachNumberBuildsItsSchemeAndCleansUp) {
    for (const Reg& r : kRegs) {
        SCOPED_TRACE(r.name);
        BadBlockMgr::BBQueryFn q = nullptr;
        ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(int(r.id), &q));
        void* out = nullptr;
        ASSERT_TRUE(q(BadBlockMgr::BB_QUERY_NAME, &out));
        EXPECT_STREQ(r.name, static_cast<const char*>(out));
        ASSERT_TRUE(q(BadBlockMgr::BB_QUERY_FILE_NAME, &out));
        EXPECT_STREQ(r.file, static_cast<const char*>(out));

        ose::host::debug_clear();
        BadBlockMgr* m = Build(r.id, {{0, 99, 90}}, ::Geometry(), r.prefix, r.attribute);
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(std::find(host_->eventLog().begin(), host_->eventLog().end(),
                              std::string("Bad blocking scheme = ") + r.name) != host_->eventLog().end());
        m->Initialize();
        EXPECT_EQ(2048u, m->NumBlocksProgGet());
        EXPECT_EQ(2048u, m->NumBlocksReadGet());
        Release();
        EXPECT_TRUE(DebugHas(r.dtor));
        EXPECT_EQ(0u, host_->liveAllocations()) << "host memory left behind";
    }
}

TEST_F(Registry, TheOmapSchemeSharesItsNameWithTheQmpSchemeButNotItsNumber) {
    BadBlockMgr::BBQueryFn q = nullptr;
    ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(0xD9, &q));
    void* id = nullptr;
    ASSERT_TRUE(q(BadBlockMgr::BB_QUERY_UNIQUE_ID, &id));
    EXPECT_EQ(0xD9u, uint32_t(reinterpret_cast<uintptr_t>(id)));
}
