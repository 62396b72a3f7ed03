// Abstract base of every bad-block-management scheme, the scheme registry
// and the machinery the schemes share (per-socket bad-block tables, the
// power-up checks, the skip translation, settings access and logging).
//
// StdNand builds one scheme per job through BadBlockMgr::Construct, tells it
// the factory bad blocks of each socket at every power-up and then asks it,
// block by block and page by page, where each logical block goes on each
// socket and which bytes to write, verify or read.
//
// Writing a scheme:
//   * derive from BadBlockMgr (or BBMgr_Skip / BBMgr_Qualcomm, or a family
//     base) and inherit its constructor (`using BBMgr_Skip::BBMgr_Skip;`);
//     write one only where the scheme sets members of its own;
//   * give it a static Construct(BB_SCHEME_PARAMS*) that returns
//     BadBlockMgr::ConstructScheme<YourClass>(p, markOffset) -- that places the
//     object in the LM_Phapi arena and checks at compile time that the class
//     fits there;
//   * register it in its own .cpp with
//       BB_SCHEME_REGISTER(0x1, "Skip Bad Blocks", "BBMgr_Skip.cpp", BBMgr_Skip)
//     and add its line in its place in bbm/core/BBSchemeTable.cpp (the one
//     registry list);
//   * override only what differs; the checks below are built from small
//     protected helpers (SkipTranslate, SkipBlock, FailSocketBadBlocks, ...).
//   * a class that overrides only one BlockNumTranslate overload should add
//     `using BBMgr_Skip::BlockNumTranslate;` so the other stays visible.
#pragma once

#include <cstddef>
#include <cstdint>

#include "AlgorithmTypes.h"
#include "ImagePageInfo.h"
#include "LM_Phapi.h"
#include "ProgAPI.h"

// The controller's long is 32 bits: every "unsigned long" of the scheme
// interface is a u32 here.
typedef uint8_t u8;
typedef uint16_t u16;
typedef uint32_t u32;
typedef uint64_t u64;

class BadBlockMgr {
public:
    static constexpr u32 kMaxSockets = 4;
    static constexpr int kMaxSchemes = 256;
    // Longest text the event log takes as one entry.
    static constexpr int kLogPieceChars = 85;

    // One entry of a per-socket bad-block table.
    struct BadBlkTable {
        u32 bad_block;   // physical block found bad
        u32 repl_block;  // for schemes that replace from a reserve; 0 from the base
    };

    // The construction record StdNand fills from the device definition.
    struct BB_SCHEME_PARAMS {
        u32 dev_blocks;
        u32 user_blocks;
        u32 pages_per_block;
        u32 blk_bad_max;
        u32 page_size;    // main-area bus words per page
        u32 spare_size;   // spare-area bus words per page
        FlashProgAPI* flash_api_p;
        u8 dev_width;     // bus width in bits, 8 or 16
        u32 die_area_start;
        u32 die_data_start;
        u32 die_area_end;
        u32 die_data_end;
        u32 dev_area_size;
    };

    // How the four page pointers of PageDataGet are used.
    enum DATA_MODE_E : int {
        DATA_MODE_SHARED = 0,      // one buffer for all sockets, in data[0]
        DATA_MODE_PER_SOCKET = 1,  // data[s] for socket index s; null: leave unprogrammed
    };

    // The questions a scheme file's query function answers.
    enum BB_SUPPORT_QUERY_E : int {
        BB_QUERY_NAME = 0,         // *out = const char* display name
        BB_QUERY_UNIQUE_ID = 1,    // *out = the unique number, in the pointer-sized slot
        BB_QUERY_FILE_NAME = 2,    // *out = const char* source file name
        BB_QUERY_CONSTRUCTOR = 3,  // *out = the static Construct (BBSchemeCtor)
    };

    // Mark styles, the answer of BB_QueryStyle.
    enum BB_MARK_STYLE_E : int {
        BBMARK_DEFAULT = 0,
        BBMARK_PAGECHECK = 1,
        BBMARK_TABLE = 2,
    };

    // Tag of the arena placement new.
    enum ALIGNED_BUF_E : int { ALIGNED_BUF = 1 };

    typedef bool (*BBQueryFn)(BB_SUPPORT_QUERY_E q, void** out);
    typedef BadBlockMgr* (*BBSchemeCtor)(BB_SCHEME_PARAMS* p);

    BadBlockMgr(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                u32 die_area_start, u32 die_data_start, u32 die_area_end, u32 die_data_end,
                u32 dev_area_size, u32 bb_mark_offset);
    BadBlockMgr(const BadBlockMgr&) = delete;
    BadBlockMgr& operator=(const BadBlockMgr&) = delete;

    // --- virtual operations, in the order of their table slots ----------------
    /* 1*/ virtual void Initialize();
    /* 2*/ virtual void BlockNumTranslate(u32 logical, u32* phys) = 0;
    /* 3*/ virtual u32 NumBlocksProgGet() = 0;
    /* 4*/ virtual u32 NumBlocksReadGet() = 0;
    /* 5*/ virtual u32 NumWordsProgPerPageGet(u32 block, u32 page);
    /* 6*/ virtual u32 NumWordsReadPerPageGet(u32 block, u32 page);
    /* 7*/ virtual void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data,
                                    ImagePageInfo& ipi);
    /* 8*/ virtual void PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& ipi);
    /* 9*/ virtual int ReportBadBlock(u16 socketMask, u32 block);
    /*10*/ virtual int ReportBackBadBlock(u8* info);
    /*11*/ virtual void NewDevicesNotify();
    /*12*/ virtual bool BadBlocksReadNotify();
    /*13*/ virtual void NewImageDataNotify();
    /*14*/ virtual u32 GetBadBlockMarkOffset();
    /*15*/ virtual void PostBadBlockInfo();
    /*16*/ virtual int GetBlocksToMarkBad(int* counts, u32** lists, u8* pageData, int* numPages);
    /*17*/ virtual void CleanUpGetBlocksToMarkBad(int* counts, u32** lists);
    /*18*/ virtual bool FillBadBlocksWithZeros();
    /*19*/ virtual bool EraseBadBlockBeforeFillWithZeros();
    /*20*/ virtual bool HasSpecialBBmark();
    /*21*/ virtual u16* GetSpecialBBmark();
    /*22*/ virtual int GetNumBlocksPreProg();
    /*23*/ virtual int GetPreProgBlock(u32 index, u32* block);
    /*24*/ virtual void BlockNumTranslate_Skip(u32 logical, u32* phys, u32 start);
    /*25*/ virtual void BBMgr_SwapEndian(u8* src, u32 length, u8* dst, u8 width);
    /*26*/ virtual bool BBMDisturbBlankCheck();
    /*27*/ virtual void BBTable_Flexmemcpy(u8* dst, u8* src, u32 words, u8 width);
    /*28*/ virtual int BB_QueryStyle();
    /*29*/ virtual int BB_InitialHandleBBMark();
    /*30*/ virtual int BB_MarkQueryPage(int index, int block, int& page, u16* expect, u16* mask);
    /*31*/ virtual int BB_MarkAnalyzePageResult(int index, int block, u16* result);
    /*32*/ virtual int BB_MarkGetNumPages(int block);
    /*33*/ virtual int BB_TableQueryPage(int index, int& block, int& page);
    /*34*/ virtual int BB_TableAnalyzeResult(int index, u16** pages);
    /*35*/ virtual int BB_TableGetNumPages();
    /*36*/ virtual bool BB_GetBadBlockInfo(u8* info);
    /*37*/ virtual int GetPIValue(u32* value, u32 index);
    /*38*/ virtual int QueryExpOnChipECCState(int block);
    /*39*/ virtual bool NeedBBMStyleErase();
    /*40*/ virtual u32 ErrorBitsAllowedPerSector(int block);
    /*41*/ virtual u32 TotallyErrorBitsAllowedInBlock(int block);
    /*42*/ virtual ~BadBlockMgr();

    // --- storage: the LM_Phapi arena, last in first out -----------------------
    static void* operator new(size_t size, ALIGNED_BUF_E tag);
    // Releases the arena block if a constructor ends the job halfway.
    static void operator delete(void* p, ALIGNED_BUF_E tag);
    // `delete scheme` is the destructor with the release flag.
    static void operator delete(void* p);
    // Destroys the scheme in place and releases its arena block.
    void DeleteObj();

    // Builds a scheme of class Scheme from the record, in the arena.  Every
    // scheme's static Construct is this one line.
    template <class Scheme>
    static BadBlockMgr* ConstructScheme(BB_SCHEME_PARAMS* p, u32 markOffset = 0);

    // --- registry (statics) ---------------------------------------------------
    // Stores a query function; answers the new count, -1 when full.
    static int AddBBScheme(BBQueryFn query);
    // Builds the scheme that the setting names ("Bad block handling type"
    // when settingName is null).  Ends the job (553) when it cannot.
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params, const char* settingName);
    // Debug listing of the registry; answers the number registered.
    static int GetAllBBSchemes();
    // The registry listing, in GetAllBBSchemes's format: the header line
    // "Registered Bad Blocking schemes are:\n", then per scheme
    // "    %-30s\tID=0x%2X  FileName=%-20s\n" (display name, unique number,
    // file name), handed to print in chunks of about 1024 characters (each
    // chunk ends with a line end).  Used by `nandprog schemes`; the registry
    // must be filled first (BBSchemeRegisterAll).  Answers the number
    // registered.
    static int ListSchemes(void (*print)(const char* text));
    static bool GetBBSchemeCallBack(int id, BBQueryFn* out);
    static bool BBSchemeGetName(BBQueryFn query, const char** name);
    static bool BBSchemeContruct(BBQueryFn query, BB_SCHEME_PARAMS* params, BadBlockMgr** out);
    static int NumRegistered() { return iNumBBQEntries; }
    static BBQueryFn RegisteredAt(int i);
    // Empties the registry (a fresh module start).
    static void ClearRegistry();

    // --- shared services --------------------------------------------------------
    // 5 - n: turns s + 1 into the operator's socket number 4 - s and back.
    static u32 SocketNumChange(u32 n) { return 5u - n; }
    // Mandatory setting: true with *value set, or 553 "Missing parameter: %s"
    // at the caller's line and file.
    bool SFValueGetPrivate(const char* name, u32* value, u16 line, const char* file);
    // The job's user-data size (job text 18) against maxBytes and the die
    // layout; error 41 when it does not fit.  Answers the size.
    u32 UserDataSizeCheck(u32 maxBytes);
    // Posts a long text to the event log in pieces of at most 85 characters,
    // each cut after a comma where there is one.
    void MgrLogMsg(const char* text, int length);
    // Copies the socket's stored bad blocks into the scratch list and hands
    // it out; answers their count.
    u32 GetBadBlockTable(u32 socket, u32** list);

    // Read access for the algorithm and for diagnostics.
    u32 BadBlocksListed(u32 socket) const { return socket < kMaxSockets ? m_bb_listed[socket] : 0; }
    u32 BadBlocksFound(u32 socket) const { return socket < kMaxSockets ? m_bb_found[socket] : 0; }
    const BadBlkTable* BadBlockTableOf(u32 socket) const {
        return socket < kMaxSockets ? m_bb_table[socket] : nullptr;
    }
    bool IsInitialized() const { return m_initialized != 0; }

    // --- setting names and texts --------------------------------------------------
    static const char* const m_spec_func_BB_type;                // "Bad block handling type"
    static const char* const m_spec_func_spare_area_type;        // "Spare area"
    static const char* const m_spec_func_needed_good_blk_start;  // "Required good block area: Start block"
    static const char* const m_spec_func_needed_good_blk_size;   // "Required good block area: Number of blocks"
    static const char* const m_spec_func_RBA_start;              // "RBA area: Start block"
    static const char* const m_spec_func_RBA_size;               // "RBA area: Number of blocks"
    static const char* const m_spec_func_UBA_start;              // "UBA area: Start block"
    static const char* const ErrMsgQueryBBScheme;                // "Error querying BadBlocking Scheme"
    static const char* const ErrMsgConBBScheme;                  // "Error constructing BadBlocking Scheme"

protected:
    // --- helpers the schemes share ------------------------------------------------
    // The host's ExceptionThrow (the registered facade's when this scheme
    // has no host pointer); does not return.
    [[noreturn]] void ErrorThrow(u32 code, u16 line, const char* file, const char* text) const;
    [[noreturn]] void ErrorThrowF(u32 code, u16 line, const char* file, const char* fmt, ...) const
        __attribute__((format(printf, 5, 6)));
    // The host interface of this scheme (the registered facade's when the
    // record carried none); error 32 when there is none at all.
    FlashProgAPI* Host() const;
    // Error 32 "not intialized" before Initialize.
    void CheckInitialized(u16 line) const;
    // The block that logical lands on for one socket when its stored bad
    // blocks from start on are skipped (no range check; all ones on overflow).
    u32 SkipBlock(u32 socket, u32 logical, u32 start) const;
    // SkipBlock for all four sockets into phys; a result at or beyond the
    // device end is error 40 (file) for the sockets of checkMask.
    void SkipTranslate(u32 logical, u32* phys, u32 start, u16 checkMask, const char* file) const;
    // The socket's stored bad-block list contains block.
    bool IsListedBad(u32 socket, u32 block) const;
    // Posts msg and fails socket index s with the bad-block verdict (op 6,
    // mask 1 << s, address 0, data 1); true when no socket is left.
    bool FailSocketBadBlocks(u32 socket, const char* msg);
    // Offset of (block, page) in the image file (64-bit).
    u64 ImageOffset(u32 block, u32 page) const {
        return (u64(block) * m_pages_per_block + page) * m_page_sz_bytes;
    }
    // Entries each per-socket table holds (m_blk_bad_max + 1, bounded by the
    // device size).
    u32 TableEntries() const { return m_bb_capacity; }

    // --- data, in the order the schemes know ----------------------------------------
    u32 m_dev_blocks;
    u32 m_user_blocks;
    u32 m_die_area_start;
    u32 m_die_data_start;
    u32 m_dev_area_size;
    u32 m_die_area_end;
    u32 m_die_data_end;
    u32 m_pages_per_block;
    u32 m_page_size;          // main-area bus words per page
    u32 m_mainarea_sz;        // the same
    u32 m_spare_sz;           // spare-area bus words per page
    u32 m_page_sz;            // main + spare bus words
    u32 m_mainarea_sz_bytes;
    u32 m_spare_sz_bytes;
    u32 m_page_size_bytes;    // main + spare bytes
    u32 m_page_sz_bytes;      // the same
    u32 m_dev_word_size;      // bytes per bus word
    u32 m_dev_width;          // bus width in bits
    u32 m_prog_spare;
    u32 m_blk_bad_max;
    u32 m_rgb_start;
    u32 m_rgb_blocks;
    u8 m_initialized;
    FlashProgAPI* m_flash_api_p;
    BadBlkTable* m_bb_table[kMaxSockets];
    u32* m_bb_list_p;
    u32 m_bb_listed[kMaxSockets];
    u32 m_bb_found[kMaxSockets];
    u32 m_bb_mark_offset;
    u32 m_post_count;

private:
    [[noreturn]] static void StaticErrorThrow(FlashProgAPI* api, u32 code, u16 line,
                                              const char* text);
    void FreeTables();

    u32 m_bb_capacity;  // entries allocated per table

    static BBQueryFn BBQ_Ptrs[kMaxSchemes];
    static int iNumBBQEntries;
};

template <class Scheme>
BadBlockMgr* BadBlockMgr::ConstructScheme(BB_SCHEME_PARAMS* p, u32 markOffset) {
    static_assert(sizeof(Scheme) <= LM_Phapi::kArenaBytes,
                  "scheme class does not fit the object arena");
    if (!p) ExcErrorMsg(32, __LINE__, "BadBlockMgr", "assert failed: p != NULL");
    return new (ALIGNED_BUF) Scheme(p->dev_blocks, p->user_blocks, p->pages_per_block,
                                    p->blk_bad_max, p->page_size, p->spare_size, p->flash_api_p,
                                    p->dev_width, p->die_area_start, p->die_data_start,
                                    p->die_area_end, p->die_data_end, p->dev_area_size,
                                    markOffset);
}

// The registration of one scheme file: its file-local statics, its query
// function, and the exported name BBSchemeQuery_<id> that the registry list
// in BBSchemeTable.cpp refers to.  Scheme must have a static
// Construct(BB_SCHEME_PARAMS*); the class is checked to fit the arena.
#define BB_SCHEME_REGISTER_CTOR(id, name, fileName, ctor)                                   \
    namespace bbreg_##id {                                                                  \
    static const char* const _BBSchemeName = name;                                          \
    static const char* const _BBFileName = fileName;                                        \
    static const u32 _BBUniqueID = id;                                                      \
    static BadBlockMgr::BBSchemeCtor const _fpBBSchemeCtr = ctor;                           \
    static bool QueryBBScheme(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** out) {              \
        switch (q) {                                                                        \
        case BadBlockMgr::BB_QUERY_NAME:                                                    \
            *out = const_cast<char*>(_BBSchemeName);                                        \
            return true;                                                                    \
        case BadBlockMgr::BB_QUERY_UNIQUE_ID:                                               \
            *out = reinterpret_cast<void*>(uintptr_t(_BBUniqueID));                         \
            return true;                                                                    \
        case BadBlockMgr::BB_QUERY_FILE_NAME:                                               \
            *out = const_cast<char*>(_BBFileName);                                          \
            return true;                                                                    \
        case BadBlockMgr::BB_QUERY_CONSTRUCTOR:                                             \
            *out = reinterpret_cast<void*>(_fpBBSchemeCtr);                                 \
            return true;                                                                    \
        }                                                                                   \
        return false;                                                                       \
    }                                                                                       \
    }                                                                                       \
    bool BBSchemeQuery_##id(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** out) {                \
        return bbreg_##id::QueryBBScheme(q, out);                                           \
    }

#define BB_SCHEME_REGISTER(id, name, fileName, Scheme)                                      \
    static_assert(sizeof(Scheme) <= LM_Phapi::kArenaBytes,                                  \
                  "scheme class does not fit the object arena");                            \
    BB_SCHEME_REGISTER_CTOR(id, name, fileName, &Scheme::Construct)

// Declaration of a registration's exported query function.
#define BB_SCHEME_QUERY_DECL(id) bool BBSchemeQuery_##id(BadBlockMgr::BB_SUPPORT_QUERY_E, void**);
