/*
 * Turns the TOML text of a job into a JobSpec, or throws a JobFileError that carries the key at
 * fault and a message with the file name. ParseJobFile checks and reads the file, ParseJobText
 * bounds the nesting and runs toml11, and Parse then walks the tree, handing the board, host and
 * socket tables to helpers of their own. A shared Reader does the type and range checks and builds
 * the complaints. Order matters inside Parse: operations decide whether an image is required, and
 * the device fixes the block limit for the sockets' lists. The first complaint ends the parse, so
 * no half-filled spec is returned.
 */
#include "JobSpec.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <toml.hpp>

#include "AddressMap.h"
#include "TestDevices.h"

namespace sim {

namespace {

// The one table behind both directions of the name lookup and the list of valid names in the
// complaint about an unknown operation. An operation without a row here can't be named in a job
// file and prints as "?".
const struct {
    Operation op;
    const char* name;
} kOperations[] = {
    {Operation::PowerUp, "powerup"}, {Operation::IdCheck, "idcheck"},
    {Operation::Erase, "erase"},     {Operation::BlankCheck, "blankcheck"},
    {Operation::Program, "program"}, {Operation::Verify, "verify"},
    {Operation::Read, "read"},       {Operation::PowerDown, "powerdown"},
};

// Used to build key paths in complaints: page_mode stays as it is, a name with a blank gets quotes
// around it, and an empty key becomes a pair of quotes so that it still shows in the message.
std::string Quoted(const std::string& key) {
    // Bare TOML keys stay bare; others (setting names with blanks) are quoted.
    bool bare = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
        // The cast is needed because isalnum is undefined for negative values, which a byte of a
        // non-ASCII name can be where char is signed.
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
    });
    return bare ? key : "\"" + key + "\"";
}

// The article is part of the text because callers append it to "must be ..., not ". The date and
// time types of TOML share the default, as no key of a job takes one.
std::string TypeName(const toml::value& v) {
    switch (v.type()) {
        case toml::value_t::boolean: return "a boolean";
        case toml::value_t::integer: return "an integer";
        case toml::value_t::floating: return "a floating-point number";
        case toml::value_t::string: return "a string";
        case toml::value_t::array: return "an array";
        case toml::value_t::table: return "a table";
        default: return "a date or time";
    }
}

// Reads one job file, remembering the key path of each value so that every
// complaint names the key, and the line where the file has one.
class Reader {
public:
    explicit Reader(std::string fileName) : file_(std::move(fileName)) {}

    // Builds messages of the form "job.toml:12: socket[1].index: socket index given twice". A null
    // v, used when a key is absent and there is no value to point at, leaves out the line number.
    // Being noreturn, it lets callers go on as if the check had passed, and lets OneOf end without
    // a return.
    [[noreturn]] void Fail(const std::string& key, const toml::value* v, const std::string& what) const {
        std::ostringstream os;
        os << file_;
        if (v) {
            auto loc = v->location();
            if (loc.line() > 0) os << ":" << loc.line();
        }
        os << ": " << key << ": " << what;
        throw JobFileError(key, os.str());
    }

    // The reference points into v, so it is good only while the parsed tree lives. ParseJobText
    // holds that tree until Parse has returned. Array works the same way.
    const toml::table& Table(const toml::value& v, const std::string& key) const {
        if (!v.is_table()) Fail(key, &v, "must be a table, not " + TypeName(v));
        return v.as_table();
    }

    // Both bounds are inclusive. The comparison is made in 64 bits, before a caller narrows the
    // result, so a cast to uint8_t or uint16_t after this call loses nothing as long as the bounds
    // fit that type.
    int64_t Int(const toml::value& v, const std::string& key, int64_t lo, int64_t hi) const {
        if (!v.is_integer()) Fail(key, &v, "must be an integer, not " + TypeName(v));
        int64_t n = v.as_integer();
        if (n < lo || n > hi) {
            std::ostringstream os;
            os << "value " << n << " is out of range " << lo << ".." << hi;
            Fail(key, &v, os.str());
        }
        return n;
    }
    // The bounds widen to 64 bits on the way to Int, so -1 is refused as out of range instead of
    // wrapping to 4294967295, and so is 4294967296 instead of becoming 0.
    uint32_t U32(const toml::value& v, const std::string& key, uint32_t lo = 0,
                 uint32_t hi = 0xFFFFFFFFu) const {
        return uint32_t(Int(v, key, lo, hi));
    }
    bool Bool(const toml::value& v, const std::string& key) const {
        if (!v.is_boolean()) Fail(key, &v, "must be true or false, not " + TypeName(v));
        return v.as_boolean();
    }
    std::string String(const toml::value& v, const std::string& key) const {
        if (!v.is_string()) Fail(key, &v, "must be a string, not " + TypeName(v));
        return v.as_string().str;
    }
    // The match is exact, including case. Callers turn the returned string into an enum with a
    // chain of comparisons whose last branch takes the remaining name, so a name added to an array
    // needs a branch of its own there.
    template <size_t N>
    std::string OneOf(const toml::value& v, const std::string& key, const char* const (&names)[N]) const {
        std::string s = String(v, key);
        for (const char* n : names)
            if (s == n) return s;
        std::string list;
        for (const char* n : names) list += std::string(list.empty() ? "" : ", ") + "\"" + n + "\"";
        Fail(key, &v, "\"" + s + "\" is not one of " + list);
    }
    const toml::array& Array(const toml::value& v, const std::string& key) const {
        if (!v.is_array()) Fail(key, &v, "must be an array, not " + TypeName(v));
        return v.as_array();
    }

    // Keys of a table that the job file format does not know.
    void OnlyKeys(const toml::table& t, const std::string& prefix,
                  std::initializer_list<const char*> known) const {
        // The names are sorted first because the table type of toml11 need not keep a fixed order.
        // With several unknown keys, the same one is then reported on each run.
        std::vector<std::string> names;
        for (auto& [k, v] : t) names.push_back(k);
        std::sort(names.begin(), names.end());
        for (auto& k : names) {
            bool ok = std::any_of(known.begin(), known.end(), [&](const char* n) { return k == n; });
            if (!ok) {
                std::string list;
                for (const char* n : known) list += std::string(list.empty() ? "" : ", ") + n;
                // Callers pass the prefix with its closing dot, or an empty one for the top level,
                // so the key reads as a full path such as "host.flgs".
                Fail(prefix + Quoted(k), &t.at(k), "unknown key (known here: " + list + ")");
            }
        }
    }

private:
    // The name as the caller gave it; it heads each message and is not used to open anything.
    std::string file_;
};

// A list of blocks: numbers and [first, last] ranges.
std::vector<BlockRange> BlockList(const Reader& r, const toml::value& v, const std::string& key) {
    // Entries keep the order of the file and may overlap. [9, [4, 7]] gives {9, 9} and {4, 7}. No
    // device limit is applied here, since the host's deselection lists are kept as ranges; Blocks
    // adds that check for the socket lists.
    std::vector<BlockRange> out;
    const auto& a = r.Array(v, key);
    for (size_t i = 0; i < a.size(); ++i) {
        std::string k = key + "[" + std::to_string(i) + "]";
        // An array inside the list is a range with both ends included. first == last is accepted
        // and means one block.
        if (a[i].is_array()) {
            const auto& pair = a[i].as_array();
            if (pair.size() != 2) r.Fail(k, &a[i], "a range is [first, last]");
            BlockRange br{r.U32(pair[0], k + "[0]"), r.U32(pair[1], k + "[1]")};
            if (br.last < br.first) r.Fail(k, &a[i], "a range's last block is below its first");
            out.push_back(br);
        } else {
            // A single number becomes a range of one block, so users of the list need just one
            // form.
            uint32_t b = r.U32(a[i], k);
            out.push_back({b, b});
        }
    }
    return out;
}

// The blocks of a list on a device of deviceBlocks blocks.  Every range is
// checked against the device before it is expanded: a range of four
// billion blocks is a bad value, not a list to build.
std::vector<uint32_t> Blocks(const Reader& r, const toml::value& v, const std::string& key, uint32_t deviceBlocks) {
    // The result is sorted and free of duplicates, however the file wrote it: [5, [3, 6], 4]
    // expands to 5, 3, 4, 5, 6, 4 and comes back as 3, 4, 5, 6.
    std::vector<uint32_t> out;
    const auto ranges = BlockList(r, v, key);
    for (auto& br : ranges)
        if (br.last >= deviceBlocks)
            r.Fail(key, &v, "block " + std::to_string(br.last) + " is beyond the device's last block " +
                                std::to_string(deviceBlocks - 1));
    // A second loop on purpose: each range has passed the device check by now, so the length of a
    // single range is bounded by the number of blocks on the device.
    for (auto& br : ranges)
        for (uint64_t b = br.first; b <= br.last; ++b) out.push_back(uint32_t(b));
    std::sort(out.begin(), out.end());
    // unique drops only neighbours that are equal, so it depends on the sort before it.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Fills s from one [[socket]] table. Keys that are absent leave the defaults of SocketSpec in
// place. The set seen is shared by the calls for one file, which is how a repeated index is
// noticed.
void ParseSocket(const Reader& r, const toml::value& v, const std::string& key, SocketSpec& s,
                 std::set<int>& seen, uint32_t deviceBlocks) {
    // Until its index is known a socket table is named by its place in the
    // file; from then on by its index.
    const auto& t = r.Table(v, key);
    // The index comes before the check for unknown keys, so that a misspelt key is reported under
    // the socket's index and not under its place in the file. The third table of a file with index
    // 0 is "socket[2]" up to here and "socket[0]" afterwards.
    if (!t.count("index")) r.Fail(key + ".index", &v, "missing (each [[socket]] names its index 0..3)");
    int index = int(r.Int(t.at("index"), key + ".index", 0, 3));
    // insert reports false when the index is already in the set. Without this check the later
    // table would silently replace the earlier one in Parse.
    if (!seen.insert(index).second) r.Fail(key + ".index", &t.at("index"), "socket index given twice");
    s.index = index;
    const std::string k = "socket[" + std::to_string(index) + "].";
    r.OnlyKeys(t, k,
               {"index", "present", "in_job", "bad_blocks", "mark_value", "grown_bad_blocks", "wrong_id",
                "program_fail", "erase_fail", "never_ready", "bit_flips", "write_protect"});
    SocketFaults& f = s.faults;
    if (t.count("present")) s.present = r.Bool(t.at("present"), k + "present");
    // in_job follows present unless the file sets it: present = false alone also takes the socket
    // out of the job, while an explicit in_job wins whatever present says. The default must
    // therefore be set after present is read.
    s.inJob = s.present;
    if (t.count("in_job")) s.inJob = r.Bool(t.at("in_job"), k + "in_job");
    if (t.count("bad_blocks")) f.factoryBadBlocks = Blocks(r, t.at("bad_blocks"), k + "bad_blocks", deviceBlocks);
    // 0xFF is out of range: an erased NAND byte reads 0xFF, so a mark of that value could not be
    // told from no mark.
    if (t.count("mark_value")) f.markValue = uint8_t(r.Int(t.at("mark_value"), k + "mark_value", 0, 0xFE));
    if (t.count("grown_bad_blocks")) {
        const auto& a = r.Array(t.at("grown_bad_blocks"), k + "grown_bad_blocks");
        for (size_t i = 0; i < a.size(); ++i) {
            std::string ki = k + "grown_bad_blocks[" + std::to_string(i) + "]";
            const auto& e = r.Table(a[i], ki);
            r.OnlyKeys(e, ki + ".", {"block", "after", "count"});
            if (!e.count("block")) r.Fail(ki + ".block", &a[i], "missing");
            GrownBadBlock g;
            g.block = r.U32(e.at("block"), ki + ".block");
            // A bad block that appears during the job. "after" defaults to "programs"; "power-off"
            // is the remaining branch of the chain below, which is complete because OneOf lets no
            // other name through.
            static const char* const kAfter[] = {"programs", "erases", "power-off"};
            std::string after = e.count("after") ? r.OneOf(e.at("after"), ki + ".after", kAfter) : "programs";
            g.trigger = after == "programs" ? MarkTrigger::kAfterPrograms
                      : after == "erases"   ? MarkTrigger::kAfterErases
                                            : MarkTrigger::kAtPowerOff;
            // A count goes only with the triggers that count something. At power-off it is refused
            // rather than ignored, so that the file can't promise an effect it won't have. Where a
            // count is allowed it starts at 1.
            if (e.count("count")) {
                if (g.trigger == MarkTrigger::kAtPowerOff)
                    r.Fail(ki + ".count", &e.at("count"), "a mark that appears at power-off takes no count");
                g.count = uint64_t(r.Int(e.at("count"), ki + ".count", 1, int64_t(1) << 40));
            }
            f.grownBadBlocks.push_back(g);
        }
    }
    // Three spellings lead to one IdFault. "always" and "once" change only onlyRead, to 0 and 1;
    // the table form sets just the fields it names and leaves the others at their defaults. An
    // empty table is accepted and gives the default fault.
    if (t.count("wrong_id")) {
        const auto& w = t.at("wrong_id");
        const std::string kw = k + "wrong_id";
        IdFault id;  // the device byte reads 0x00
        if (w.is_string()) {
            static const char* const kWrong[] = {"always", "once"};
            id.onlyRead = r.OneOf(w, kw, kWrong) == "once" ? 1 : 0;
        } else if (w.is_table()) {
            const auto& e = w.as_table();
            r.OnlyKeys(e, kw + ".", {"byte", "value", "read"});
            if (e.count("byte")) id.byteIndex = int(r.Int(e.at("byte"), kw + ".byte", 0, 15));
            if (e.count("value")) id.value = uint8_t(r.Int(e.at("value"), kw + ".value", 0, 0xFF));
            if (e.count("read")) id.onlyRead = r.U32(e.at("read"), kw + ".read");
        } else {
            r.Fail(kw, &w, "must be \"always\", \"once\" or a table {byte, value, read}, not " + TypeName(w));
        }
        f.idFaults.push_back(id);
    }
    if (t.count("program_fail")) {
        const auto& a = r.Array(t.at("program_fail"), k + "program_fail");
        for (size_t i = 0; i < a.size(); ++i) {
            std::string ki = k + "program_fail[" + std::to_string(i) + "]";
            const auto& pair = r.Array(a[i], ki);
            // The pair is positional, block first and then page: [12, 3] is page 3 of block 12.
            if (pair.size() != 2) r.Fail(ki, &a[i], "a program failure is [block, page]");
            f.programFails.push_back({r.U32(pair[0], ki + "[0]"), r.U32(pair[1], ki + "[1]")});
        }
    }
    if (t.count("erase_fail")) f.eraseFails = Blocks(r, t.at("erase_fail"), k + "erase_fail", deviceBlocks);
    // true is short for the list [0], so only die 0 is affected; a socket with more dies needs the
    // list form. false leaves the list empty, the same as omitting the key.
    if (t.count("never_ready")) {
        const auto& w = t.at("never_ready");
        if (w.is_boolean()) {
            if (w.as_boolean()) f.neverReadyDies = {0};
        } else if (w.is_array()) {
            const auto& a = w.as_array();
            for (size_t i = 0; i < a.size(); ++i)
                f.neverReadyDies.push_back(int(r.Int(a[i], k + "never_ready[" + std::to_string(i) + "]", 0, 3)));
        } else {
            r.Fail(k + "never_ready", &w, "must be true/false or a list of die indexes, not " + TypeName(w));
        }
    }
    if (t.count("bit_flips")) {
        const auto& a = r.Array(t.at("bit_flips"), k + "bit_flips");
        for (size_t i = 0; i < a.size(); ++i) {
            std::string ki = k + "bit_flips[" + std::to_string(i) + "]";
            const auto& e = r.Table(a[i], ki);
            r.OnlyKeys(e, ki + ".", {"block", "page", "byte", "bits"});
            // The four keys have no defaults, so the first one missing is named in this order. The
            // complaint carries the line of the whole entry, since the key has none.
            for (const char* req : {"block", "page", "byte", "bits"})
                if (!e.count(req)) r.Fail(ki + "." + req, &a[i], "missing");
            BitFlip bf;
            bf.block = r.U32(e.at("block"), ki + ".block");
            bf.page = r.U32(e.at("page"), ki + ".page");
            bf.byte = r.U32(e.at("byte"), ki + ".byte");
            // At least one bit must be set, because 0 would be an entry that flips nothing.
            bf.bits = uint8_t(r.Int(e.at("bits"), ki + ".bits", 1, 0xFF));
            f.bitFlips.push_back(bf);
        }
    }
    if (t.count("write_protect")) f.writeProtected = r.Bool(t.at("write_protect"), k + "write_protect");
}

// Reads the faults put on the board itself, as opposed to those of one socket. The results go to
// j.boardFaults, which the SchemeObserver later reads to name a likely cause for a module error
// without a text.
void ParseBoard(const Reader& r, const toml::value& v, JobSpec& j) {
    const std::string p = "board.";
    const auto& t = r.Table(v, "board");
    r.OnlyKeys(t, p, {"loader_error_bits", "loader_error_at_load", "stuck_bits"});
    BoardFaults& b = j.boardFaults;
    if (t.count("loader_error_bits")) {
        b.loaderErrorBits = r.U32(t.at("loader_error_bits"), p + "loader_error_bits");
        // 0x3800 is 0x800, 0x1000 and 0x2000 together. 0x1800 passes as two of them; 0x4000 leaves
        // a bit outside the mask and is refused. 0 passes and means that no error is injected.
        if (b.loaderErrorBits & ~0x3800u)
            r.Fail(p + "loader_error_bits", &t.at("loader_error_bits"),
                   "the loader's error bits are 0x800, 0x1000 and 0x2000");
    }
    if (t.count("loader_error_at_load"))
        b.loaderErrorAtLoad = r.U32(t.at("loader_error_at_load"), p + "loader_error_at_load", 1);
    if (t.count("stuck_bits")) {
        const auto& a = r.Array(t.at("stuck_bits"), p + "stuck_bits");
        for (size_t i = 0; i < a.size(); ++i) {
            std::string ki = p + "stuck_bits[" + std::to_string(i) + "]";
            const auto& e = r.Table(a[i], ki);
            r.OnlyKeys(e, ki + ".", {"register", "address", "mask", "value"});
            StuckBit sb;
            // Equal counts mean that both keys are given or neither is; exactly one must be there.
            if (e.count("register") == e.count("address"))
                r.Fail(ki, &a[i], "names either register (an FPGA register index) or address (a bus address)");
            // Either form ends up as a bus address in sb.addr, so users of the spec need not know
            // which one the file used. The register form is limited to the indexes the register
            // file has.
            if (e.count("register"))
                sb.addr = addr::RegIndexAddr(int(r.Int(e.at("register"), ki + ".register", 0, addr::kNumRegIndices - 1)));
            else
                sb.addr = r.U32(e.at("address"), ki + ".address");
            if (!e.count("mask")) r.Fail(ki + ".mask", &a[i], "missing (the bits that are stuck)");
            sb.mask = uint16_t(r.Int(e.at("mask"), ki + ".mask", 1, 0xFFFF));
            if (e.count("value")) sb.value = uint16_t(r.Int(e.at("value"), ki + ".value", 0, 0xFFFF));
            // The value is read against the mask: with mask 0x0003, value 0x0002 holds one bit
            // high and one low, while 0x0004 names a bit that isn't stuck and is refused.
            if (sb.value & ~sb.mask) r.Fail(ki + ".value", &e.at("value"), "sets bits outside the mask");
            b.stuckBits.push_back(sb);
        }
    }
}

// Reads what the simulated host answers and does during the job. Most keys are independent of each
// other; user_data_size has to come after texts, because it writes into the same map.
void ParseHost(const Reader& r, const toml::value& v, JobSpec& j) {
    const std::string p = "host.";
    const auto& t = r.Table(v, "host");
    r.OnlyKeys(t, p,
               {"job_type", "work_buffer_bytes", "user_data_size", "flags", "texts",
                "stop_at_sysevtchk", "fail_memalloc_at", "image_short_by", "image_redirect",
                "erase_deselected", "program_deselected"});
    if (t.count("job_type")) j.jobType = int(r.Int(t.at("job_type"), p + "job_type", 0, 0xFFFF));
    if (t.count("work_buffer_bytes"))
        j.workBufBytes = r.U32(t.at("work_buffer_bytes"), p + "work_buffer_bytes", 0, kMaxWorkBufBytes);
    if (t.count("flags")) {
        for (auto& [k, fv] : r.Table(t.at("flags"), p + "flags")) {
            std::string kk = p + "flags." + Quoted(k);
            // TOML keys are text even when they look like numbers, so the flag number is parsed by
            // hand. "7" ends at its terminator and is taken; "7a" stops at the 'a' and is refused.
            // The empty key needs its own test, since strtol then leaves end at the terminator as
            // well.
            char* end = nullptr;
            long n = std::strtol(k.c_str(), &end, 10);
            if (k.empty() || *end || n < 0 || n > 255) r.Fail(kk, &fv, "a flag is named by its number 0..255");
            j.flags[int(n)] = r.Bool(fv, kk);
        }
    }
    if (t.count("texts")) {
        for (auto& [k, tv] : r.Table(t.at("texts"), p + "texts")) {
            std::string kk = p + "texts." + Quoted(k);
            char* end = nullptr;
            long n = std::strtol(k.c_str(), &end, 10);
            if (k.empty() || *end || n < 0 || n > 255) r.Fail(kk, &tv, "a text is named by its number 0..255");
            j.texts[int(n)] = r.String(tv, kk);
        }
    }
    // A readable name for text 18: user_data_size = 2048 stores "2048" there. Giving both is
    // refused, because this line would otherwise overwrite the entry from the texts table.
    if (t.count("user_data_size")) {
        if (t.count("texts") && j.texts.count(18))
            r.Fail(p + "user_data_size", &t.at("user_data_size"), "given twice (also as host.texts.18)");
        j.texts[18] = std::to_string(r.U32(t.at("user_data_size"), p + "user_data_size"));
    }
    if (t.count("stop_at_sysevtchk"))
        j.stopAtSysEvtChk = int(r.Int(t.at("stop_at_sysevtchk"), p + "stop_at_sysevtchk", 0, 0x7FFFFFFF));
    if (t.count("fail_memalloc_at"))
        j.failMemAllocAt = int(r.Int(t.at("fail_memalloc_at"), p + "fail_memalloc_at", 0, 0x7FFFFFFF));
    if (t.count("image_short_by")) j.imageShortBy = r.U32(t.at("image_short_by"), p + "image_short_by");
    if (t.count("image_redirect")) j.imageRedirect = r.Bool(t.at("image_redirect"), p + "image_redirect");
    // Both lists stay ranges and are not held against the device's block count. The SchemeObserver
    // tests a block against first and last directly, so a large range costs no memory.
    if (t.count("erase_deselected"))
        j.eraseDeselected = BlockList(r, t.at("erase_deselected"), p + "erase_deselected");
    if (t.count("program_deselected"))
        j.programDeselected = BlockList(r, t.at("program_deselected"), p + "program_deselected");
}

// Walks the top-level table and checks the keys against each other as well as one by one. Several
// checks rely on fields set earlier in this function, so a block of code can't be moved without
// looking at what it reads from j.
JobSpec Parse(const toml::value& root, const std::string& fileName, const std::string& baseDir) {
    Reader r(fileName);
    JobSpec j;
    j.baseDir = baseDir;
    const auto& t = r.Table(root, "(file)");
    r.OnlyKeys(t, "",
               {"image", "image_pattern", "image_blocks", "image_seed", "operations", "fpga",
                "fpga_version", "fpga_revision", "device", "board", "window_blocks", "page_mode", "window_addr64",
                "read_blocks", "after_failure", "settings", "host", "cur_dev_op", "socket"});

    // Operations first: they decide what else is required.
    if (!t.count("operations")) r.Fail("operations", nullptr, "missing (the operations to run, in order)");
    // Operations run in the order of the list and may repeat; nothing here removes duplicates.
    const auto& ops = r.Array(t.at("operations"), "operations");
    if (ops.empty()) r.Fail("operations", &t.at("operations"), "names no operation");
    for (size_t i = 0; i < ops.size(); ++i) {
        std::string k = "operations[" + std::to_string(i) + "]";
        std::string name = r.String(ops[i], k);
        auto op = OperationFromName(name);
        if (!op) {
            std::string list;
            for (auto& o : kOperations) list += std::string(list.empty() ? "" : ", ") + "\"" + o.name + "\"";
            r.Fail(k, &ops[i], "\"" + name + "\" is not an operation (" + list + ")");
        }
        j.operations.push_back(*op);
    }

    // Image.
    if (t.count("image") && t.count("image_pattern"))
        r.Fail("image_pattern", &t.at("image_pattern"), "give either image or image_pattern, not both");
    if (t.count("image")) {
        // A relative path is taken from baseDir, not from the working directory: with baseDir
        // "jobs", "a.bin" becomes "jobs/a.bin". A path that starts with '/' or an empty baseDir
        // leaves it unchanged. The path as written is kept in imagePath.
        j.imagePath = r.String(t.at("image"), "image");
        if (j.imagePath.empty()) r.Fail("image", &t.at("image"), "is empty");
        j.imageResolved = (j.imagePath[0] == '/' || baseDir.empty()) ? j.imagePath : baseDir + "/" + j.imagePath;
        // With the error_code overload a file system error counts as "not a file" and is reported
        // under the key image, instead of escaping as a filesystem_error.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(j.imageResolved, ec))
            r.Fail("image", &t.at("image"), "\"" + j.imageResolved + "\" is not a file");
        // Opened only to find out now, with a line to point at, that the file can be read. The
        // stream closes at the end of this block and no image data is kept.
        std::ifstream f(j.imageResolved, std::ios::binary);
        if (!f) r.Fail("image", &t.at("image"), "cannot read \"" + j.imageResolved + "\"");
    }
    // Must come before image_blocks and image_seed, whose checks look at j.pattern. A pattern has
    // no size of its own, so image_blocks is required with it; the complaint points at the
    // image_pattern line, as the missing key has none.
    if (t.count("image_pattern")) {
        static const char* const kPatterns[] = {"counter", "random", "erased", "zeros"};
        std::string p = r.OneOf(t.at("image_pattern"), "image_pattern", kPatterns);
        j.pattern = p == "counter" ? ImagePattern::Counter
                  : p == "random"  ? ImagePattern::Random
                  : p == "erased"  ? ImagePattern::Erased
                                   : ImagePattern::Zeros;
        if (!t.count("image_blocks")) r.Fail("image_blocks", &t.at("image_pattern"), "missing (image_pattern needs the image's size in blocks)");
    }
    if (t.count("image_blocks")) {
        if (j.pattern == ImagePattern::None)
            r.Fail("image_blocks", &t.at("image_blocks"), "only goes with image_pattern");
        j.patternBlocks = r.U32(t.at("image_blocks"), "image_blocks", 1, 1u << 20);
    }
    if (t.count("image_seed")) {
        if (j.pattern != ImagePattern::Random)
            r.Fail("image_seed", &t.at("image_seed"), "only goes with image_pattern = \"random\"");
        j.patternSeed = r.U32(t.at("image_seed"), "image_seed");
    }
    // True for a file as well as a pattern. It is used twice: program and verify can't do without
    // an image, while a read can, provided read_blocks gives its extent.
    bool hasImage = !j.imagePath.empty() || j.pattern != ImagePattern::None;
    if (!hasImage && (j.uses(Operation::Program) || j.uses(Operation::Verify)))
        r.Fail("image", nullptr, "missing (program and verify need an image or an image_pattern)");

    if (t.count("fpga")) {
        static const char* const kFpga[] = {"standard", "accelerated", "hyper-rush"};
        j.fpgaName = r.OneOf(t.at("fpga"), "fpga", kFpga);
    }
    if (t.count("fpga_version") && j.fpgaName == "hyper-rush")
        r.Fail("fpga_version", &t.at("fpga_version"), "a Hyper-Rush FPGA has a fixed version; give fpga_revision");
    // The default version depends on the kind of FPGA, so the name has to be settled first. For
    // hyper-rush the variable goes unused: the check above has already refused a version from the
    // file.
    uint16_t version = j.fpgaName == "standard" ? 0x0008 : 0xF111;
    if (t.count("fpga_version")) version = uint16_t(r.Int(t.at("fpga_version"), "fpga_version", 0, 0xFFFF));
    if (j.fpgaName == "standard") {
        j.fpga = FpgaConfig::Standard(version);
        if (t.count("fpga_revision")) j.fpga.revision = uint8_t(r.Int(t.at("fpga_revision"), "fpga_revision", 0, 0xFF));
    } else if (j.fpgaName == "accelerated") {
        // The revision is passed on only when the file gives one, so that otherwise the default
        // inside Accelerated applies. Hyper-rush gets its default, 2, right here.
        j.fpga = t.count("fpga_revision")
                     ? FpgaConfig::Accelerated(version, uint8_t(r.Int(t.at("fpga_revision"), "fpga_revision", 0, 0xFF)))
                     : FpgaConfig::Accelerated(version);
    } else {
        j.fpga = t.count("fpga_revision")
                     ? FpgaConfig::HyperRush(uint8_t(r.Int(t.at("fpga_revision"), "fpga_revision", 0, 0xFF)))
                     : FpgaConfig::HyperRush(uint8_t(2));
    }
    if (t.count("device")) {
        j.device = r.String(t.at("device"), "device");
        // An unknown name is refused with the list of known ones. Without the key, j.geometry
        // keeps its default, and the sockets' block lists are checked against that.
        auto g = DeviceGeometry(j.device);
        if (!g) {
            std::string list;
            for (auto& n : DeviceNames()) list += std::string(list.empty() ? "" : ", ") + "\"" + n + "\"";
            r.Fail("device", &t.at("device"), "\"" + j.device + "\" is not a device of this programmer (" + list + ")");
        }
        j.geometry = *g;
    }
    if (t.count("board")) ParseBoard(r, t.at("board"), j);
    if (t.count("window_blocks"))
        j.windowBlocks = r.U32(t.at("window_blocks"), "window_blocks", 1, kMaxWindowBlocks);
    if (t.count("page_mode")) j.pageMode = r.U32(t.at("page_mode"), "page_mode", 0, 0xFFFF);
    if (t.count("window_addr64")) j.windowAddr64 = r.Bool(t.at("window_addr64"), "window_addr64");
    if (t.count("read_blocks")) j.readBlocks = r.U32(t.at("read_blocks"), "read_blocks", 1, 1u << 20);
    // readBlocks can't be 0 once the key was given, since its lower bound is 1; 0 here therefore
    // means that the key is absent.
    if (!hasImage && !j.readBlocks && j.uses(Operation::Read))
        r.Fail("read_blocks", nullptr, "missing (a read without an image needs read_blocks)");
    if (t.count("after_failure")) {
        static const char* const kAfter[] = {"end-job", "next-operation"};
        j.afterFailure = r.OneOf(t.at("after_failure"), "after_failure", kAfter) == "end-job"
                             ? AfterFailure::EndJob
                             : AfterFailure::NextOperation;
    }

    if (t.count("settings")) {
        // The TOML type decides where a setting goes: strings to settingStrings, integers and
        // booleans to settingValues, with true stored as 1 and false as 0. A name lands in just
        // one of the two maps, because TOML doesn't allow a key twice in a table.
        for (auto& [name, v] : r.Table(t.at("settings"), "settings")) {
            std::string k = "settings." + Quoted(name);
            if (name.empty()) r.Fail(k, &v, "a setting needs a name");
            if (v.is_string()) {
                j.settingStrings[name] = v.as_string().str;
            } else if (v.is_boolean()) {
                j.settingValues[name] = v.as_boolean() ? 1 : 0;
            } else if (v.is_integer()) {
                j.settingValues[name] = r.U32(v, k);
            } else {
                r.Fail(k, &v, "a setting is an integer 0..4294967295, true/false or a string, not " + TypeName(v));
            }
        }
    }

    if (t.count("host")) ParseHost(r, t.at("host"), j);

    if (t.count("cur_dev_op")) {
        for (auto& [name, v] : r.Table(t.at("cur_dev_op"), "cur_dev_op")) {
            std::string k = "cur_dev_op." + Quoted(name);
            // Negative codes are allowed, over the full range of a 32-bit int. The LL suffix
            // matters: as a 32-bit unsigned literal, the negated lower bound would turn into a
            // large positive number.
            int code = int(r.Int(v, k, -0x80000000LL, 0x7FFFFFFF));
            // "initialize" is accepted here although it is not an Operation and can't stand in the
            // operations list, so it is taken out before the name lookup.
            if (name == "initialize") {
                j.curDevOpInitialize = code;
                continue;
            }
            auto op = OperationFromName(name);
            if (!op) r.Fail(k, &v, "unknown operation (initialize or one of the operations)");
            j.curDevOp[*op] = code;
        }
    }

    // There are four entries whatever the file says, each at the position of its index. A socket
    // without a table keeps the defaults of SocketSpec, and other code may index the vector with
    // 0..3.
    j.sockets.resize(4);
    for (int s = 0; s < 4; ++s) j.sockets[s].index = s;
    if (t.count("socket")) {
        const auto& a = r.Array(t.at("socket"), "socket");
        std::set<int> seen;
        for (size_t i = 0; i < a.size(); ++i) {
            std::string k = "socket[" + std::to_string(i) + "]";
            // The index is read first so that the socket lands in its place.
            SocketSpec s;
            // Tables may come in any order: the socket is stored by its index, not by its place in
            // the file. The block limit comes from the geometry, which is why the device is read
            // earlier.
            ParseSocket(r, a[i], k, s, seen, j.geometry.DeviceBlocks());
            j.sockets[s.index] = s;
        }
    }
    return j;
}

// "jobs/a.toml" gives "jobs", "a.toml" gives "." and "/a.toml" gives "/". The root needs its own
// case, because cutting at position 0 would give an empty string, which Parse takes as "no base
// directory".
std::string DirOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

const char* OperationName(Operation op) {
    for (auto& o : kOperations)
        if (o.op == op) return o.name;
    return "?";
}

// The match is exact and in lower case, as in the table. An empty result is not an error here;
// Parse turns it into a complaint with the key in question.
std::optional<Operation> OperationFromName(const std::string& name) {
    for (auto& o : kOperations)
        if (name == o.name) return o.op;
    return std::nullopt;
}

// Returns a copy of the geometry, or nothing for a name that FindTestDevice doesn't know.
std::optional<DieGeometry> DeviceGeometry(const std::string& name) {
    const TestDevice* d = FindTestDevice(name);
    if (!d) return std::nullopt;
    return d->geometry;
}

std::vector<std::string> DeviceNames() {
    std::vector<std::string> out;
    for (const auto& d : TestDevices()) out.push_back(d.name);
    return out;
}

// None covers an image from a file as well as a job without any image, so "file" alone doesn't
// prove that a path is set. The switch has no default, which lets a compiler warn when a new
// pattern is not handled.
const char* ImagePatternName(ImagePattern p) {
    switch (p) {
        case ImagePattern::None: return "file";
        case ImagePattern::Counter: return "counter";
        case ImagePattern::Random: return "random";
        case ImagePattern::Erased: return "erased";
        case ImagePattern::Zeros: return "zeros";
    }
    return "?";
}

// The bit comes from the index field, not from the position in the vector. Sockets 0 and 2 in the
// job give 0x05; an empty vector gives 0.
uint8_t JobSpec::socketsInJobMask() const {
    uint8_t m = 0;
    for (auto& s : sockets)
        if (s.inJob) m |= uint8_t(1u << s.index);
    return m;
}

bool JobSpec::uses(Operation op) const {
    return std::find(operations.begin(), operations.end(), op) != operations.end();
}

// The checks run before the file is opened, and status follows symbolic links, so a link to a
// regular file is accepted. The directory of the path becomes the base for a relative image.
JobSpec ParseJobFile(const std::string& path) {
    std::error_code ec;
    const auto st = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(st)) throw JobFileError("(file)", path + ": no such job file");
    // A directory or a FIFO would read as an empty job or block the command.
    if (!std::filesystem::is_regular_file(st)) throw JobFileError("(file)", path + ": is not a regular file");
    std::ifstream f(path, std::ios::binary);
    if (!f) throw JobFileError("(file)", path + ": cannot read the job file");
    std::ostringstream text;
    text << f.rdbuf();
    JobSpec j = ParseJobText(text.str(), DirOf(path), path);
    // Set here because ParseJobText gets the path only as a name for messages; a spec parsed
    // straight from text keeps the default path.
    j.path = path;
    return j;
}

namespace {

// The TOML parser descends once per nesting level (an array, an inline or a
// dotted table) on the machine stack: a job file of ten thousand '[' would
// end the command with a stack overflow.  No job nests more than a few
// levels; deeper text is refused before it is parsed.  Strings and comments
// are stepped over; the count is a bound, not a parse.
constexpr int kMaxNesting = 64;

// Keeps two counts: depth for open brackets and braces, dots for the dots seen on the current
// line. Each may reach 64, and the next one throws: 64 times '[' passes, the 65th is refused. The
// line number is tracked by hand for the message, so each path that steps over a newline must add
// to it.
void CheckNesting(const std::string& text, const std::string& name) {
    int depth = 0, dots = 0, line = 1;
    auto fail = [&] {
        throw JobFileError("(syntax)", name + ":" + std::to_string(line) +
                                           ": arrays, tables or dotted keys nested deeper than " +
                                           std::to_string(kMaxNesting) + " levels");
    };
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            // A dotted key can't run over a line end, so its count starts afresh. The bracket
            // depth is kept, since arrays may span lines.
            dots = 0;
        } else if (c == '#') {
            while (i + 1 < n && text[i + 1] != '\n') ++i;
        } else if (c == '"' || c == '\'') {
            // Three equal quotes open a multi-line string. Brackets and dots inside a string are
            // text, so the scan moves straight to the matching close.
            const bool multi = text.compare(i, 3, std::string(3, c)) == 0;
            const std::string close = multi ? std::string(3, c) : std::string(1, c);
            i += close.size();
            for (; i < n; ++i) {
                if (text[i] == '\n') {
                    ++line;
                    if (!multi) break;  // a one-line string ends here (the parser refuses it)
                }
                // Only double-quoted strings have escapes; in single quotes a backslash is an
                // ordinary character. Stepping over the escaped character keeps \" from ending the
                // string early. A backslash at a line end, as in a multi-line string, hides a
                // newline that has to be counted here.
                if (c == '"' && text[i] == '\\') {
                    if (i + 1 < n && text[i + 1] == '\n') ++line;
                    ++i;
                    continue;
                }
                if (text.compare(i, close.size(), close) == 0) {
                    // Stops on the last quote, as the outer loop's own step then moves past it.
                    i += close.size() - 1;
                    break;
                }
            }
            // Reached at a newline when a one-line string was never closed. The newline was
            // counted in the inner loop and the outer step passes over it, so the reset of dots
            // has to happen here.
            if (i < n && text[i] == '\n') dots = 0;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxNesting) fail();
        } else if (c == ']' || c == '}') {
            // A closing bracket too many doesn't take the count below zero, which would let later
            // text nest deeper than the limit. The mismatch itself is left to the parser.
            if (depth > 0) --depth;
        } else if (c == '.') {
            if (++dots > kMaxNesting) fail();
        }
    }
}

}  // namespace

// The nesting check has to come first, since a stack overflow inside toml::parse is no exception
// and could not be caught below. The name appears in messages only and need not be an existing
// file.
JobSpec ParseJobText(const std::string& text, const std::string& baseDir, const std::string& name) {
    CheckNesting(text, name);
    toml::value root;
    try {
        std::istringstream in(text);
        root = toml::parse(in, name);
    } catch (const std::exception& e) {
        // toml11's message already names the file, line and column.
        throw JobFileError("(syntax)", std::string(e.what()));
    }
    // Outside the try block, so that the complaints raised by Parse keep their own key and are not
    // wrapped again as "(syntax)".
    return Parse(root, name, baseDir);
}

}  // namespace sim
