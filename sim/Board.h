// The programmer hardware behind the host firmware: registers on the bus,
// supplies, pins and a clock.  The host (SimHost) drives it through this
// interface; the module reaches it only through the register bus.
#pragma once

#include <cstdint>

#include "hw/RegIo.h"

namespace sim {

class ImageSource;

class Board : public hw::RegBus {
public:
    // Supplies: 0 = A, 1 = parameter, 2 = B; value 0 switches off.
    virtual void SupplySet(int which, uint16_t value) { (void)which; (void)value; }
    virtual void PinLevelSet(int pin, int level) { (void)pin; (void)level; }
    virtual void PinModeSet(int pin, int mode, int flag) { (void)pin; (void)mode; (void)flag; }
    virtual void PinDriversEnable(bool on) { (void)on; }

    // Simulated time in nanoseconds; host delays advance it.
    virtual uint64_t NowNs() const = 0;
    virtual void AdvanceNs(uint64_t ns) = 0;

    // The image the loader streams from (Hyper-Rush), and its position.
    virtual void StreamAttach(const uint8_t* image, uint64_t size) { (void)image; (void)size; }
    // The same from a source that outlives the attachment.
    virtual void StreamAttach(const ImageSource* image) { (void)image; }
    virtual uint64_t StreamPos() const { return 0; }
    virtual void StreamSeek(uint64_t pos) { (void)pos; }
};

}  // namespace sim
