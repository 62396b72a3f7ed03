// The scheme registrations, in registry order.  One explicit list, so the
// order never depends on how the static initialisers were linked: where two
// registrations shared a number the earlier would win.  A scheme file
// defines BBSchemeQuery_<id> with BB_SCHEME_REGISTER; its line below puts it
// in its place.  The registrations that are only another number for a
// scheme of the list are made here too.
#include "BBMgr_Skip.h"
#include "BBSchemeAlias.h"
#include "BadBlockMgr.h"
#include "LoadModule.h"

// Registration only: each builds a scheme of the list under a number, name
// and file name of its own (the file names are the registry's, as the host
// lists them).
BB_SCHEME_REGISTER(0xB5, "Skip with Atmel BBM Largepage", "BBAlias_SkipAtmelLargepage.cpp", BBMgr_Skip)
// 0x10A "QMP v2.1 Enhance" builds 0x73 ("Qualcomm Multiple Partition v2.1").
BB_SCHEME_ALIAS(0x10A, "QMP v2.1 Enhance", "BBAlias_QMP21Enhance.cpp", 0x73)
// 0x10E "Generic MPF IMX27 BBT" builds 0xAD ("Generic MPF NFC_IMX_ECC & BBT").
BB_SCHEME_ALIAS(0x10E, "Generic MPF IMX27 BBT", "BBAlias_GMPF_IMX27_BBT.cpp", 0xAD)

BB_SCHEME_QUERY_DECL(0x0)
BB_SCHEME_QUERY_DECL(0x1)
BB_SCHEME_QUERY_DECL(0x35)
BB_SCHEME_QUERY_DECL(0x48)
BB_SCHEME_QUERY_DECL(0xB)
BB_SCHEME_QUERY_DECL(0x21)
BB_SCHEME_QUERY_DECL(0x1C)
BB_SCHEME_QUERY_DECL(0x27)
BB_SCHEME_QUERY_DECL(0x33)
BB_SCHEME_QUERY_DECL(0x3C)
BB_SCHEME_QUERY_DECL(0x10)
BB_SCHEME_QUERY_DECL(0x15)
BB_SCHEME_QUERY_DECL(0x36)
BB_SCHEME_QUERY_DECL(0x41)
BB_SCHEME_QUERY_DECL(0x42)
BB_SCHEME_QUERY_DECL(0x6)
BB_SCHEME_QUERY_DECL(0x1A)
BB_SCHEME_QUERY_DECL(0x9)
BB_SCHEME_QUERY_DECL(0x58)
BB_SCHEME_QUERY_DECL(0x54)
BB_SCHEME_QUERY_DECL(0x5D)
BB_SCHEME_QUERY_DECL(0x5E)
BB_SCHEME_QUERY_DECL(0x74)
BB_SCHEME_QUERY_DECL(0x72)
BB_SCHEME_QUERY_DECL(0x73)
BB_SCHEME_QUERY_DECL(0x62)
BB_SCHEME_QUERY_DECL(0x5F)
BB_SCHEME_QUERY_DECL(0x6B)
BB_SCHEME_QUERY_DECL(0x6C)
BB_SCHEME_QUERY_DECL(0x70)
BB_SCHEME_QUERY_DECL(0x78)
BB_SCHEME_QUERY_DECL(0x6F)
BB_SCHEME_QUERY_DECL(0x4C)
BB_SCHEME_QUERY_DECL(0x69)
BB_SCHEME_QUERY_DECL(0x63)
BB_SCHEME_QUERY_DECL(0x7F)
BB_SCHEME_QUERY_DECL(0x81)
BB_SCHEME_QUERY_DECL(0x86)
BB_SCHEME_QUERY_DECL(0x17)
BB_SCHEME_QUERY_DECL(0x38)
BB_SCHEME_QUERY_DECL(0x8A)
BB_SCHEME_QUERY_DECL(0xB0)
BB_SCHEME_QUERY_DECL(0xBA)
BB_SCHEME_QUERY_DECL(0x8C)
BB_SCHEME_QUERY_DECL(0x8D)
BB_SCHEME_QUERY_DECL(0x8E)
BB_SCHEME_QUERY_DECL(0x95)
BB_SCHEME_QUERY_DECL(0x96)
BB_SCHEME_QUERY_DECL(0x2B)
BB_SCHEME_QUERY_DECL(0x98)
BB_SCHEME_QUERY_DECL(0x88)
BB_SCHEME_QUERY_DECL(0x99)
BB_SCHEME_QUERY_DECL(0x8B)
BB_SCHEME_QUERY_DECL(0x9C)
BB_SCHEME_QUERY_DECL(0x9D)
BB_SCHEME_QUERY_DECL(0xA0)
BB_SCHEME_QUERY_DECL(0x4D)
BB_SCHEME_QUERY_DECL(0xA6)
BB_SCHEME_QUERY_DECL(0xAD)
BB_SCHEME_QUERY_DECL(0xAE)
BB_SCHEME_QUERY_DECL(0x92)
BB_SCHEME_QUERY_DECL(0xB5)
BB_SCHEME_QUERY_DECL(0x56)
BB_SCHEME_QUERY_DECL(0xB1)
BB_SCHEME_QUERY_DECL(0xC5)
BB_SCHEME_QUERY_DECL(0xB8)
BB_SCHEME_QUERY_DECL(0xB7)
BB_SCHEME_QUERY_DECL(0xBE)
BB_SCHEME_QUERY_DECL(0xC0)
BB_SCHEME_QUERY_DECL(0xC9)
BB_SCHEME_QUERY_DECL(0xCE)
BB_SCHEME_QUERY_DECL(0xCB)
BB_SCHEME_QUERY_DECL(0xD0)
BB_SCHEME_QUERY_DECL(0xD1)
BB_SCHEME_QUERY_DECL(0xAC)
BB_SCHEME_QUERY_DECL(0xB2)
BB_SCHEME_QUERY_DECL(0x94)
BB_SCHEME_QUERY_DECL(0xD2)
BB_SCHEME_QUERY_DECL(0xD4)
BB_SCHEME_QUERY_DECL(0xD5)
BB_SCHEME_QUERY_DECL(0xD6)
BB_SCHEME_QUERY_DECL(0xD7)
BB_SCHEME_QUERY_DECL(0xD9)
BB_SCHEME_QUERY_DECL(0xA9)
BB_SCHEME_QUERY_DECL(0xDC)
BB_SCHEME_QUERY_DECL(0xDB)
BB_SCHEME_QUERY_DECL(0xB6)
BB_SCHEME_QUERY_DECL(0xDE)
BB_SCHEME_QUERY_DECL(0xDD)
BB_SCHEME_QUERY_DECL(0xE1)
BB_SCHEME_QUERY_DECL(0xE3)
BB_SCHEME_QUERY_DECL(0xE6)
BB_SCHEME_QUERY_DECL(0xE9)
BB_SCHEME_QUERY_DECL(0xB9)
BB_SCHEME_QUERY_DECL(0xE8)
BB_SCHEME_QUERY_DECL(0xEC)
BB_SCHEME_QUERY_DECL(0xED)
BB_SCHEME_QUERY_DECL(0xE7)
BB_SCHEME_QUERY_DECL(0xEE)
BB_SCHEME_QUERY_DECL(0xF0)
BB_SCHEME_QUERY_DECL(0xF2)
BB_SCHEME_QUERY_DECL(0xF3)
BB_SCHEME_QUERY_DECL(0x76)
BB_SCHEME_QUERY_DECL(0xF4)
BB_SCHEME_QUERY_DECL(0xDA)
BB_SCHEME_QUERY_DECL(0xF7)
BB_SCHEME_QUERY_DECL(0xF8)
BB_SCHEME_QUERY_DECL(0xFB)
BB_SCHEME_QUERY_DECL(0xF9)
BB_SCHEME_QUERY_DECL(0xEA)
BB_SCHEME_QUERY_DECL(0xFE)
BB_SCHEME_QUERY_DECL(0x101)
BB_SCHEME_QUERY_DECL(0xFC)
BB_SCHEME_QUERY_DECL(0x103)
BB_SCHEME_QUERY_DECL(0x105)
BB_SCHEME_QUERY_DECL(0x106)
BB_SCHEME_QUERY_DECL(0x107)
BB_SCHEME_QUERY_DECL(0x10A)
BB_SCHEME_QUERY_DECL(0x10B)
BB_SCHEME_QUERY_DECL(0x10E)

namespace {

const BadBlockMgr::BBQueryFn kRegistrations[] = {
    BBSchemeQuery_0x0,   // "None"
    BBSchemeQuery_0x1,   // "Skip Bad Blocks"
    BBSchemeQuery_0x35,  // "Techsonic Mode4 style"
    BBSchemeQuery_0x48,  // "Techsonic Mode5 style"
    BBSchemeQuery_0xB,   // "File System style"
    BBSchemeQuery_0x21,  // "Samsung GBBM2"
    BBSchemeQuery_0x1C,  // "Samsung GBBM2_UPCB"
    BBSchemeQuery_0x27,  // "Skip PalmOne"
    BBSchemeQuery_0x33,  // "Voicemate2"
    BBSchemeQuery_0x3C,  // "Skip with Specail Bad Block Mark"
    BBSchemeQuery_0x10,  // "Samsung Windows CE style"
    BBSchemeQuery_0x15,  // "1000 Logical Block Skip"
    BBSchemeQuery_0x36,  // "1000 Logical Block Skip 2.0"
    BBSchemeQuery_0x41,  // "Voicemate2"
    BBSchemeQuery_0x42,  // "Skip with Partition style"
    BBSchemeQuery_0x6,   // "Qualcomm MSM6100 style"
    BBSchemeQuery_0x1A,  // "Qualcomm Multiple Partition style"
    BBSchemeQuery_0x9,   // "Qualcomm MSM6100 EFS style"
    BBSchemeQuery_0x58,  // "Skip_Inventec"
    BBSchemeQuery_0x54,  // "Skip with DPS"
    BBSchemeQuery_0x5D,  // "Palm MultiPartition"
    BBSchemeQuery_0x5E,  // "Skip with Required Good Blocks"
    BBSchemeQuery_0x74,  // "Generic Multiple Partition"
    BBSchemeQuery_0x72,  // "X-Loader Skip"
    BBSchemeQuery_0x73,  // "Qualcomm Multiple Partition v2.1"
    BBSchemeQuery_0x62,  // "Skip Bad Blocks for MLC"
    BBSchemeQuery_0x5F,  // "GBBM v2.2 for SMD Image Format"
    BBSchemeQuery_0x6B,  // "Skip Bad Blocks within PrivateArea"
    BBSchemeQuery_0x6C,  // "Monahans BBM"
    BBSchemeQuery_0x70,  // "AMAX GBBM v2.2"
    BBSchemeQuery_0x78,  // "Skip with Partition style"
    BBSchemeQuery_0x6F,  // "Samsung PocketMory Filesystem"
    BBSchemeQuery_0x4C,  // "Datalight FlashFX Pro 3.0"
    BBSchemeQuery_0x69,  // "Marvell File System"
    BBSchemeQuery_0x63,  // "MTK File Trans format"
    BBSchemeQuery_0x7F,  // "PAN No Map style"
    BBSchemeQuery_0x81,  // "NFC MPF"
    BBSchemeQuery_0x86,  // "Skip_MX31"
    BBSchemeQuery_0x17,  // "Thales Navigation Skip"
    BBSchemeQuery_0x38,  // "Qualcomm MSM6280 EFS style"
    BBSchemeQuery_0x8A,  // "Skip bad blocks MLC2"
    BBSchemeQuery_0xB0,  // "Skip bad blocks MLC4"
    BBSchemeQuery_0xBA,  // "Skip bad blocks MLC5"
    BBSchemeQuery_0x8C,  // "BBM_ReadBack"
    BBSchemeQuery_0x8D,  // "TI X-Loader and FFX3.0"
    BBSchemeQuery_0x8E,  // "FlashFX Pro 3.0 with MarvelECC"
    BBSchemeQuery_0x95,  // "Skip with Partition style"
    BBSchemeQuery_0x96,  // "Magellan Navigation large blocks"
    BBSchemeQuery_0x2B,  // "Qualcomm MSM EFS Skip"
    BBSchemeQuery_0x98,  // "BBM ICERA"
    BBSchemeQuery_0x88,  // "Infinion Multiple Partitions style"
    BBSchemeQuery_0x99,  // "Multiple Parition Skip for MLC"
    BBSchemeQuery_0x8B,  // "Skip bad blocks MLC3"
    BBSchemeQuery_0x9C,  // "Mixed style Multiple Partition"
    BBSchemeQuery_0x9D,  // "MTK NAND FDM 4.5"
    BBSchemeQuery_0xA0,  // "Multi-Partition w NFC an BBT"
    BBSchemeQuery_0x4D,  // "Samsung GBBM2.2 For PIA File"
    BBSchemeQuery_0xA6,  // "Skip HCC EFFS"
    BBSchemeQuery_0xAD,  // "Generic MPF NFC_IMX_ECC & BBT"
    BBSchemeQuery_0xAE,  // "Motorola NAND"
    BBSchemeQuery_0x92,  // "EMP File System for SDKR2A"
    BBSchemeQuery_0xB5,  // "Skip with Atmel BBM Largepage"
    BBSchemeQuery_0x56,  // "BroadCom XOR Remapping"
    BBSchemeQuery_0xB1,  // "Skip_MX51"
    BBSchemeQuery_0xC5,  // "Skip_iMX51_2Kpage"
    BBSchemeQuery_0xB8,  // "Multiple Partition Uboot"
    BBSchemeQuery_0xB7,  // "Skip in Partitions with Table"
    BBSchemeQuery_0xBE,  // "Harman Multiple Partition style"
    BBSchemeQuery_0xC0,  // "Skip With Monahans ECC"
    BBSchemeQuery_0xC9,  // "Monahans with AtmelECC"
    BBSchemeQuery_0xCE,  // "Datalight FlashFX Pro 3.3"
    BBSchemeQuery_0xCB,  // "Mixed style Multiple Partition"
    BBSchemeQuery_0xD0,  // "FlashFX Pro 3.3 with BCM5892"
    BBSchemeQuery_0xD1,  // "Block 0 Only"
    BBSchemeQuery_0xAC,  // "XSR with ADI solution"
    BBSchemeQuery_0xB2,  // "MTK WCT/SE2/CS5 Style"
    BBSchemeQuery_0x94,  // "WSP NAND Training"
    BBSchemeQuery_0xD2,  // "Datalight FlashFX Pro 4.1"
    BBSchemeQuery_0xD4,  // "FlashFX Pro 4.1 with OMAP"
    BBSchemeQuery_0xD5,  // "MTK_MTD_MP"
    BBSchemeQuery_0xD6,  // "MTK_MTD_MP"
    BBSchemeQuery_0xD7,  // "Skip with Partition V21 style"
    BBSchemeQuery_0xD9,  // "Qualcomm Multiple Partition style"
    BBSchemeQuery_0xA9,  // "PAN No Map Config style"
    BBSchemeQuery_0xDC,  // "Generic MPF NFC BBT ECC"
    BBSchemeQuery_0xDB,  // "QMP with Special BB Mark"
    BBSchemeQuery_0xB6,  // "NComputing L300 0.4"
    BBSchemeQuery_0xDE,  // "Lexmark RBA style"
    BBSchemeQuery_0xDD,  // "Harman Multiple Partition V2 style"
    BBSchemeQuery_0xE1,  // "Boot Rom"
    BBSchemeQuery_0xE3,  // "Skip_SG_BBT"
    BBSchemeQuery_0xE6,  // "Monahans with InternalECC"
    BBSchemeQuery_0xE9,  // "Monahans with InternalECC V2"
    BBSchemeQuery_0xB9,  // "MTK WCT/SE2/CS5 Style V306"
    BBSchemeQuery_0xE8,  // "MTK WCT/SE2/CS5 Style V310"
    BBSchemeQuery_0xEC,  // "Monahans_FX41_MIX"
    BBSchemeQuery_0xED,  // "Skip MPF BTSS"
    BBSchemeQuery_0xE7,  // "QMP with BRCM ECC"
    BBSchemeQuery_0xEE,  // "MTK Android Nand Writer 6516"
    BBSchemeQuery_0xF0,  // "BBM ICERA 4bit ECC"
    BBSchemeQuery_0xF2,  // "Skip With ReedSolomonECC"
    BBSchemeQuery_0xF3,  // "Multi bad block scheme multi partition style"
    BBSchemeQuery_0x76,  // "Pantech Bad Block Management"
    BBSchemeQuery_0xF4,  // "Skip_SG_BBT_MPF"
    BBSchemeQuery_0xDA,  // "HYUNDAI"
    BBSchemeQuery_0xF7,  // "Skip BBT"
    BBSchemeQuery_0xF8,  // "Monahans with BCH ECC"
    BBSchemeQuery_0xFB,  // "Skip BCH24-EC"
    BBSchemeQuery_0xF9,  // "Multi bad block scheme multi partition style"
    BBSchemeQuery_0xEA,  // "MPF MECC"
    BBSchemeQuery_0xFE,  // "Skip with Check image ECC"
    BBSchemeQuery_0x101, // "MPF IECC"
    BBSchemeQuery_0xFC,  // "Generic MPF NFC IMX25 BBT"
    BBSchemeQuery_0x103, // "Skip with mixed ECC"
    BBSchemeQuery_0x105, // "Skip ECC BL"
    BBSchemeQuery_0x106, // "Samsung GBBM2 XSR"
    BBSchemeQuery_0x107, // "Datalight FlashFX Tera"
    BBSchemeQuery_0x10A, // "QMP v2.1 Enhance"
    BBSchemeQuery_0x10B, // "Skip Avaya"
    BBSchemeQuery_0x10E, // "Generic MPF IMX27 BBT"
};

}  // namespace

void BBSchemeRegisterAll() {
    // A fresh module start: the registry holds exactly this list.
    BadBlockMgr::ClearRegistry();
    for (BadBlockMgr::BBQueryFn q : kRegistrations) BadBlockMgr::AddBBScheme(q);
}
