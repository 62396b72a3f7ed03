// The machine-readable report of a job: the same facts as the operator's
// printout, as JSON.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "JobRunner.h"

namespace sim {

// {
//   "job", "device", "fpga", "image": {"bytes", "blocks"},
//   "passed": bool, "fatal": text or null, "ended_by_exception": bool, "ended_early": bool,
//   "operations": [{"name", "cur_dev_op", "ran", "result", "ok", "windows",
//                   "windows_done", "exception": {code, line, file, text} or null,
//                   "internal_error": text or null,
//                   "read_sockets": [{"index", "number", "result"}] (read only)}],
//   "exceptions": [{"code", "line", "file", "text"}],          text null when none
//   "failure_reports": [{"op", "op_name", "socket_mask", "sockets": [numbers],
//                        "address", "block", "page", "data"}], in order
//   "event_log": [lines], "debug": [lines],
//   "sockets": [{"index", "number", "present", "in_job", "state", "failed",
//                "passed", "failure_reports": [indexes],
//                "device": {programs, erases, page_reads, program_fails, erase_fails,
//                           refused_by_write_protect, bad_block_erases},
//                "protocol_violations", "first_protocol_violations": [text]}],
//   "fpga_violations", "first_fpga_violations": [text], "simulated_ns",
//   "module": {"object_created", "object_destroyed", "arena_blocks_live",
//              "host_allocations_live", "host_bytes_live", "memory_errors",
//              "leaked"}
// }
nlohmann::ordered_json ReportJson(const JobResult& r);

// The exit code of nandprog for a result: 0 passed, 1 otherwise.
int ExitCodeFor(const JobResult& r);

}  // namespace sim
