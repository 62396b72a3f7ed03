// The FlashFX 3.3 reserved-area design as one scheme body: the top RA = m + 2
// blocks of each device are reserved (m = "BB: max allowed" when below the
// device size, else (D x n) >> 10 with the scheme's own n), the highest good
// block and the next good one below are the two header blocks, every bad
// block up to D - m is replaced by the next free block from the top, and per
// socket a DBBM5 header (see ffx/FlashFX33Common.h) recording all of it is
// programmed as the first pages of one logical block of the image, which
// goes to one of the header blocks while the other stays erased.  The top m
// logical blocks (below U) are taken out of the program selection, all but
// the header's.
//
// The schemes built on it differ only in the Variant they name and in the
// hooks below (their own settings, layout checks and header-page spare
// areas).
//
// The class prints nothing in its destructor: each scheme prints its name.
#pragma once

#include "BadBlockMgr.h"
#include "ffx/FlashFX33Common.h"

class FlashFX33Scheme : public BadBlockMgr {
public:
    // What sets one scheme of the design apart from another.
    struct Variant {
        const char* file;    // source name in the scheme's error reports
        u32 reservePer1024;  // default m = (D x this) >> 10
        u32 headerFromTop;   // the header's logical block is U - this
        // The header goes to the highest good block and names the next good
        // block below in its offset 36; otherwise the other way round.
        bool headerOnHighest;
    };

    using BadBlockMgr::BadBlockMgr;
    ~FlashFX33Scheme() override;

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;
    void NewImageDataNotify() override;

    // Added after the framework's operations: builds every socket's header;
    // 0 when done.
    virtual int BMPBufferGenerate();

    // Read access for diagnostics.
    u32 HeaderBlock(u32 s) const { return s < kMaxSockets ? m_HeaderPhyBlock[s] : 0; }
    u32 HeaderBlockNext(u32 s) const { return s < kMaxSockets ? m_HeaderPhyBlockNext[s] : 0; }
    u32 HeaderBytes() const { return m_dwHeaderBytes; }
    u32 ReservedAreaBlocks() const { return m_ReservedAreaBlocks; }
    const u8* Header(u32 s) const { return s < kMaxSockets ? m_pHeader[s] : nullptr; }

protected:
    // The scheme's Variant.
    virtual const Variant& SchemeVariant() const = 0;

    // Hooks of Initialize, both before the framework's Initialize.  The
    // scheme's own settings, read after "Serial Number" and before its
    // value goes to the debug output; they may end the job.
    virtual void OwnSettingsRead() {}
    // The scheme's own refusals, after the layout checks every scheme makes.
    virtual void OwnLayoutCheck() {}
    // A header page of one socket once its main area holds the header bytes
    // (the spare area still the image's), before it goes to the device.
    virtual void HeaderPagePatch(u8* page) { (void)page; }

    // The image block that carries the header.
    u32 HeaderLogical() const { return m_user_blocks - SchemeVariant().headerFromTop; }
    // Header pages of the header's logical block: 0 .. HB / B.
    bool IsHeaderPage(u32 block, u32 page) const {
        return block == HeaderLogical() && page <= m_dwHeaderBytes / m_mainarea_sz_bytes;
    }
    // The header block that receives the header, and the one it names.
    u32 HeaderTarget(u32 s) const {
        return SchemeVariant().headerOnHighest ? m_HeaderPhyBlockNext[s] : m_HeaderPhyBlock[s];
    }
    u32 HeaderNamed(u32 s) const {
        return SchemeVariant().headerOnHighest ? m_HeaderPhyBlock[s] : m_HeaderPhyBlockNext[s];
    }

    u32 m_dwHeaderBytes = 0;
    u8* m_pHeader[kMaxSockets] = {};
    u8* m_pPageBuffer[kMaxSockets] = {};
    u32 m_ReservedAreaBlocks = 0;
    u32 m_dwSerialNumber = 0;
    // Per socket the next good block below the highest, and the highest;
    // the top two blocks until the power-up finds them.
    u32 m_HeaderPhyBlock[kMaxSockets] = {m_dev_blocks - 2, m_dev_blocks - 2, m_dev_blocks - 2, m_dev_blocks - 2};
    u32 m_HeaderPhyBlockNext[kMaxSockets] = {m_dev_blocks - 1, m_dev_blocks - 1, m_dev_blocks - 1,
                                             m_dev_blocks - 1};
};
