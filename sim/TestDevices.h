// The devices a job may put into the simulated sockets: the module's own
// device, and test devices of other geometries, each with a complete device
// definition of its own (parameters with their option words, pins, sector
// layout, NAND geometry and pins, die table, one-time-programmable area)
// matched by the simulated dies.  A job that names a test device runs the
// module over that definition (devdef::DefinitionSelect), so that the NAND
// algorithm and the schemes meet x16 buses, small pages, 4096-byte pages,
// two dies and an OTP area end to end.
//
// The shipped module carries one device; these definitions exist only on the
// development programmer.
#pragma once

#include <string>
#include <vector>

#include "DeviceDefinition.h"
#include "hw/Config.h"

namespace sim {

struct TestDevice {
    std::string name;
    std::string summary;  // one line: bus, page, blocks, address cycles, what is special
    DieGeometry geometry;  // the simulated dies in every socket
    // Null for the module's own device (the module's own definition runs).
    // The module writes into the parameter record (the identity of the
    // selected die); Select hands out the record as written.
    const devdef::DeviceDefinitionSet* Select() const;

    // The definition as written, for tests and listings (null: the module's own).
    const devdef::DeviceDefinitionSet* definition = nullptr;
    const DEVPARMS* pristineParms = nullptr;
};

// Every device a job may name, the module's own first.
const std::vector<TestDevice>& TestDevices();
// The device of that name; "" is the module's own.  Null when unknown.
const TestDevice* FindTestDevice(const std::string& name);

}  // namespace sim
