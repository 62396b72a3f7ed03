// The job fixture of the customer schemes is shared with tests/cust: it is
// compiled into this test program too.
#include "cust/CustFixture.cpp"
