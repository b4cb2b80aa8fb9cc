/*
 * Converts integers and floats to and from bytes by shifting, so the results do not depend on how
 * the host stores them. The host test decides only what an order flag means; ReadUnsigned and
 * WriteUnsigned do the work for both widths, and the public functions add the casts and the choice
 * of flag.
 */
#include "command/byte_order.h"

#include <cstring>

namespace {

// Stores the 16-bit value 1 and looks at its first byte, which is 1 only where the low byte comes
// first. The static keeps the answer after the first call.
bool HostIsLittleEndian() {
  static const bool little = [] {
    const uint16_t probe = 1;
    unsigned char first = 0;
    std::memcpy(&first, &probe, 1);
    return first == 1;
  }();
  return little;
}

bool MostSignificantFirst(uint8_t order) { return (order != 0) == HostIsLittleEndian(); }

// Each step shifts the value up by one byte and adds the next, beginning with the most
// significant: bytes 01 02 read most significant first give 0x0102, otherwise 0x0201.
uint64_t ReadUnsigned(const unsigned char* bytes, int width, uint8_t order) {
  uint64_t value = 0;
  if (MostSignificantFirst(order)) {
    for (int i = 0; i < width; ++i) value = (value << 8) | bytes[i];
  } else {
    for (int i = width - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  }
  return value;
}

void WriteUnsigned(unsigned char* bytes, uint64_t value, int width, uint8_t order) {
  if (MostSignificantFirst(order)) {
    for (int i = width - 1; i >= 0; --i, value >>= 8) bytes[i] = static_cast<unsigned char>(value);
  } else {
    for (int i = 0; i < width; ++i, value >>= 8) bytes[i] = static_cast<unsigned char>(value);
  }
}

void ResizeAndWrite(std::string& bytes, uint64_t value, int width) {
  bytes.assign(static_cast<size_t>(width), '\0');
  WriteUnsigned(reinterpret_cast<unsigned char*>(&bytes[0]), value, width,
                ByteOrder::BigEndianFlag());
}

}  // namespace

int32_t ByteOrder::ReadInt32(const unsigned char* bytes, uint8_t order) {
  return static_cast<int32_t>(static_cast<uint32_t>(ReadUnsigned(bytes, 4, order)));
}

int64_t ByteOrder::ReadInt64(const unsigned char* bytes, uint8_t order) {
  return static_cast<int64_t>(ReadUnsigned(bytes, 8, order));
}

void ByteOrder::WriteInt32(unsigned char* bytes, int32_t value, uint8_t order) {
  WriteUnsigned(bytes, static_cast<uint32_t>(value), 4, order);
}

void ByteOrder::WriteInt64(unsigned char* bytes, int64_t value, uint8_t order) {
  WriteUnsigned(bytes, static_cast<uint64_t>(value), 8, order);
}

uint8_t ByteOrder::BigEndianFlag() { return HostIsLittleEndian() ? 1 : 0; }

uint8_t ByteOrder::LittleEndianFlag() { return HostIsLittleEndian() ? 0 : 1; }

void Int32ToBytesBE(std::string& bytes, int32_t value) {
  ResizeAndWrite(bytes, static_cast<uint32_t>(value), 4);
}

void Int64ToBytesBE(std::string& bytes, int64_t value) {
  ResizeAndWrite(bytes, static_cast<uint64_t>(value), 8);
}

void FloatToBytesBE(std::string& bytes, float value) {
  uint32_t bits = 0;
  // Copies the float's bit pattern; a cast would convert the number, turning 1.5 into 1.
  std::memcpy(&bits, &value, sizeof bits);
  ResizeAndWrite(bytes, bits, 4);
}

// Negative values and values over 255 wrap: -1 becomes 0xFF, 300 becomes 0x2C.
char Int8ToByte(int value) { return static_cast<char>(static_cast<unsigned char>(value & 0xFF)); }

int32_t ReadInt32LE(const unsigned char* bytes) {
  return ByteOrder::ReadInt32(bytes, ByteOrder::LittleEndianFlag());
}

void AppendInt32LE(std::string& bytes, int32_t value) {
  unsigned char head[4];
  ByteOrder::WriteInt32(head, value, ByteOrder::LittleEndianFlag());
  bytes.append(reinterpret_cast<const char*>(head), 4);
}

void AppendInt32BE(std::string& bytes, int32_t value) {
  unsigned char head[4];
  ByteOrder::WriteInt32(head, value, ByteOrder::BigEndianFlag());
  bytes.append(reinterpret_cast<const char*>(head), 4);
}
