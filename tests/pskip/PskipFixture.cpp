// The job fixture is the customer schemes' one (tests/cust): it is compiled
// into this test program too.
#include "cust/CustFixture.cpp"
