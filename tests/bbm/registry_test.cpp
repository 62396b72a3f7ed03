// The scheme registry: selection by the job setting, its failure texts,
// the registration list and its listing.
#include <cstdio>
#include <set>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "BBMgr_None.h"
#include "BBMgr_Qualcomm.h"
#include "BBMgr_Skip.h"
#include "BbmFixture.h"

BB_SCHEME_QUERY_DECL(0x10A)

namespace {

struct Registration {
    u32 id;
    const char* name;
};

// Every registration of the module, in registry order.
const Registration kAllRegistrations[] = {
    {0x0, "None"},
    {0x1, "Skip Bad Blocks"},
    {0x35, "Techsonic Mode4 style"},
    {0x48, "Techsonic Mode5 style"},
    {0xB, "File System style"},
    {0x21, "Samsung GBBM2"},
    {0x1C, "Samsung GBBM2_UPCB"},
    {0x27, "Skip PalmOne"},
    {0x33, "Voicemate2"},
    {0x3C, "Skip with Specail Bad Block Mark"},
    {0x10, "Samsung Windows CE style"},
    {0x15, "1000 Logical Block Skip"},
    {0x36, "1000 Logical Block Skip 2.0"},
    {0x41, "Voicemate2"},
    {0x42, "Skip with Partition style"},
    {0x6, "Qualcomm MSM6100 style"},
    {0x1A, "Qualcomm Multiple Partition style"},
    {0x9, "Qualcomm MSM6100 EFS style"},
    {0x58, "Skip_Inventec"},
    {0x54, "Skip with DPS"},
    {0x5D, "Palm MultiPartition"},
    {0x5E, "Skip with Required Good Blocks"},
    {0x74, "Generic Multiple Partition"},
    {0x72, "X-Loader Skip"},
    {0x73, "Qualcomm Multiple Partition v2.1"},
    {0x62, "Skip Bad Blocks for MLC"},
    {0x5F, "GBBM v2.2 for SMD Image Format"},
    {0x6B, "Skip Bad Blocks within PrivateArea"},
    {0x6C, "Monahans BBM"},
    {0x70, "AMAX GBBM v2.2"},
    {0x78, "Skip with Partition style"},
    {0x6F, "Samsung PocketMory Filesystem"},
    {0x4C, "Datalight FlashFX Pro 3.0"},
    {0x69, "Marvell File System"},
    {0x63, "MTK File Trans format"},
    {0x7F, "PAN No Map style"},
    {0x81, "NFC MPF"},
    {0x86, "Skip_MX31"},
    {0x17, "Thales Navigation Skip"},
    {0x38, "Qualcomm MSM6280 EFS style"},
    {0x8A, "Skip bad blocks MLC2"},
    {0xB0, "Skip bad blocks MLC4"},
    {0xBA, "Skip bad blocks MLC5"},
    {0x8C, "BBM_ReadBack"},
    {0x8D, "TI X-Loader and FFX3.0"},
    {0x8E, "FlashFX Pro 3.0 with MarvelECC"},
    {0x95, "Skip with Partition style"},
    {0x96, "Magellan Navigation large blocks"},
    {0x2B, "Qualcomm MSM EFS Skip"},
    {0x98, "BBM ICERA"},
    {0x88, "Infinion Multiple Partitions style"},
    {0x99, "Multiple Parition Skip for MLC"},
    {0x8B, "Skip bad blocks MLC3"},
    {0x9C, "Mixed style Multiple Partition"},
    {0x9D, "MTK NAND FDM 4.5"},
    {0xA0, "Multi-Partition w NFC an BBT"},
    {0x4D, "Samsung GBBM2.2 For PIA File"},
    {0xA6, "Skip HCC EFFS"},
    {0xAD, "Generic MPF NFC_IMX_ECC & BBT"},
    {0xAE, "Motorola NAND"},
    {0x92, "EMP File System for SDKR2A"},
    {0xB5, "Skip with Atmel BBM Largepage"},
    {0x56, "BroadCom XOR Remapping"},
    {0xB1, "Skip_MX51"},
    {0xC5, "Skip_iMX51_2Kpage"},
    {0xB8, "Multiple Partition Uboot"},
    {0xB7, "Skip in Partitions with Table"},
    {0xBE, "Harman Multiple Partition style"},
    {0xC0, "Skip With Monahans ECC"},
    {0xC9, "Monahans with AtmelECC"},
    {0xCE, "Datalight FlashFX Pro 3.3"},
    {0xCB, "Mixed style Multiple Partition"},
    {0xD0, "FlashFX Pro 3.3 with BCM5892"},
    {0xD1, "Block 0 Only"},
    {0xAC, "XSR with ADI solution"},
    {0xB2, "MTK WCT/SE2/CS5 Style"},
    {0x94, "WSP NAND Training"},
    {0xD2, "Datalight FlashFX Pro 4.1"},
    {0xD4, "FlashFX Pro 4.1 with OMAP"},
    {0xD5, "MTK_MTD_MP"},
    {0xD6, "MTK_MTD_MP"},
    {0xD7, "Skip with Partition V21 style"},
    {0xD9, "Qualcomm Multiple Partition style"},
    {0xA9, "PAN No Map Config style"},
    {0xDC, "Generic MPF NFC BBT ECC"},
    {0xDB, "QMP with Special BB Mark"},
    {0xB6, "NComputing L300 0.4"},
    {0xDE, "Lexmark RBA style"},
    {0xDD, "Harman Multiple Partition V2 style"},
    {0xE1, "Boot Rom"},
    {0xE3, "Skip_SG_BBT"},
    {0xE6, "Monahans with InternalECC"},
    {0xE9, "Monahans with InternalECC V2"},
    {0xB9, "MTK WCT/SE2/CS5 Style V306"},
    {0xE8, "MTK WCT/SE2/CS5 Style V310"},
    {0xEC, "Monahans_FX41_MIX"},
    {0xED, "Skip MPF BTSS"},
    {0xE7, "QMP with BRCM ECC"},
    {0xEE, "MTK Android Nand Writer 6516"},
    {0xF0, "BBM ICERA 4bit ECC"},
    {0xF2, "Skip With ReedSolomonECC"},
    {0xF3, "Multi bad block scheme multi partition style"},
    {0x76, "Pantech Bad Block Management"},
    {0xF4, "Skip_SG_BBT_MPF"},
    {0xDA, "HYUNDAI"},
    {0xF7, "Skip BBT"},
    {0xF8, "Monahans with BCH ECC"},
    {0xFB, "Skip BCH24-EC"},
    {0xF9, "Multi bad block scheme multi partition style"},
    {0xEA, "MPF MECC"},
    {0xFE, "Skip with Check image ECC"},
    {0x101, "MPF IECC"},
    {0xFC, "Generic MPF NFC IMX25 BBT"},
    {0x103, "Skip with mixed ECC"},
    {0x105, "Skip ECC BL"},
    {0x106, "Samsung GBBM2 XSR"},
    {0x107, "Datalight FlashFX Tera"},
    {0x10A, "QMP v2.1 Enhance"},
    {0x10B, "Skip Avaya"},
    {0x10E, "Generic MPF IMX27 BBT"},
};

u32 IdOf(BadBlockMgr::BBQueryFn q) {
    void* v = nullptr;
    EXPECT_TRUE(q(BadBlockMgr::BB_QUERY_UNIQUE_ID, &v));
    return u32(reinterpret_cast<uintptr_t>(v));
}

std::string Str(BadBlockMgr::BBQueryFn q, BadBlockMgr::BB_SUPPORT_QUERY_E what) {
    void* v = nullptr;
    EXPECT_TRUE(q(what, &v));
    return v ? static_cast<const char*>(v) : "";
}

// Hand-made registrations for the registry's own rules.
BadBlockMgr* BuildQualcomm(BadBlockMgr::BB_SCHEME_PARAMS* p) { return BBMgr_Qualcomm::Construct(p); }
BadBlockMgr* BuildNothing(BadBlockMgr::BB_SCHEME_PARAMS*) { return nullptr; }

template <u32 Id, bool NameOk = true, bool CtorOk = true>
bool FakeQuery(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** out) {
    switch (q) {
    case BadBlockMgr::BB_QUERY_NAME:
        *out = NameOk ? const_cast<char*>("Fake scheme") : nullptr;
        return true;
    case BadBlockMgr::BB_QUERY_UNIQUE_ID:
        *out = reinterpret_cast<void*>(uintptr_t(Id));
        return true;
    case BadBlockMgr::BB_QUERY_FILE_NAME:
        *out = const_cast<char*>("Fake.cpp");
        return true;
    case BadBlockMgr::BB_QUERY_CONSTRUCTOR:
        *out = CtorOk ? reinterpret_cast<void*>(&BuildQualcomm) : nullptr;
        return true;
    }
    return false;
}

bool NullCtorQuery(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** out) {
    if (q == BadBlockMgr::BB_QUERY_CONSTRUCTOR) {
        *out = reinterpret_cast<void*>(&BuildNothing);
        return true;
    }
    return FakeQuery<0x77>(q, out);
}

template <size_t... I>
void RegisterFakes(std::index_sequence<I...>) {
    (BadBlockMgr::AddBBScheme(&FakeQuery<u32(0x200 + I)>), ...);
}

std::vector<std::string> g_chunks;
void Collect(const char* text) { g_chunks.push_back(text); }

class RegistryTest : public BbmFixture {};

}  // namespace

TEST_F(RegistryTest, SettingSelectsTheRegisteredScheme) {
    struct Case {
        u32 id;
        const char* name;
        const std::type_info& type;
    };
    const Case cases[] = {
        {0x0, "None", typeid(BBMgr_None)},
        {0x1, "Skip Bad Blocks", typeid(BBMgr_Skip)},
        {0x6, "Qualcomm MSM6100 style", typeid(BBMgr_Qualcomm)},
        {0xB5, "Skip with Atmel BBM Largepage", typeid(BBMgr_Skip)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setup_.values["Bad block handling type"] = c.id;
        NewHost();
        BadBlockMgr* m = Select();
        ASSERT_NE(nullptr, m);
        EXPECT_TRUE(typeid(*m) == c.type);
        ASSERT_EQ(1u, host_->eventLog().size());
        EXPECT_EQ(std::string("Bad blocking scheme = ") + c.name, host_->eventLog()[0]);
        EXPECT_EQ(1, LM_Phapi::AlignedBufLive());  // the scheme sits in the arena
        Release();
        EXPECT_EQ(0, LM_Phapi::AlignedBufLive());
    }
}

TEST_F(RegistryTest, DeviceDefinitionNamesItsOwnSetting) {
    setup_.values["Bad block handling type"] = 0x0;
    setup_.values["NAND BB scheme"] = 0x6;
    NewHost();
    BadBlockMgr* m = Select(Geometry(), "NAND BB scheme");
    EXPECT_TRUE(typeid(*m) == typeid(BBMgr_Qualcomm));
}

TEST_F(RegistryTest, UnusableSelectionsStopTheJob) {
    struct Case {
        const char* what;
        bool present;
        u32 value;
        const char* settingName;
        const char* text;
    };
    const std::string longName(150, 'n');
    const Case cases[] = {
        {"setting absent", false, 0, nullptr, "Missing parameter: Bad block handling type"},
        {"device's setting absent", false, 0, "NAND BB scheme", "Missing parameter: NAND BB scheme"},
        {"number not registered", true, 0x34, nullptr, "Unsupported Bad block handling type ID=0x34"},
        {"one-digit number", true, 0x7, nullptr, "Unsupported Bad block handling type ID=0x 7"},
        {"name longer than the buffer", false, 0, longName.c_str(), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setup_.values.clear();
        if (c.present) setup_.values[c.settingName ? c.settingName : "Bad block handling type"] = c.value;
        NewHost();
        sim::HostJobAbort e = ExpectAbort([&] { Select(Geometry(), c.settingName); });
        EXPECT_EQ(553u, e.code);
        EXPECT_EQ("BadBlockMgr", e.file);
        // A long name is cut to the 100-character buffer, never overrun.
        std::string want = c.text ? c.text : "Missing parameter: " + longName.substr(0, 99);
        EXPECT_EQ(want, e.text);
        EXPECT_EQ(0, LM_Phapi::AlignedBufLive());
    }
}

TEST_F(RegistryTest, RegisteredNumbersAreUniqueAndInRegistryOrder) {
    const int n = BadBlockMgr::NumRegistered();
    ASSERT_GE(n, 4);
    std::set<u32> seen;
    size_t pos = 0;  // registrations must appear in the list's order
    const size_t total = sizeof kAllRegistrations / sizeof kAllRegistrations[0];
    ASSERT_EQ(120u, total);
    for (int i = 0; i < n; ++i) {
        BadBlockMgr::BBQueryFn q = BadBlockMgr::RegisteredAt(i);
        ASSERT_NE(nullptr, q);
        const u32 id = IdOf(q);
        EXPECT_TRUE(seen.insert(id).second) << "number 0x" << std::hex << id << " registered twice";
        while (pos < total && kAllRegistrations[pos].id != id) ++pos;
        ASSERT_LT(pos, total) << "0x" << std::hex << id << " out of order or unknown";
        EXPECT_EQ(kAllRegistrations[pos].name, Str(q, BadBlockMgr::BB_QUERY_NAME));
        // Unknown questions are refused and leave the answer alone.
        void* untouched = &seen;
        EXPECT_FALSE(q(BadBlockMgr::BB_SUPPORT_QUERY_E(4), &untouched));
        EXPECT_EQ(static_cast<void*>(&seen), untouched);
    }
}

TEST_F(RegistryTest, ListingPrintsNumberNameAndFile) {
    g_chunks.clear();
    const int n = BadBlockMgr::ListSchemes(&Collect);
    EXPECT_EQ(BadBlockMgr::NumRegistered(), n);
    std::string want = "Registered Bad Blocking schemes are:\n";
    for (int i = 0; i < n; ++i) {
        BadBlockMgr::BBQueryFn q = BadBlockMgr::RegisteredAt(i);
        char line[200];
        std::snprintf(line, sizeof line, "    %-30s\tID=0x%2X  FileName=%-20s\n",
                      Str(q, BadBlockMgr::BB_QUERY_NAME).c_str(), IdOf(q),
                      Str(q, BadBlockMgr::BB_QUERY_FILE_NAME).c_str());
        want += line;
    }
    std::string got;
    for (const auto& c : g_chunks) got += c;
    EXPECT_EQ(want, got);
    EXPECT_NE(std::string::npos,
              got.find("    Skip Bad Blocks               \tID=0x 1  FileName=BBMgr_Skip.cpp      \n"));
}

TEST_F(RegistryTest, FullListingComesInChunksOfAtLeast1024Characters) {
    BadBlockMgr::ClearRegistry();
    RegisterFakes(std::make_index_sequence<120>());
    g_chunks.clear();
    EXPECT_EQ(120, BadBlockMgr::ListSchemes(&Collect));
    ASSERT_GE(g_chunks.size(), 2u);
    std::string all;
    for (size_t i = 0; i < g_chunks.size(); ++i) {
        if (i + 1 < g_chunks.size()) EXPECT_GE(g_chunks[i].size(), 1024u);
        EXPECT_EQ('\n', g_chunks[i].back());
        all += g_chunks[i];
    }
    EXPECT_EQ(121, std::count(all.begin(), all.end(), '\n'));
    // The debug output carries every line of it, though a chunk is longer
    // than one debug line.
    ose::host::debug_clear();
    EXPECT_EQ(120, BadBlockMgr::GetAllBBSchemes());
    std::string printed;
    for (const auto& l : ose::host::debug_lines()) printed += l + "\n";
    for (size_t at = 0, nl; (nl = all.find('\n', at)) != std::string::npos; at = nl + 1) {
        const std::string line = all.substr(at, nl - at);
        EXPECT_NE(std::string::npos, printed.find(line + "\n")) << line;
    }
}

TEST_F(RegistryTest, RegistryHoldsAtMost256AndTheEarlierNumberWins) {
    BadBlockMgr::ClearRegistry();
    EXPECT_EQ(1, BadBlockMgr::AddBBScheme(&FakeQuery<0x55>));
    EXPECT_EQ(2, BadBlockMgr::AddBBScheme(&FakeQuery<0x55, false>));
    RegisterFakes(std::make_index_sequence<254>());
    EXPECT_EQ(256, BadBlockMgr::NumRegistered());
    EXPECT_EQ(-1, BadBlockMgr::AddBBScheme(&FakeQuery<0x56>));
    EXPECT_TRUE(DebugHas("BadBlockMgr::AddBBScheme Over range while iNumBBQEntries = #256"));

    BadBlockMgr::BBQueryFn q = nullptr;
    ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(0x55, &q));
    EXPECT_EQ(&FakeQuery<0x55>, q);
    EXPECT_FALSE(BadBlockMgr::GetBBSchemeCallBack(0x56, &q));
    EXPECT_EQ(nullptr, q);
}

TEST_F(RegistryTest, UnobtainableNameOrConstructorStopsTheJob) {
    struct Case {
        BadBlockMgr::BBQueryFn query;
        const char* text;
    };
    const Case cases[] = {
        {&FakeQuery<0x77, false>, "Error querying BadBlocking Scheme"},
        {&FakeQuery<0x77, true, false>, "Error constructing BadBlocking Scheme"},
        {&NullCtorQuery, "Error constructing BadBlocking Scheme"},
    };
    setup_.values["Bad block handling type"] = 0x77;
    NewHost();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        BadBlockMgr::ClearRegistry();
        BadBlockMgr::AddBBScheme(c.query);
        sim::HostJobAbort e = ExpectAbort([&] { Select(); });
        EXPECT_EQ(553u, e.code);
        EXPECT_EQ(c.text, e.text);
    }
}

TEST_F(RegistryTest, AliasBuildsTheSchemeOfItsTarget) {
    setup_.values["Bad block handling type"] = 0x10A;
    NewHost();
    BadBlockMgr::ClearRegistry();
    BadBlockMgr::AddBBScheme(&BBSchemeQuery_0x10A);
    // Target not registered: nothing to build.
    EXPECT_EQ("Error constructing BadBlocking Scheme", ExpectAbort([&] { Select(); }).text);
    BadBlockMgr::AddBBScheme(&FakeQuery<0x73>);
    BadBlockMgr* m = Select();
    EXPECT_TRUE(typeid(*m) == typeid(BBMgr_Qualcomm));
    EXPECT_EQ("Bad blocking scheme = QMP v2.1 Enhance", host_->eventLog().back());
}

TEST_F(RegistryTest, DestructionRunsEveryLevelAndFreesTheArena) {
    setup_.values["Bad block handling type"] = 0x6;
    NewHost();
    BadBlockMgr* m = Select();
    m->Initialize();
    EXPECT_EQ(m, LM_Phapi::m_BBMgr_p);
    ose::host::debug_clear();
    Release();
    std::vector<std::string> dtor;
    for (const auto& l : ose::host::debug_lines())
        if (l.find(": dtor") != std::string::npos) dtor.push_back(l);
    ASSERT_EQ(3u, dtor.size());
    EXPECT_NE(std::string::npos, dtor[0].find("BBMgr_Qualcomm: dtor"));
    EXPECT_NE(std::string::npos, dtor[1].find("BBMgr_Skip: dtor"));
    EXPECT_NE(std::string::npos, dtor[2].find("BadBlockMgr: dtor"));
    EXPECT_EQ(0, LM_Phapi::AlignedBufLive());
    EXPECT_EQ(nullptr, LM_Phapi::m_BBMgr_p);
}
