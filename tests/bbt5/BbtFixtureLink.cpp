// The job fixture of the table schemes is shared with tests/bbt: it is
// compiled into this test program too.
#include "bbt/BbtFixture.cpp"
