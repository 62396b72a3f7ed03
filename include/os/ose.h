// The real-time OS services the load module uses: processes, signals,
// the debug output.  On the programmer these are the OS's own; here a small
// stand-in of ours provides them (processes are threads, one mailbox each).
#pragma once

#include <cstdint>

namespace ose {

using SigNo = uint32_t;
using ProcId = uint32_t;

// A signal buffer: its first word is the signal number.
union SIGNAL {
    SigNo sig_no;
    struct { SigNo sig_no; uint32_t word1; } w;
};

using ProcEntry = void (*)();

SIGNAL* alloc(uint32_t size, SigNo number);
void send(SIGNAL** sig, ProcId to);
// sel[0] = number of entries, then the accepted numbers; sel[0] == 0 accepts
// every signal.  The first queued signal that matches is taken; the others
// stay queued.
SIGNAL* receive(const SigNo* sel);
ProcId sender(SIGNAL** sig);
void free_buf(SIGNAL** sig);
ProcId current_process();
ProcId create_process(const char* name, ProcEntry entry, uint32_t stackSize, int priority);
void start(ProcId pid);
[[noreturn]] void kill_current();

// The OS's microsecond clock (wraps at 32 bits).
uint32_t get_us();

// The module's debug output.
void debug_write(const char* text);

// A fault the module cannot report to any host: the OS ends the process.
[[noreturn]] void fatal(const char* text);

}  // namespace ose

// Formatted debug print of the module.
void dbgprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
