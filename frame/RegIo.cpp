/*
 * Keeps the attached register bus, null until BusAttach, and counts live and total IrqGuard
 * objects; the guard masks nothing itself.
 */
#include "hw/RegIo.h"

namespace hw {
namespace {
RegBus* g_bus = nullptr;
int g_depth = 0;
uint64_t g_entered = 0;
}  // namespace

RegBus* BusGet() { return g_bus; }
void BusAttach(RegBus* bus) { g_bus = bus; }

IrqGuard::IrqGuard() { ++g_depth; ++g_entered; }
IrqGuard::~IrqGuard() { --g_depth; }
int IrqGuard::Depth() { return g_depth; }
uint64_t IrqGuard::Entered() { return g_entered; }

}  // namespace hw
