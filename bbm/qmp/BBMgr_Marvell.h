// Scheme 0x69 "Marvell File System": the QMP partition model whose program
// range keeps the blocks after partition 16's image blocks and is never
// committed, with the fixed mark table of spare words 0 and 5 for every page
// size.
#pragma once

#include "qmp/QmpScheme.h"

class BBMgr_Marvell : public TraitsScheme<BBMgr_Marvell, BBMgr_QmpBase> {
public:
    using TraitsScheme::TraitsScheme;
    ~BBMgr_Marvell() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
    static const QmpTraits& DefaultTraits();

protected:
    void BuildMarkTable() override;
};
