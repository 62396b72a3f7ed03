// Scheme 0x74 "Generic Multiple Partition": the QMP partition model whose
// program range holds exactly the image blocks of the used partitions, in
// any order, with the fixed mark table of spare words 0 and 5 for small
// pages.  Base of "X-Loader Skip" and "NFC MPF".
//
// BBMgr_QmpGenericRange carries that program range; "Skip MPF BTSS" shares
// it.
#pragma once

#include "qmp/QmpScheme.h"

class BBMgr_QmpGenericRange : public BBMgr_QmpBase {
public:
    using BBMgr_QmpBase::BBMgr_QmpBase;

    // The generic range style and the shortage text of the schemes that use
    // it, with the scheme's file name.
    static QmpTraits GenericTraits(const char* file);

protected:
    // The range is put together block by block, so holes, an unused first
    // partition and any order are fine; what the maps cannot place is not.
    void CheckPartitions() override;
};

class BBMgr_GenericMPF : public TraitsScheme<BBMgr_GenericMPF, BBMgr_QmpGenericRange> {
public:
    using TraitsScheme::TraitsScheme;
    ~BBMgr_GenericMPF() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
    static const QmpTraits& DefaultTraits();

    // Only pages of at most 512 main-area words use the scheme's table.
    bool HasSpecialBBmark() override;

protected:
    void BuildMarkTable() override;
};
