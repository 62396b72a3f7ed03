// Scheme 0xD9 "Qualcomm Multiple Partition style" (the OMAP form; 0x1A is
// the other scheme of that name): the QMP partition placement with the mark
// table from "Special BB Mark Valid", "Bad Block Marker Offset" and "Bad
// Block Mark Masks" whose length follows the main area: 16 entries for 512
// bytes, 64 for 2048, 224 for 4096.
#pragma once

#include "qmp/QmpScheme.h"

class BBMgr_Skip_MPF_OMAP : public TraitsScheme<BBMgr_Skip_MPF_OMAP, BBMgr_QmpBase> {
public:
    using TraitsScheme::TraitsScheme;
    ~BBMgr_Skip_MPF_OMAP() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
    static const QmpTraits& DefaultTraits();

    // Entries of the table for a main area of mainBytes bytes and spareWords
    // spare bus words: the OMAP length of the main area, never more than the
    // spare area has words (StdNand reads one bus word per entry); main
    // areas of other sizes get one entry per spare word.
    static u32 TableEntries(u32 mainBytes, u32 spareWords);

protected:
    void BuildMarkTable() override;
};
