// The image-window interface, the 64-bit record holder and the flash class
// that combines them; the NAND algorithm derives from FlashAlg64.
#pragma once

#include "FlashAlg.h"
#include "ImagePageInfo.h"

// Joins windowed image operations, which take an ImagePageInfo, with the flash operations that
// take no window, in one object reachable through any of three bases. Sector groups and the 64-bit
// record travel in the third base as plain pointers.
class AlgImagePaging : public AlgorithmTypes {
public:
    virtual ~AlgImagePaging() = default;
    virtual int Program(ImagePageInfo& ipi) = 0;
    virtual int Verify(ImagePageInfo& ipi) = 0;
    virtual int VerifySecProt() = 0;
    virtual int Read(ImagePageInfo& ipi) = 0;
    virtual bool IsSupported(ALG_SUPPORT_QUERY_E q, void** out);
};

class Alg64 {
public:
    Alg64() = default;
    // Null until a derived class sets the pointer, so check before walking the list.
    virtual DEVSECTORGROUPS* GetDevSectorGroups() { return m_pDevSectorGroups; }
    virtual DEVPARMS_64* GetDevParms64() { return m_pDevParms64; }
    virtual ~Alg64() = default;

protected:
    DEVSECTORGROUPS* m_pDevSectorGroups = nullptr;
    DEVPARMS_64* m_pDevParms64 = nullptr;
};

// AlgorithmTypes is inherited twice, so converting to it is ambiguous; the TwAlgorithm view comes
// through FlashAlg, and its address can differ from the object's.
class FlashAlg64 : public AlgImagePaging, public FlashAlg, public Alg64 {
public:
    FlashAlg64(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects,
               DEVSECTORGROUPS* groups = nullptr, DEVPARMS_64* parms64 = nullptr);
    ~FlashAlg64() override = default;

    // The window-less forms stay FlashAlg's.
    using FlashAlg::Program;
    using FlashAlg::Verify;
    using FlashAlg::Read;

    // Declaring this overload alone would hide FlashAlg's Program(), hence the using declarations.
    int Program(ImagePageInfo& ipi) override;
    int Verify(ImagePageInfo& ipi) override;
    int VerifySecProt() override;
    int Read(ImagePageInfo& ipi) override;
    // Introduced here, so unlike VerifySecProt it cannot be called through AlgImagePaging.
    virtual int ReadSecProt();

    int PowerUp() override;
    int PowerDown() override;
    bool IDCheck() override;
    int BlankCheck() override;
    int Erase() override;
    int Protect() override;
    int Function1(void*, int) override;
    int Function2(void*, int) override;
    int Function3(void*, int) override;
    int Op1(void*, int) override;
    int Op2(void*, int) override;
    int Op3(void*, int) override;
    int EraseBlock(int) override;
    int ProgramBlock(int) override;
    int ProtectBlock(int) override;
};
