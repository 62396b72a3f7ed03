/*
 * Supplies the fallback behaviour of the flash algorithm classes: an operation that a derived
 * algorithm does not override ends in NotImplemented, which reports it to the host under a class
 * name and a fixed line number. FlashAlg64 repeats the scheme with its own numbers and adds sector
 * groups and a second parameter record. The paging query is answered here as well.
 */
#include "FlashAlg.h"

#include "FlashAlg64.h"
#include "LM_Phapi.h"

FlashAlg::FlashAlg(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects)
    : TwAlgorithm(parms, pins, ALGO_FLASH, PROG_API_FLASH), m_pDevSectors(sects) {}

// Keeps the same pointer twice, once in the base and once with the flash type. The cast is
// unchecked, so p must really point to a FlashProgAPI; null stays null and makes NotImplemented
// skip its first report.
void FlashAlg::ProgApiPtrSet(ProgAPI* p) {
    TwAlgorithm::ProgApiPtrSet(p);
    m_pFlashApi = static_cast<FlashProgAPI*>(p);
}

// Reports through this object's own host pointer first. If there is none, or that call returns,
// ExcErrorMsg takes over with the host registered in LM_Phapi and ose::fatal as its last step.
void FlashAlg::NotImplemented(uint16_t line, const char* file) {
    if (m_pFlashApi) m_pFlashApi->ExceptionThrow(33, line, file, nullptr);
    ExcErrorMsg(33, line, file, nullptr);
}

uint32_t FlashAlg::GetNumSectors() { return m_pDevParms->NumSectors; }

// The defaults report the operation as not implemented, with the line the
// host knows for each of them.
int FlashAlg::PowerUp() { NotImplemented(28, "FlashAlg"); return 0; }
// The numbers are literals and not __LINE__, so moving code in here does not change what the host
// is told.
int FlashAlg::PowerDown() { NotImplemented(34, "FlashAlg"); return 0; }
bool FlashAlg::IDCheck() { NotImplemented(40, "FlashAlg"); return false; }
// The whole-device operations from here to Read give 2 after the report, while the block, function
// and op defaults give 0.
int FlashAlg::BlankCheck() { NotImplemented(47, "FlashAlg"); return 2; }
int FlashAlg::Erase() { NotImplemented(54, "FlashAlg"); return 2; }
int FlashAlg::Program() { NotImplemented(61, "FlashAlg"); return 2; }
int FlashAlg::Protect() { NotImplemented(68, "FlashAlg"); return 2; }
int FlashAlg::Verify() { NotImplemented(75, "FlashAlg"); return 2; }
int FlashAlg::Read() { NotImplemented(82, "FlashAlg"); return 2; }
int FlashAlg::EraseBlock(int) { NotImplemented(90, "FlashAlg"); return 0; }
int FlashAlg::ProgramBlock(int) { NotImplemented(98, "FlashAlg"); return 0; }
int FlashAlg::ProtectBlock(int) { NotImplemented(106, "FlashAlg"); return 0; }
int FlashAlg::Function1(void*, int) { NotImplemented(115, "FlashAlg"); return 0; }
int FlashAlg::Function2(void*, int) { NotImplemented(124, "FlashAlg"); return 0; }
int FlashAlg::Function3(void*, int) { NotImplemented(133, "FlashAlg"); return 0; }
int FlashAlg::Op1(void*, int) { NotImplemented(142, "FlashAlg"); return 0; }
int FlashAlg::Op2(void*, int) { NotImplemented(151, "FlashAlg"); return 0; }
int FlashAlg::Op3(void*, int) { NotImplemented(160, "FlashAlg"); return 0; }

// The out pointer may be null; otherwise it is cleared even when the answer is true, so a caller
// gets no object from this default.
bool AlgImagePaging::IsSupported(ALG_SUPPORT_QUERY_E q, void** out) {
    if (out) *out = nullptr;
    return q == ALG_SUPPORT_PAGING;
}

FlashAlg64::FlashAlg64(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, DEVSECTORGROUPS* groups,
                       DEVPARMS_64* parms64)
    : FlashAlg(parms, pins, sects) {
    m_pDevSectorGroups = groups;
    m_pDevParms64 = parms64;
}

int FlashAlg64::PowerUp() { NotImplemented(27, "FlashAlg64"); return 0; }
int FlashAlg64::PowerDown() { NotImplemented(33, "FlashAlg64"); return 0; }
bool FlashAlg64::IDCheck() { NotImplemented(39, "FlashAlg64"); return false; }
int FlashAlg64::BlankCheck() { NotImplemented(46, "FlashAlg64"); return 2; }
int FlashAlg64::Erase() { NotImplemented(53, "FlashAlg64"); return 2; }
// With its ImagePageInfo argument this does not override the Program of FlashAlg, which takes
// none. The same goes for Verify and Read.
int FlashAlg64::Program(ImagePageInfo&) { NotImplemented(60, "FlashAlg64"); return 2; }
int FlashAlg64::Protect() { NotImplemented(67, "FlashAlg64"); return 2; }
int FlashAlg64::Verify(ImagePageInfo&) { NotImplemented(74, "FlashAlg64"); return 2; }
int FlashAlg64::Read(ImagePageInfo&) { NotImplemented(81, "FlashAlg64"); return 2; }
int FlashAlg64::VerifySecProt() { NotImplemented(90, "FlashAlg64"); return 2; }
int FlashAlg64::ReadSecProt() { NotImplemented(96, "FlashAlg64"); return 2; }
int FlashAlg64::EraseBlock(int) { NotImplemented(108, "FlashAlg64"); return 0; }
int FlashAlg64::ProgramBlock(int) { NotImplemented(116, "FlashAlg64"); return 0; }
int FlashAlg64::ProtectBlock(int) { NotImplemented(124, "FlashAlg64"); return 0; }
int FlashAlg64::Function1(void*, int) { NotImplemented(133, "FlashAlg64"); return 0; }
int FlashAlg64::Function2(void*, int) { NotImplemented(142, "FlashAlg64"); return 0; }
int FlashAlg64::Function3(void*, int) { NotImplemented(151, "FlashAlg64"); return 0; }
int FlashAlg64::Op1(void*, int) { NotImplemented(160, "FlashAlg64"); return 0; }
int FlashAlg64::Op2(void*, int) { NotImplemented(169, "FlashAlg64"); return 0; }
int FlashAlg64::Op3(void*, int) { NotImplemented(178, "FlashAlg64"); return 0; }
