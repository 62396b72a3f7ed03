// The flash algorithm class and its default operations: each reports the
// operation as not implemented (error 33) until an algorithm overrides it.
#pragma once

#include "TwAlgorithm.h"

class FlashAlg : public TwAlgorithm {
public:
    FlashAlg(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects);

    void ProgApiPtrSet(ProgAPI* p) override;
    int PowerUp() override;
    int PowerDown() override;
    virtual bool IDCheck();
    virtual int BlankCheck();
    virtual int Erase();
    virtual int Program();
    virtual int Protect();
    virtual int Verify();
    virtual DEVSECTORS* GetDevSectors() { return m_pDevSectors; }
    virtual uint32_t GetNumSectors();
    virtual int Read();
    virtual int Function1(void*, int);
    virtual int Function2(void*, int);
    virtual int Function3(void*, int);
    virtual int Op1(void*, int);
    virtual int Op2(void*, int);
    virtual int Op3(void*, int);
    virtual int EraseBlock(int);
    virtual int ProgramBlock(int);
    virtual int ProtectBlock(int);

    FlashProgAPI* FlashApi() const { return m_pFlashApi; }

protected:
    ~FlashAlg() = default;
    // Error 33 through the host, with the line and file the host expects.
    void NotImplemented(uint16_t line, const char* file);

    FlashProgAPI* m_pFlashApi = nullptr;
    DEVSECTORS* m_pDevSectors;
};
