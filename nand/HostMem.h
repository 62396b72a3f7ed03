// A working buffer from the host's memory that goes back to the host however
// the operation ends (the host's exception unwinds through it).
#pragma once

#include <cstdint>
#include <cstring>

#include "ProgAPI.h"

class HostBuf {
public:
    HostBuf(FlashProgAPI* host, uint32_t size) : m_host(host), m_size(size) {
        m_p = static_cast<uint8_t*>(host->MemAlloc(size));
    }
    ~HostBuf() { Free(); }
    HostBuf(const HostBuf&) = delete;
    HostBuf& operator=(const HostBuf&) = delete;

    void Free() {
        if (m_p) m_host->MemFree(m_p);
        m_p = nullptr;
    }
    explicit operator bool() const { return m_p != nullptr; }
    uint8_t* get() const { return m_p; }
    uint32_t size() const { return m_size; }
    void Fill(uint8_t v) {
        if (m_p) std::memset(m_p, v, m_size);
    }

private:
    FlashProgAPI* m_host;
    uint8_t* m_p;
    uint32_t m_size;
};
