// The scheme registrations, in registry order.  One explicit list, so the
// order never depends on how the static initialisers were linked.
#include "LoadModule.h"

void BBSchemeRegisterAll() {}
