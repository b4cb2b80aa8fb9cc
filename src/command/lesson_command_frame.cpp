/*
 * Writes commands as big-endian frames, wraps those frames for a transport, and reads them back.
 * Text that arrives goes through an optional Base64 step into ParseFrameBytes, which cuts it at
 * the length fields and has ParseFrameBytesAt decode each piece. The entry points differ in their
 * size bounds and in whether one code is left out. Decoded commands are appended to the caller's
 * list, which is cut back to its entry size on a failure. Nothing is kept between calls.
 */
#include "command/lesson_command_frame.h"

#include <json/json.h>

#include <algorithm>
#include <cstdio>

#include "base/encoding_util.h"
#include "command/byte_order.h"

CommandArg CommandArg::Int(int32_t value) {
  CommandArg arg;
  arg.intValue = value;
  return arg;
}

CommandArg CommandArg::Long(int64_t value) {
  CommandArg arg;
  arg.type = 1;
  arg.longValue = value;
  return arg;
}

CommandArg CommandArg::Float(float value) {
  CommandArg arg;
  arg.type = 2;
  arg.floatValue = value;
  return arg;
}

CommandArg CommandArg::Text(std::string value) {
  CommandArg arg;
  arg.type = 3;
  arg.text = std::move(value);
  return arg;
}

// Compares the fields that type does not name as well, so two arguments are equal only if their
// unused fields match too; the factories leave those at their defaults. A float holding NaN is
// unequal even to itself.
bool CommandArg::operator==(const CommandArg& other) const {
  return type == other.type && intValue == other.intValue && text == other.text &&
         longValue == other.longValue && floatValue == other.floatValue;
}

void EncodeFrame(int code, const CommandArgList& args, std::string* out) {
  // The length goes out ahead of the arguments, so it is summed first: an int and the text "ab"
  // give 6 + 5 + (5 + 2) = 18.
  size_t length = kFrameHeadSize;
  for (const CommandArg& arg : args) {
    length += arg.type == 1 ? 9 : arg.type == 3 ? 5 + arg.text.size() : 5;
  }
  out->reserve(out->size() + length);
  AppendInt32BE(*out, static_cast<int32_t>(length));
  out->push_back(Int8ToByte(code));
  out->push_back(Int8ToByte(static_cast<int>(args.size())));
  std::string value;
  for (const CommandArg& arg : args) {
    out->push_back(Int8ToByte(arg.type));
    switch (arg.type) {
      case 1:
        Int64ToBytesBE(value, arg.longValue);
        out->append(value);
        break;
      case 2:
        FloatToBytesBE(value, arg.floatValue);
        out->append(value);
        break;
      case 3:
        AppendInt32BE(*out, static_cast<int32_t>(arg.text.size()));
        out->append(arg.text);
        break;
      // A type outside 1 to 3 is written as an int32, which matches the 5 bytes the length sum
      // counted for it.
      default:
        AppendInt32BE(*out, arg.intValue);
        break;
    }
  }
}

std::string EncodeMessage(const std::string& frames, int transportForm, int64_t userId) {
  if (transportForm == kTransportRaw) return frames;
  std::string base64;
  Base64Encode(frames, &base64);
  // A form that is neither raw nor JSON gets the bare Base64 text, so an unlisted value behaves
  // like kTransportBase64.
  if (transportForm != kTransportJson) return base64;
  Json::Value root(Json::objectValue);
  root["msg"] = base64;
  root["type"] = 0;
  // As a string the id keeps all its digits, even for a JSON reader that holds numbers as doubles.
  root["userId"] = std::to_string(static_cast<long long>(userId));
  Json::StyledWriter writer;
  return writer.write(root);
}

namespace {

// The fewest bytes an argument takes (its type and a 4-byte value): a frame's argument
// count reserves no more room than its bytes can fill.
constexpr size_t kMinArgumentBytes = 5;

// Reads one frame strictly inside [data, data + size). Returns false on any argument that
// runs past the frame or has an unknown type, with *args as it was. The arguments are built
// in place, in room reserved once: decoding runs for every message of a lesson.
bool ParseFrameBytesAt(const unsigned char* data, size_t size, int* code, CommandArgList* args,
                       std::string* error) {
  *code = static_cast<signed char>(data[4]);
  // A count byte of 0x80 or more reads as negative: the loop then never runs, and the frame yields
  // its code without arguments. Both callers make sure of the 6 head bytes before this read.
  const int count = static_cast<signed char>(data[5]);
  const size_t first = args->size();
  auto fail = [&](std::string reason) {
    if (error) *error = std::move(reason);
    args->resize(first);
    return false;
  };
  if (count > 0) {
    // With a claimed count of 100 in a 16-byte frame, room is (16 - 6) / 5 = 2, so two places are
    // reserved, not 100.
    const size_t room = (size - kFrameHeadSize) / kMinArgumentBytes;
    args->reserve(first + std::min(static_cast<size_t>(count), room));
  }
  size_t q = kFrameHeadSize;
  for (int i = 0; i < count; ++i) {
    // q never passes size here, which keeps the unsigned subtraction size - q below from wrapping.
    if (q >= size) return fail("argument " + std::to_string(i) + " past the frame");
    const int type = static_cast<signed char>(data[q++]);
    if (type < 0 || type > 3) return fail("unknown argument type " + std::to_string(type));
    // For a text this covers only its length field; the default case widens it by the bytes that
    // follow.
    size_t width = type == 1 ? 8 : 4;
    if (size - q < width) return fail("argument " + std::to_string(i) + " past the frame");
    args->emplace_back();
    CommandArg& arg = args->back();
    arg.type = type;
    switch (type) {
      case 0:
        arg.intValue = ReadInt32BE(data + q);
        break;
      case 1:
        arg.longValue = ReadInt64BE(data + q);
        break;
      case 2:
        arg.floatValue = ReadFloatBE(data + q);
        break;
      default: {
        const uint32_t n = static_cast<uint32_t>(ReadInt32BE(data + q));
        // The 4 length bytes are known to be present, so the left side cannot wrap. Subtracting
        // instead of adding n to q also keeps a length such as 0xFFFFFFFF from overflowing the
        // test.
        if (size - q - 4 < n) return fail("text argument " + std::to_string(i) + " past the frame");
        arg.text.assign(reinterpret_cast<const char*>(data + q + 4), n);
        width = 4 + static_cast<size_t>(n);
        break;
      }
    }
    q += width;
  }
  // Bytes left over after the last argument are ignored; the caller moves on by the length field,
  // not by q.
  return true;
}

}  // namespace

// The length field inside the frame is not compared with frame.size(), which alone bounds the
// reading. Since 0 can also be a decoded code, only *ok tells a failure from it.
int ParseFrame(const std::string& frame, CommandArgList* args, bool* ok) {
  if (ok) *ok = false;
  if (frame.size() < static_cast<size_t>(kFrameHeadSize)) return 0;
  int code = 0;
  if (!ParseFrameBytesAt(reinterpret_cast<const unsigned char*>(frame.data()), frame.size(), &code,
                         args, nullptr)) {
    return 0;
  }
  if (ok) *ok = true;
  return code;
}

bool ParseFrameBytes(const std::string& bytes, LessonCommandList* commands, int skipCode,
                     std::string* error, size_t maxCommands) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t size = bytes.size();
  const size_t first = commands->size();
  size_t p = 0;
  std::string reason;
  size_t count = 0;
  while (p < size) {
    const size_t left = size - p;
    // Tested before the frame is decoded: with a maximum of 2, the third frame fails the message.
    // Frames left out through skipCode count as well.
    if (count++ == maxCommands) {
      if (error) *error = "more than " + std::to_string(maxCommands) + " commands";
      commands->resize(first);
      return false;
    }
    // Going through uint32_t keeps a length of 0x80000000 or more large and positive, so it fails
    // as past the end; -1 is left to mean that fewer than 4 bytes remain.
    const int64_t length = left >= 4 ? static_cast<uint32_t>(ReadInt32BE(data + p)) : -1;
    if (length < kFrameHeadSize || static_cast<uint64_t>(length) > left) {
      reason = length < 0 ? "frame head cut short"
                          : "frame length " + std::to_string(length) +
                                (length < kFrameHeadSize ? " under 6" : " past the end");
    } else {
      // Decoded in its place in the list: no command is built twice.
      commands->emplace_back();
      LessonCommand& command = commands->back();
      if (ParseFrameBytesAt(data + p, static_cast<size_t>(length), &command.code, &command.args,
                            error ? &reason : nullptr)) {
        // Dropped only after decoding, so a malformed frame fails the message even if it carries
        // skipCode.
        if (skipCode != 0 && command.code == skipCode) commands->pop_back();
        p += static_cast<size_t>(length);
        continue;
      }
    }
    // p still points at the frame's head, so the offset names the start of the bad frame, not the
    // argument within it.
    if (error) *error = reason + " at byte " + std::to_string(p);
    commands->resize(first);
    return false;
  }
  return true;
}

namespace {

bool DecodeBase64Message(const std::string& message, std::string* bytes, std::string* error) {
  if (!Base64Decode(message, bytes)) {
    if (error) *error = "not Base64: " + BoundedExcerpt(message);
    return false;
  }
  return true;
}

}  // namespace

// The JSON form takes the same Base64 path as the default: the wrapper is not opened here, so
// message must be the inner Base64 text.
bool ParseCommandFrames(const std::string& message, int transportForm, LessonCommandList* commands,
                        std::string* error) {
  if (message.empty()) return true;
  if (transportForm == kTransportRaw) return ParseFrameBytes(message, commands, 0, error);
  std::string bytes;
  if (!DecodeBase64Message(message, &bytes, error)) return false;
  return ParseFrameBytes(bytes, commands, 0, error);
}

bool ParsePeerMessage(const std::string& message, int transportForm, LessonCommandList* commands,
                      std::string* error) {
  const size_t limit =
      transportForm == kTransportRaw ? kMaxPeerMessageFrameBytes : kMaxPeerMessageTextBytes;
  if (message.size() > limit) {
    if (error) *error = "message of " + std::to_string(message.size()) + " bytes over the limit";
    return false;
  }
  if (message.empty()) return true;
  if (transportForm == kTransportRaw) {
    return ParseFrameBytes(message, commands, 0, error, kMaxPeerMessageCommands);
  }
  std::string bytes;
  if (!DecodeBase64Message(message, &bytes, error)) return false;
  // The text limit works in whole groups of 4 characters: 1398104 characters can decode to 1048578
  // bytes, 2 over the frame limit, so the decoded size needs its own test.
  if (bytes.size() > kMaxPeerMessageFrameBytes) {
    if (error) *error = "message of " + std::to_string(bytes.size()) + " bytes over the limit";
    return false;
  }
  return ParseFrameBytes(bytes, commands, 0, error, kMaxPeerMessageCommands);
}

bool ParseRecoveryFrames(const std::string& data, LessonCommandList* commands, std::string* error) {
  if (data.empty()) return true;
  std::string bytes;
  if (!DecodeBase64Message(data, &bytes, error)) return false;
  return ParseFrameBytes(bytes, commands, kHeartbeatCode, error);
}

// The limit counts input bytes, not output characters: 48 unprintable bytes become 192 characters,
// before the note of the full size that a cut excerpt gets.
std::string BoundedExcerpt(const std::string& bytes, size_t limit) {
  std::string excerpt;
  const size_t shown = bytes.size() < limit ? bytes.size() : limit;
  for (size_t i = 0; i < shown; ++i) {
    // Unsigned, so that a byte such as 0xFF prints as \xFF and fits hex, instead of being
    // sign-extended to eight digits.
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x20 && c < 0x7F) {
      excerpt.push_back(static_cast<char>(c));
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      excerpt.append(hex);
    }
  }
  if (shown < bytes.size()) excerpt += "... (" + std::to_string(bytes.size()) + " bytes)";
  return excerpt;
}
