// Host-side services of the OS stand-in: what the host firmware (the job
// runner, the tests) needs to talk to the load module.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "os/ose.h"

namespace ose::host {

// Gives the calling thread a process identity and a mailbox.
ProcId attach_current_thread(const char* name);
// The process of that name, 0 when there is none.
ProcId hunt(const char* name);
// receive() with a time-out; null when nothing matching arrived in time.
SIGNAL* receive_w_tmo(std::chrono::milliseconds tmo, const SigNo* sel);
// Waits until the process has ended (its entry returned or it was killed).
bool join(ProcId pid, std::chrono::milliseconds tmo);
bool alive(ProcId pid);

// The debug output, kept line by line; also echoed to stderr when asked.
std::vector<std::string> debug_lines();
void debug_clear();
void debug_echo(bool on);

// The source of get_us(): the simulated clock of the board, in ns.
void set_clock(uint64_t (*ns)());

// Ends a process: its next (or current) receive unwinds it.
void kill(ProcId pid);

// Ends and forgets every process (between tests).
void reset();

}  // namespace ose::host
