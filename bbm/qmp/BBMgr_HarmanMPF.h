// Scheme 0xBE "Harman Multiple Partition style": the QMP partition placement
// with a 64-entry mark table from "Special BB Mark Valid", "Bad Block Marker
// Offset" and "Bad Block Mark Masks", whatever the page size.
#pragma once

#include "qmp/QmpScheme.h"

class BBMgr_HarmanMPF : public TraitsScheme<BBMgr_HarmanMPF, BBMgr_QmpBase> {
public:
    using TraitsScheme::TraitsScheme;
    ~BBMgr_HarmanMPF() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
    static const QmpTraits& DefaultTraits();

    static constexpr u32 kTableEntries = 64;

    // The entries of the fixed-length table on a device with spareWords
    // spare bus words: StdNand reads one bus word per entry, so a spare area
    // of fewer words ends the table at its last word.  Beyond it the table
    // holds only skip codes, so the verdict is the same.
    static u32 TableEntries(u32 fixed, u32 spareWords) { return spareWords < fixed ? spareWords : fixed; }
    // The Harman table of a device into table: TableEntries(kTableEntries,
    // spareWords) entries from the host (stored before anything can fail,
    // so the owner frees it whatever happens), their codes from the
    // settings (SpecialBBmark::ApplySettings).  Also the table of "Harman
    // Multiple Partition V2 style" and "Multiple Parition Skip for MLC".
    static void BuildTable(FlashProgAPI* api, u16*& table, u32 spareWords, u32 mainWords, u32 width,
                           const char* file);

protected:
    void BuildMarkTable() override;
};
