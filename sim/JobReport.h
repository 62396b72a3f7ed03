// The machine-readable report of a job: the same facts as the operator's
// printout, as JSON.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "JobRunner.h"

namespace sim {

// {
//   "job", "device", "fpga", "image": {"bytes", "blocks"},
//   "scheme": {"number", "name" (null: no registered scheme has it), "setting"}
//             or null when the job does not give the scheme's setting,
//   "settings": {name: number or text}, as the job gives them,
//   "settings_not_read": [names the module never asked for],
//   "image_not_programmed": {"program_range_blocks", "image_blocks", "first",
//             "last", "blocks"} or null: image blocks beyond the scheme's
//             program range, which no socket received ("blocks" of them
//             from "first" to "last"; blocks the job deselected from the
//             program range are not counted),
//   "passed": bool, "fatal": text or null, "ended_by_exception": bool, "ended_early": bool,
//   "operations": [{"name", "cur_dev_op", "ran", "result", "ok", "windows",
//                   "windows_done", "exception": {code, line, file, text} or null,
//                   "internal_error": text or null,
//                   "injected_board_fault": the job's board faults next to a
//                                           text-less error 553, or null,
//                   "read_sockets": [{"index", "number", "result"}] (read only)}],
//   "exceptions": [{"code", "line", "file", "text"}],          text null when none
//   "failure_reports": [{"op", "op_name", "socket_mask", "sockets": [numbers],
//                        "address", "block", "page", "data",
//                        "logical_block": the block as the module reports it,
//                                         null for an erase of the whole device
//                                         (its block is a device block) and for
//                                         reports without a block,
//                        "physical_blocks": [{"number", "index", "block"}] per
//                                         socket of the report, from that
//                                         socket's translation (null: none)}],
//                       in order
//   "event_log": [lines], "debug": [lines],
//   "sockets": [{"index", "number", "present", "in_job", "state", "failed",
//                "passed", "failure_reports": [indexes],
//                "device": {programs, erases, page_reads, program_fails, erase_fails,
//                           refused_by_write_protect, bad_block_erases},
//                "protocol_violations", "first_protocol_violations": [text],
//                "bad_blocks_at_power_up": [{"bad_blocks": [device blocks, factory
//                                           and grown], "grown": [those not among
//                                           the job's factory bad blocks], "found"}
//                                          or null (the socket was out of the job)]
//                                          per power-up, as the scheme listed them,
//                "block_failures": [{"report", "op_name", "logical_block",
//                                    "physical_block", "page"}],
//                "image_not_programmed": {"first", "last", "blocks"} or null}],
//   "fpga_violations", "first_fpga_violations": [text], "simulated_ns",
//   "module": {"object_created", "object_destroyed", "arena_blocks_live",
//              "host_allocations_live", "host_bytes_live", "memory_errors",
//              "leaked"}
// }
nlohmann::ordered_json ReportJson(const JobResult& r);

// The exit code of nandprog for a result: 0 passed, 1 otherwise.
int ExitCodeFor(const JobResult& r);

}  // namespace sim
