/*
 * Turns a finished JobResult into an ordered JSON report and an exit code. ReportJson writes
 * job-wide facts first, then operations, exceptions and failure reports, then one entry per
 * socket, and last the simulated time and the module's memory figures. Socket entries refer back
 * to the failure list by index, so that list must be written whole and in order. Small helpers
 * keep the encoding uniform: absent values become null, and socket index s appears as number 4 -
 * s.
 */
#include "JobReport.h"

namespace sim {

namespace {

using json = nlohmann::ordered_json;

// The text is null when the exception carried none, which keeps it distinct from an empty text.
json ExceptionJson(const HostJobAbort& e) {
    return json{{"code", e.code},
                {"line", e.line},
                {"file", e.file},
                {"text", e.hasText ? json(e.text) : json(nullptr)}};
}

// Program, verify, erase and blank-check reports carry a block and a page.
bool CarriesBlock(const FailReport& f) {
    const int op = int(f.op);
    return op == 1 || op == 2 || op == 3 || op == 5;
}

// kNoPhysical marks a block without a known physical position; it must not reach the report as a
// number. Both arms are wrapped in json because ?: needs a common type.
json BlockOrNull(uint32_t b) { return b == FailReport::kNoPhysical ? json(nullptr) : json(b); }

// Used for the job-wide cut and again for each affected socket, so both show the same fields.
json CutJson(const ImageCut& c) { return json{{"first", c.first}, {"last", c.last}, {"blocks", c.count}}; }

// Bit s of the mask stands for socket number 4 - s, so mask 0b0101 gives [4, 2]: the order follows
// the bits, not the numbers.
json SocketNumbers(uint8_t mask) {
    json a = json::array();
    for (int s = 0; s < 4; ++s)
        if (mask & (1u << s)) a.push_back(4 - s);
    return a;
}

}  // namespace

nlohmann::ordered_json ReportJson(const JobResult& r) {
    // An ordered object keeps insertion order, so moving an assignment below also moves its key in
    // the output.
    json j;
    j["job"] = r.jobName;
    j["device"] = r.device;
    j["fpga"] = r.fpga;
    j["image"] = {{"bytes", r.imageBytes}, {"blocks", r.imageBlocks}};
    j["scheme"] = r.scheme.given ? json{{"number", r.scheme.number},
                                        {"name", r.scheme.name.empty() ? json(nullptr) : json(r.scheme.name)},
                                        {"setting", r.scheme.setting}}
                                 : json(nullptr);
    json settings = json::object();
    // Numeric and text settings share one object; if a name occurred in both, the text written
    // second would win.
    for (auto& [k, v] : r.settingValues) settings[k] = v;
    for (auto& [k, v] : r.settingStrings) settings[k] = v;
    j["settings"] = settings;
    j["settings_not_read"] = r.settingsNotRead;
    if (r.imageCut) {
        json cut{{"program_range_blocks", r.imageCut->programRange}, {"image_blocks", r.imageCut->imageBlocks}};
        // Merges first, last and blocks into the same object, after the two keys already there.
        cut.update(CutJson(*r.imageCut));
        j["image_not_programmed"] = cut;
    } else {
        j["image_not_programmed"] = nullptr;
    }
    j["passed"] = r.passed();
    j["fatal"] = r.fatal.empty() ? json(nullptr) : json(r.fatal);
    j["ended_by_exception"] = r.endedByException;
    j["ended_early"] = r.endedEarly;

    json ops = json::array();
    for (auto& o : r.operations) {
        json e{{"name", o.name},
               {"cur_dev_op", o.curDevOp},
               {"ran", o.ran},
               {"result", o.result},
               {"ok", o.ok},
               {"windows", o.windows},
               {"windows_done", o.windowsDone},
               {"exception", o.exception ? ExceptionJson(*o.exception) : json(nullptr)},
               {"internal_error", o.internalError.empty() ? json(nullptr) : json(o.internalError)},
               {"injected_board_fault", o.injectedFault.empty() ? json(nullptr) : json(o.injectedFault)}};
        // The per-socket results are added just for the operation named "read"; other operations
        // lack the key altogether.
        if (o.name == "read") {
            json rs = json::array();
            for (auto& [s, a] : o.readSockets) rs.push_back({{"index", s}, {"number", 4 - s}, {"result", a}});
            e["read_sockets"] = rs;
        }
        ops.push_back(e);
    }
    j["operations"] = ops;

    json ex = json::array();
    for (auto& e : r.exceptions) ex.push_back(ExceptionJson(e));
    j["exceptions"] = ex;

    json fr = json::array();
    for (auto& f : r.failures) {
        // Lists the physical block for each socket in the mask, as the same logical block can map
        // to different physical ones. It stays an empty array for operations that carry no block.
        json phys = json::array();
        if (CarriesBlock(f))
            for (int s = 0; s < 4; ++s)
                if (f.mask & (1u << s))
                    phys.push_back({{"number", 4 - s}, {"index", s}, {"block", BlockOrNull(f.physical[s])}});
        // The address packs the block above a 12-bit page: 0x5003 is block 5, page 3. `block` and
        // `page` are split out for any operation, so readers should rely on logical_block, which
        // is null unless the report carries a logical block.
        fr.push_back({{"op", int(f.op)},
                      {"op_name", DevOpName(int(f.op))},
                      {"socket_mask", f.mask},
                      {"sockets", SocketNumbers(f.mask)},
                      {"address", f.address},
                      {"block", f.address >> 12},
                      {"page", f.address & 0xFFF},
                      {"data", f.data},
                      {"logical_block", CarriesBlock(f) && f.logicalBlock ? json(f.address >> 12) : json(nullptr)},
                      {"physical_blocks", phys}});
    }
    j["failure_reports"] = fr;
    j["event_log"] = r.eventLog;
    j["debug"] = r.debugLines;

    json socks = json::array();
    for (auto& s : r.sockets) {
        json ups = json::array();
        // A power-up outside the job becomes null instead of being dropped, so positions in the
        // array still match the power-up sequence.
        for (auto& p : s.powerUps)
            ups.push_back(p.inJob ? json{{"bad_blocks", p.blocks}, {"grown", p.grown}, {"found", p.found}}
                                  : json(nullptr));
        json fails = json::array();
        // s.failures holds indices into r.failures, and `report` repeats that index so a reader
        // can find the full entry in failure_reports. Reports without a block are skipped here but
        // stay in the socket's own failure_reports list.
        for (size_t i : s.failures) {
            const FailReport& f = r.failures[i];
            if (!CarriesBlock(f)) continue;
            fails.push_back({{"report", i},
                             {"op_name", DevOpName(int(f.op))},
                             {"logical_block", f.logicalBlock ? json(f.address >> 12) : json(nullptr)},
                             {"physical_block", BlockOrNull(f.physical[s.index])},
                             {"page", f.address & 0xFFF}});
        }
        // The cut is described once for the job and the socket has just a flag; testing both
        // avoids reading an empty r.imageCut.
        socks.push_back({{"index", s.index},
                         {"number", s.number},
                         {"present", s.present},
                         {"in_job", s.inJob},
                         {"state", SocketStateName(s.state)},
                         {"failed", s.failed},
                         {"passed", s.passed},
                         {"failure_reports", s.failures},
                         {"device", {{"programs", s.counters.programs},
                                     {"erases", s.counters.erases},
                                     {"page_reads", s.counters.pageReads},
                                     {"program_fails", s.counters.programFails},
                                     {"erase_fails", s.counters.eraseFails},
                                     {"refused_by_write_protect", s.counters.refusedByWp},
                                     {"bad_block_erases", s.counters.badBlockErases}}},
                         {"protocol_violations", s.violations},
                         {"first_protocol_violations", s.firstViolations},
                         {"bad_blocks_at_power_up", ups},
                         {"block_failures", fails},
                         {"image_not_programmed", s.imageCut && r.imageCut ? CutJson(*r.imageCut) : json(nullptr)}});
    }
    j["sockets"] = socks;
    j["fpga_violations"] = r.fpgaViolations;
    j["first_fpga_violations"] = r.firstFpgaViolations;
    j["simulated_ns"] = r.simulatedNs;

    j["module"] = {{"object_created", r.objectCreated},
                   {"object_destroyed", r.objectDestroyed},
                   {"arena_blocks_live", r.arenaBlocksLive},
                   {"host_allocations_live", r.hostAllocationsLive},
                   {"host_bytes_live", r.hostBytesLive},
                   {"memory_errors", r.memoryErrors},
                   {"leaked", r.leaked()}};
    return j;
}

// Uses the same passed() as the report's `passed` key, so the exit code and the report agree.
int ExitCodeFor(const JobResult& r) { return r.passed() ? 0 : 1; }

}  // namespace sim
