#pragma once

#include <cstdint>
#include <cstring>
#include <string>

// Byte-order codec of the lesson command store. Frame fields are big-endian, whiteboard
// record heads little-endian; both go through the generic operations below.
//
// The order flag: when it equals the host test ("is the host little-endian?") the value
// is laid out most significant byte first, otherwise least significant first. On the
// little-endian hosts this program runs on, 1 means big-endian and 0 little-endian.
// The readers do not check lengths: the caller guarantees the bytes are there.
class ByteOrder {
 public:
  static int32_t ReadInt32(const unsigned char* bytes, uint8_t order);
  static int64_t ReadInt64(const unsigned char* bytes, uint8_t order);
  static void WriteInt32(unsigned char* bytes, int32_t value, uint8_t order);
  static void WriteInt64(unsigned char* bytes, int64_t value, uint8_t order);

  // The flag values that mean big-endian and little-endian on this host.
  static uint8_t BigEndianFlag();
  static uint8_t LittleEndianFlag();
};

// Frame operations, all big-endian. The readers are inline with fixed shifts: frame
// decoding calls them for every argument of every message.
inline int32_t ReadInt32BE(const unsigned char* bytes) {
  return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) << 24 |
                              static_cast<uint32_t>(bytes[1]) << 16 |
                              static_cast<uint32_t>(bytes[2]) << 8 | static_cast<uint32_t>(bytes[3]));
}
inline int64_t ReadInt64BE(const unsigned char* bytes) {
  return static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(ReadInt32BE(bytes))) << 32 |
                              static_cast<uint32_t>(ReadInt32BE(bytes + 4)));
}
inline float ReadFloatBE(const unsigned char* bytes) {
  const uint32_t bits = static_cast<uint32_t>(ReadInt32BE(bytes));
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}
// Each makes |bytes| exactly 4 (or 8) bytes long and overwrites all of them.
void Int32ToBytesBE(std::string& bytes, int32_t value);
void Int64ToBytesBE(std::string& bytes, int64_t value);
void FloatToBytesBE(std::string& bytes, float value);
// The low 8 bits of value as one byte (codes, counts and argument types).
char Int8ToByte(int value);

// Little-endian 32-bit fields of the whiteboard record heads.
int32_t ReadInt32LE(const unsigned char* bytes);
void AppendInt32LE(std::string& bytes, int32_t value);
// Appends the 4 big-endian bytes of value (the encoder's fast path).
void AppendInt32BE(std::string& bytes, int32_t value);
