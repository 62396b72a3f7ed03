// Crc32.h - the register of the CRC-32 polynomial 0x04C11DB7 taken
// reflected (bytes enter least significant bit first: CRC-32/ISO-HDLC, the
// zlib / Ethernet CRC, and its relatives), advanced over a message faster
// than one table step at a time.
//
// The message is cut into rows of four 8-byte words, and each of the four
// word positions of a row is a lane with a register of its own: a lane's
// word, XORed with its register, goes through eight 256-entry tables that
// carry each byte past the rest of the row at once (the byte followed by the
// zero bytes up to the same position in the next row).  The four lanes do
// not wait for one another.  The last whole row folds the lanes into one
// register again (the ordinary 8-byte step), and the rest goes 8 bytes, then
// one byte, a step.  The result is bit for bit that of the bitwise
// definition.
//
// No preset, reflection of the result or final XOR here: those belong to
// the model (Crc.h), which calls this for the models with this polynomial.
#ifndef ECC_CRC32_H
#define ECC_CRC32_H

#include <cstddef>
#include <cstdint>

namespace ecc {

constexpr std::uint64_t kCrc32Poly = 0x04C11DB7u;

// The register reg (bit 0 = the coefficient of x^31) after len bytes.
std::uint32_t crc32_reflected_update(std::uint32_t reg, const std::uint8_t* data, std::size_t len);

}  // namespace ecc

#endif
