// The partition-skip schemes run their jobs on the same fixture as the
// customer schemes: a small device of chosen geometry in all four sockets,
// the host over the job's settings and the module's NAND algorithm.
#pragma once

#include "cust/CustFixture.h"

namespace pskiptest {

using custtest::Device;
using PskipJob = custtest::CustJob;

}  // namespace pskiptest
