// OS stand-in: processes are threads, each with one mailbox.
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "OseHost.h"

namespace ose {
namespace {

// Lies directly in front of each signal in the same allocation, so users hold a pointer to the
// signal and header_of() steps back to this.
struct Header {
    ProcId sender;
    uint32_t size;
};

// Held by shared_ptr so that a thread or a joiner can keep its entry after reset() clears the
// table. cv announces new mail, a kill and the end alike, so waiters must check their own
// condition again.
struct Process {
    ProcId pid = 0;
    std::string name;
    ProcEntry entry = nullptr;
    std::deque<SIGNAL*> queue;
    std::condition_variable cv;
    bool started = false;
    bool ended = false;
    bool killed = false;
    std::thread thread;
};

struct KillProcess {};  // unwinds a process that stops itself

// Guards the process table, the mailboxes and flags in it, and the debug text.
std::mutex g_mu;
std::map<ProcId, std::shared_ptr<Process>> g_procs;
ProcId g_next = 1;
// 0 means no process: ids are counted up from 1, and hunt() answers 0 for an unknown name.
thread_local ProcId t_self = 0;
std::vector<std::string> g_debug;
std::string g_partial;
bool g_echo = false;
uint64_t (*g_clock_ns)() = nullptr;

Header* header_of(SIGNAL* s) { return reinterpret_cast<Header*>(s) - 1; }

std::shared_ptr<Process> self_locked() {
    auto it = g_procs.find(t_self);
    return it == g_procs.end() ? nullptr : it->second;
}

// sel[0] is the number of entries that follow: {2, 10, 20} lets 10 and 20 through. Null or a count
// of 0 lets everything through.
bool matches(const SigNo* sel, SigNo n) {
    if (sel == nullptr || sel[0] == 0) return true;
    for (uint32_t i = 1; i <= sel[0]; ++i)
        if (sel[i] == n) return true;
    return false;
}

// Takes the oldest match and leaves the signals before it queued in their order. The caller holds
// g_mu.
SIGNAL* take(Process& p, const SigNo* sel) {
    for (auto it = p.queue.begin(); it != p.queue.end(); ++it) {
        if (matches(sel, (*it)->sig_no)) {
            SIGNAL* s = *it;
            p.queue.erase(it);
            return s;
        }
    }
    return nullptr;
}

SIGNAL* receive_until(const SigNo* sel, const std::chrono::steady_clock::time_point* until) {
    std::unique_lock<std::mutex> lk(g_mu);
    auto p = self_locked();
    if (!p) fatal("receive from a thread without a process");
    for (;;) {
        // Checked on each pass and before the mailbox, so a killed process does not go on to mail
        // that still waits.
        if (p->killed) throw KillProcess{};
        if (SIGNAL* s = take(*p, sel)) return s;
        if (until) {
            // The limit is a point in time, so wakes for unwanted signals do not lengthen the
            // wait. The last look catches a signal that came in just at the limit.
            if (p->cv.wait_until(lk, *until) == std::cv_status::timeout) return take(*p, sel);
        } else {
            p->cv.wait(lk);
        }
    }
}

void run_process(std::shared_ptr<Process> p) {
    t_self = p->pid;
    try {
        p->entry();
    } catch (const KillProcess&) {
    } catch (...) {
        // An error that reached the process boundary ends the process, as the
        // OS's error handler does on the target.
        debug_write("ose: process ended by an unhandled error\n");
    }
    // Locked only now, since debug_write() above takes g_mu itself.
    std::lock_guard<std::mutex> lk(g_mu);
    p->ended = true;
    p->cv.notify_all();
}

}  // namespace

SIGNAL* alloc(uint32_t size, SigNo number) {
    // Leaves room for sig_no, which is written below even when the caller asks for 0 bytes.
    if (size < sizeof(SigNo)) size = sizeof(SigNo);
    auto* h = static_cast<Header*>(std::calloc(1, sizeof(Header) + size));
    h->sender = t_self;
    h->size = size;
    auto* s = reinterpret_cast<SIGNAL*>(h + 1);
    s->sig_no = number;
    return s;
}

// Ownership goes to the receiver and the caller's pointer becomes null. A signal to an unknown id
// is freed; one to an ended process stays queued until reset().
void send(SIGNAL** sig, ProcId to) {
    std::lock_guard<std::mutex> lk(g_mu);
    header_of(*sig)->sender = t_self;
    auto it = g_procs.find(to);
    if (it == g_procs.end()) {
        std::free(header_of(*sig));
    } else {
        it->second->queue.push_back(*sig);
        it->second->cv.notify_all();
    }
    *sig = nullptr;
}

SIGNAL* receive(const SigNo* sel) { return receive_until(sel, nullptr); }

ProcId sender(SIGNAL** sig) { return header_of(*sig)->sender; }

void free_buf(SIGNAL** sig) {
    if (*sig) std::free(header_of(*sig));
    *sig = nullptr;
}

ProcId current_process() { return t_self; }

ProcId create_process(const char* name, ProcEntry entry, uint32_t, int) {
    std::lock_guard<std::mutex> lk(g_mu);
    auto p = std::make_shared<Process>();
    p->pid = g_next++;
    p->name = name;
    p->entry = entry;
    g_procs[p->pid] = p;
    return p->pid;
}

void start(ProcId pid) {
    std::lock_guard<std::mutex> lk(g_mu);
    auto it = g_procs.find(pid);
    if (it == g_procs.end() || it->second->started || !it->second->entry) return;
    it->second->started = true;
    it->second->thread = std::thread(run_process, it->second);
}

void kill_current() { throw KillProcess{}; }

uint32_t get_us() {
    // The microseconds wrap at 32 bits, after about 71.6 minutes.
    if (g_clock_ns) return uint32_t(g_clock_ns() / 1000);
    return uint32_t(std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

void debug_write(const char* text) {
    std::lock_guard<std::mutex> lk(g_mu);
    if (g_echo) std::fputs(text, stderr);
    // Text without a newline waits in g_partial: "ab" and then "c\n" store the one line "abc".
    for (const char* c = text; *c; ++c) {
        if (*c == '\n') {
            g_debug.push_back(g_partial);
            g_partial.clear();
        } else {
            g_partial += *c;
        }
    }
}

void fatal(const char* text) {
    debug_write(text);
    debug_write("\n");
    kill_current();
}

namespace host {

ProcId attach_current_thread(const char* name) {
    std::lock_guard<std::mutex> lk(g_mu);
    // A second call keeps the first identity and ignores the new name.
    if (auto p = self_locked()) return p->pid;
    auto p = std::make_shared<Process>();
    p->pid = g_next++;
    p->name = name;
    p->started = true;
    g_procs[p->pid] = p;
    t_self = p->pid;
    return p->pid;
}

ProcId hunt(const char* name) {
    std::lock_guard<std::mutex> lk(g_mu);
    for (auto& [pid, p] : g_procs)
        if (p->name == name && !p->ended) return pid;
    return 0;
}

SIGNAL* receive_w_tmo(std::chrono::milliseconds tmo, const SigNo* sel) {
    auto until = std::chrono::steady_clock::now() + tmo;
    return receive_until(sel, &until);
}

bool join(ProcId pid, std::chrono::milliseconds tmo) {
    std::unique_lock<std::mutex> lk(g_mu);
    auto it = g_procs.find(pid);
    if (it == g_procs.end()) return true;
    auto p = it->second;
    if (!p->cv.wait_for(lk, tmo, [&] { return p->ended; })) return false;
    if (p->thread.joinable()) {
        // The process has already flagged its end; the lock is dropped so that others can go on
        // while its thread finishes.
        lk.unlock();
        p->thread.join();
    }
    return true;
}

bool alive(ProcId pid) {
    std::lock_guard<std::mutex> lk(g_mu);
    auto it = g_procs.find(pid);
    return it != g_procs.end() && it->second->started && !it->second->ended;
}

std::vector<std::string> debug_lines() {
    std::lock_guard<std::mutex> lk(g_mu);
    return g_debug;
}

void debug_clear() {
    std::lock_guard<std::mutex> lk(g_mu);
    g_debug.clear();
    g_partial.clear();
}

void debug_echo(bool on) { g_echo = on; }

void set_clock(uint64_t (*ns)()) { g_clock_ns = ns; }

void kill(ProcId pid) {
    std::lock_guard<std::mutex> lk(g_mu);
    auto it = g_procs.find(pid);
    if (it == g_procs.end()) return;
    it->second->killed = true;
    it->second->cv.notify_all();
}

void reset() {
    std::vector<std::shared_ptr<Process>> procs;
    {
        std::lock_guard<std::mutex> lk(g_mu);
        for (auto& [pid, p] : g_procs) {
            p->killed = true;
            p->cv.notify_all();
            procs.push_back(p);
        }
    }
    // run_process() needs g_mu to finish, so the threads are joined without it. The caller's own
    // thread is left out, as it cannot join itself.
    for (auto& p : procs)
        if (p->thread.joinable() && p->thread.get_id() != std::this_thread::get_id()) p->thread.join();
    std::lock_guard<std::mutex> lk(g_mu);
    // Signals nobody received are freed here, once the threads are joined. g_next is not set back,
    // so an old id does not come to name a new process.
    for (auto& p : procs)
        for (SIGNAL* s : p->queue) std::free(header_of(s));
    g_procs.clear();
    t_self = 0;
}

}  // namespace host
}  // namespace ose
