// The relocation table of the Monahans family: a reserve of R blocks below
// block E replaces every bad block of the image area, and the last page of
// block 0 carries, per socket, the table page ("NR", count, pairs of bad
// block and replacement) that the target's boot code reads.
//
// NrTableScheme holds what the family shares -- the reserve, the
// replacement search, the table page and its assembly at program time, and
// the Initialize of the "MON:" settings -- and leaves to each scheme its
// name, its own settings and the spare-area code of the table page.  It
// prints nothing in its destructor: each scheme prints its own name.
#pragma once

#include "BadBlockMgr.h"

class NrTableScheme : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;
    ~NrTableScheme() override;

    // The Initialize of the "MON:" schemes: the base's, the hook
    // AfterBaseInitialize, the 64-byte spare check, "MON: Number of Reserved
    // blocks", the spare-area type (then the hook AfterSpareArea), "MON:
    // Force filling FF to reserved bad block tables", "MON: Next Block of
    // Reserved Area", the deselection of the top R blocks and the buffers,
    // and last, when the table page gets its code, CheckTableSpareFits.
    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;

    // Added after the base's operations; start is not used.
    virtual void BlockNumTranslate(u32 logical, u32* phys, u32 start);

    // Read access for diagnostics: the replacement of entry j of socket s
    // and the socket's table page (page with spare, page-buffer order).
    u32 ReplacementOf(u32 socket, u32 j) const;
    const u8* TablePage(u32 socket) const { return socket < kMaxSockets ? m_table_page[socket] : nullptr; }
    u32 ReservedBlocks() const { return m_reserved_blocks; }
    u32 ReserveEnd() const { return m_reserve_end; }

    // For a scheme that builds this one as a part of its own layout: it
    // knows the blocks the job programs better than the program range and
    // selection seen here, and checks the reserve against them itself with
    // CheckReserveClear.  Called before Initialize.
    void ReserveCheckedByOwner() { m_reserve_checked_by_owner = true; }
    // Error 553 naming the setting and both ranges when the reserve
    // E - R .. E - 1 meets the image blocks first .. last.
    void CheckReserveClear(u32 first, u32 last) const;

    // Layout helpers: byte `pos` of the device's byte order in a page
    // buffer (on a 16-bit bus the buffer holds each word high byte first).
    u32 BufPos(u32 pos) const { return m_dev_word_size == 2 ? (pos ^ 1u) : pos; }

protected:
    // The class name of the debug texts.
    virtual const char* ClassName() const = 0;

    // The common steps of Initialize: the 64-byte spare check, after which
    // the scheme reads its reserve settings, then the table-size check, the
    // deselection of the top R blocks and the buffers.
    void CheckLargePage();
    // The hooks of the "MON:" Initialize.
    virtual void AfterBaseInitialize() {}
    virtual void AfterSpareArea() {}
    void CheckTableFits();
    // CheckReserveClear over the selected blocks of the program range,
    // first to last, unless the owner checks.
    void CheckReserveBesideImage();
    void ReleaseTopBlocksAndAllocate();
    // Error 553 with the text when the table page's code would not fit.
    void RequireSpare(u32 lastByte, const char* what);

    // The replacement of entry j of socket s (its bad blocks ascending).
    virtual u32 ComputeReplacement(u32 socket, u32 j) const;
    // Writes the spare-area code of a table page that holds the image tail,
    // and refuses (553) a page too small for that code.
    virtual void UpdateTableSpare(u8* page) = 0;
    virtual void CheckTableSpareFits() = 0;
    // Pages P-24 .. P-2 of block 0 are left unprogrammed.
    virtual bool ForceFF() const { return m_force_ff != 0; }

    // The k-th block counting downwards from end - 1 (upwards from start)
    // that is not a stored bad block of the socket; -1 when there is none.
    long long DownwardsFrom(u32 socket, u32 k, u32 end) const;
    long long UpwardsFrom(u32 socket, u32 k, u32 start) const;

    void BuildTablePage(u32 socket);

    // Spare-area codes of a table page (page-buffer order in and out).
    // MonahansEcc6 of every 512-byte main sector i at spare 40 + 6i.
    void PutMonahansEcc6(u8* page);
    void CheckMonahansEcc6Fits();
    // Two SmEcc256 codes per sector (of each half with its byte pairs
    // exchanged) at spare 40 + 6i.
    void PutAtmelEcc(u8* page);
    // Spare 8 + 16i .. 15 + 16i left 0xFF for the device's own code.
    void PutInternalEccGap(u8* page);
    void CheckInternalEccGapFits();
    // The 30 BCH check bytes of page bytes 0 .. 2079, reversed at spare
    // 32 .. 61; layoutOrder: computed over the device's byte order (a
    // work copy with the pairs exchanged on a 16-bit bus), else over the
    // buffer as it is.
    void PutBootRomBch(u8* page, bool layoutOrder);
    void CheckBootRomBchFits();

    u32 m_reserved_blocks = 16;          // R
    u32 m_reserve_end = m_dev_blocks;    // E
    u32 m_reserve_start = m_dev_blocks;  // S (upward reserve only)
    u8 m_update_ecc = 0;
    u8 m_ecc_byte_swap = 0;
    u8 m_force_ff = 0;
    u8 m_reserve_down = 1;
    u32* m_repl_block[kMaxSockets] = {};
    u8* m_table_page[kMaxSockets] = {};
    // The socket's replacements and table page were built at this power-up.
    bool m_table_valid[kMaxSockets] = {};
    bool m_reserve_checked_by_owner = false;
};
