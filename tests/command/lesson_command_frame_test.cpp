/*
 * Checks the byte layouts of lesson commands from the inside out: integer and float byte order,
 * then single frames, then whole messages in their transport forms, then the timed records that
 * store such messages. Most cases pin exact bytes or round-trip a value through the encoder and
 * the parser, so a change to either side shows up here. The encoders append to the string they are
 * given, which lets a case build a multi-frame message or a damaged tail piece by piece. Malformed
 * input is checked for its return value and also for what it leaves in the output lists.
 */
#include "command/lesson_command_frame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/encoding_util.h"
#include "command/byte_order.h"
#include "command/whiteboard_record.h"

namespace {

std::string Hex(const std::string& bytes) { return BinToHexString(bytes); }

// Takes ints so that values such as 0xff can be listed without a narrowing error, and keeps zero
// bytes, which a string built from a plain C literal would end at.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// Flag 1 puts the most significant byte first and flag 0 puts it last, for reads and writes alike.
TEST(ByteOrderTest, GenericOperationsFollowTheOrderFlag) {
  const unsigned char bytes[8] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
  EXPECT_EQ(ByteOrder::ReadInt32(bytes, 1), 0x01020304);
  EXPECT_EQ(ByteOrder::ReadInt32(bytes, 0), 0x04030201);
  EXPECT_EQ(ByteOrder::ReadInt64(bytes, 1), 0x0102030405060708LL);
  EXPECT_EQ(ByteOrder::ReadInt64(bytes, 0), 0x0807060504030201LL);
  unsigned char out[8] = {};
  ByteOrder::WriteInt32(out, -2, 1);
  EXPECT_EQ(Hex(std::string(reinterpret_cast<char*>(out), 4)), "fffffffe");
  ByteOrder::WriteInt64(out, 0x0102030405060708LL, 0);
  EXPECT_EQ(Hex(std::string(reinterpret_cast<char*>(out), 8)), "0807060504030201");
}

TEST(ByteOrderTest, BigEndianReadersKeepSignAndEveryByte) {
  struct Case {
    std::vector<int> bytes;
    int32_t int32;
    int64_t int64;
  };
  // The rows cover the sign bit, both limits and low bytes with their high bit set. In the last
  // row 0x84, 0x85 and 0x88 would spill ones into the higher bytes if a reader widened them as
  // signed chars. In the second row the upper half is -2 and the lower half 0xFFFFFFFF, so the
  // 64-bit value is -2 * 2^32 + 4294967295 = -4294967297.
  const Case cases[] = {
      {{0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02}, 1, 0x0000000100000002LL},
      {{0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF}, -2, -4294967297LL},
      {{0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}, INT32_MIN, INT64_MIN + 1},
      {{0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, INT32_MAX, INT64_MAX},
      {{0x01, 0x02, 0x03, 0x84, 0x85, 0x06, 0x07, 0x88}, 0x01020384, 0x0102038485060788LL},
  };
  for (const Case& c : cases) {
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(c.bytes[i]);
    SCOPED_TRACE(Hex(std::string(reinterpret_cast<char*>(bytes), 8)));
    EXPECT_EQ(ReadInt32BE(bytes), c.int32);
    EXPECT_EQ(ReadInt64BE(bytes), c.int64);
    // The fixed big-endian readers and the flag-driven ones must agree on the same bytes.
    EXPECT_EQ(ReadInt32BE(bytes), ByteOrder::ReadInt32(bytes, ByteOrder::BigEndianFlag()));
    EXPECT_EQ(ReadInt64BE(bytes), ByteOrder::ReadInt64(bytes, ByteOrder::BigEndianFlag()));
  }
  // 0xBFC00000 is the IEEE 754 single for -1.5: sign bit set, exponent 0, fraction one half.
  const unsigned char minusOneAndHalf[4] = {0xBF, 0xC0, 0x00, 0x00};
  EXPECT_EQ(ReadFloatBE(minusOneAndHalf), -1.5f);
}

TEST(ByteOrderTest, ResizingWritersReplaceWhateverTheStringHeld) {
  // The first write has to shrink the string to 4 bytes, and the later one has to grow "x" to 8;
  // leftovers of the old text would show in the hex.
  std::string s = "a longer string than four";
  Int32ToBytesBE(s, 17);
  EXPECT_EQ(Hex(s), "00000011");
  s = "x";
  Int64ToBytesBE(s, -1);
  EXPECT_EQ(Hex(s), "ffffffffffffffff");
  FloatToBytesBE(s, 0.5f);
  EXPECT_EQ(Hex(s), "3f000000");
  // Taken after the last write, since resizing the string can move its buffer.
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  EXPECT_EQ(ReadFloatBE(p), 0.5f);
  EXPECT_EQ(ReadInt32BE(p), 0x3f000000);
  // Only the low byte of 0x1FF is kept. The cast makes the comparison independent of whether char
  // is signed.
  EXPECT_EQ(static_cast<unsigned char>(Int8ToByte(0x1FF)), 0xFF);
}

struct FrameExample {
  const char* name;
  int code;
  CommandArgList args;
  // The whole frame in lower-case hex, its length field included.
  const char* hex;
};

// A frame is a 4-byte big-endian length that counts itself, a code byte, a count byte, then the
// arguments, each led by a type byte: 0 int, 1 int64, 2 float, 3 text with its own 4-byte length.
// The colour example is thus 6 + 1 + 4 + 6 = 17 bytes, 0x11, and the two floats give 6 + 2 * 5 =
// 16, 0x10.
TEST(LessonCommandFrameTest, EncodesAndDecodesTheByteExamples) {
  const std::vector<FrameExample> examples = {
      {"code 18 without arguments", 18, {}, "000000061200"},
      {"code 4 with a colour",
       4,
       {CommandArg::Text("ff0000")},
       "00000011040103000000066666303030"
       "30"},
      {"code 1 with two floats",
       1,
       {CommandArg::Float(0.5f), CommandArg::Float(0.25f)},
       "00000010010202"
       "3f000000"
       "02"
       "3e800000"},
      {"heartbeat", 57, {CommandArg::Int(0)}, "0000000b39010000000000"},
      {"empty text", 9, {CommandArg::Text("")}, "0000000b09010300000000"},
      {"int64", 19, {CommandArg::Long(-2)}, "0000000f130101fffffffffffffffe"},
  };
  for (const FrameExample& e : examples) {
    SCOPED_TRACE(e.name);
    std::string frame;
    EncodeFrame(e.code, e.args, &frame);
    EXPECT_EQ(Hex(frame), e.hex);
    CommandArgList decoded;
    bool ok = false;
    // The code comes back as the return value and success through the flag; a refused frame
    // returns 0, so the flag is what tells a failure.
    EXPECT_EQ(ParseFrame(frame, &decoded, &ok), e.code);
    EXPECT_TRUE(ok);
    EXPECT_EQ(decoded, e.args);
  }
}

// The frames are joined first and encoded once: 17 + 16 = 33 bytes make 44 Base64 characters with
// no padding between or after them. The 11-byte heartbeat needs one "=".
TEST(LessonCommandFrameTest, TwoFramesAsOneBase64Message) {
  std::string frames;
  EncodeFrame(4, {CommandArg::Text("ff0000")}, &frames);
  EncodeFrame(1, {CommandArg::Float(0.5f), CommandArg::Float(0.25f)}, &frames);
  EXPECT_EQ(EncodeMessage(frames, kTransportBase64, 0),
            "AAAAEQQBAwAAAAZmZjAwMDAAAAAQAQICPwAAAAI+gAAA");
  std::string heartbeat;
  EncodeFrame(57, {CommandArg::Int(0)}, &heartbeat);
  EXPECT_EQ(EncodeMessage(heartbeat, kTransportBase64, 0), "AAAACzkBAAAAAAA=");
  std::string sync;
  EncodeFrame(60, {}, &sync);
  EXPECT_EQ(EncodeMessage(sync, kTransportBase64, 0), "AAAABjwA");

  LessonCommandList commands;
  ASSERT_TRUE(ParseCommandFrames("AAAAEQQBAwAAAAZmZjAwMDAAAAAQAQICPwAAAAI+gAAA", kTransportBase64,
                                 &commands));
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].code, 4);
  EXPECT_EQ(commands[0].args[0].text, "ff0000");
  EXPECT_EQ(commands[1].code, 1);
  EXPECT_EQ(commands[1].args[1].floatValue, 0.25f);
}

TEST(LessonCommandFrameTest, TransportForms) {
  std::string frames;
  EncodeFrame(18, {}, &frames);
  // The last argument is the user id. It shows in the JSON form alone, as a string, so passing 5
  // changes nothing in the raw and Base64 forms.
  EXPECT_EQ(EncodeMessage(frames, kTransportRaw, 5), frames);
  EXPECT_EQ(EncodeMessage(frames, kTransportBase64, 5), "AAAABhIA");
  EXPECT_EQ(
      EncodeMessage(frames, kTransportJson, 1234567890123LL),
      "{\n   \"msg\" : \"AAAABhIA\",\n   \"type\" : 0,\n   \"userId\" : \"1234567890123\"\n}\n");
  for (int form : {kTransportRaw, kTransportBase64, kTransportJson}) {
    LessonCommandList commands;
    // For the JSON form the parser is given the bare Base64 text, the value of "msg", and not the
    // JSON object that EncodeMessage builds.
    const std::string message = form == kTransportRaw ? frames : std::string("AAAABhIA");
    ASSERT_TRUE(ParseCommandFrames(message, form, &commands)) << form;
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].code, 18);
  }
}

TEST(LessonCommandFrameTest, SignedBytesAndNonPositiveCounts) {
  // Code 200 reads back as -56; a count byte of 0x80 as -128, so no arguments.
  LessonCommandList commands;
  // The five bytes after the head are covered by the length of 11 but not read as arguments. The
  // parse still succeeds, because the next frame is looked for where the length says, not where
  // the reading of arguments ended.
  ASSERT_TRUE(ParseFrameBytes(Bytes({0, 0, 0, 11, 200, 0x80, 0, 0, 0, 0, 1}), &commands));
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].code, -56);
  EXPECT_TRUE(commands[0].args.empty());
}

TEST(LessonCommandFrameTest, RecoveryFramesLeaveOutHeartbeats) {
  std::string frames;
  EncodeFrame(46,
              {CommandArg::Int(1), CommandArg::Int(2), CommandArg::Int(3), CommandArg::Int(4),
               CommandArg::Int(5)},
              &frames);
  EncodeFrame(57, {CommandArg::Int(0)}, &frames);
  EncodeFrame(18, {}, &frames);
  EncodeFrame(57, {CommandArg::Int(0)}, &frames);
  LessonCommandList commands;
  // Four frames go in and the two with code 57 are left out; the others keep their order and
  // arguments.
  ASSERT_TRUE(ParseRecoveryFrames(EncodeMessage(frames, kTransportBase64, 0), &commands));
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].code, 46);
  EXPECT_EQ(commands[0].args[4].intValue, 5);
  EXPECT_EQ(commands[1].code, 18);
}

TEST(LessonCommandFrameTest, MalformedMessagesAreDroppedWhole) {
  std::string good;
  EncodeFrame(18, {}, &good);
  struct Case {
    const char* name;
    std::string tail;
  };
  // Each tail breaks one rule. For example, "int past the frame" declares 8 bytes, so after the
  // 6-byte head and the type byte a single byte is left for a 4-byte int, and "count beyond the
  // arguments" claims two ints in 11 bytes, which hold one.
  const std::vector<Case> cases = {
      {"length under 6", Bytes({0, 0, 0, 5, 18})},
      {"length zero", Bytes({0, 0, 0, 0, 0, 0})},
      {"length past the end", Bytes({0, 0, 0, 9, 18, 0})},
      {"head cut short", Bytes({0, 0})},
      {"int past the frame", Bytes({0, 0, 0, 8, 5, 1, 0, 0})},
      {"text past the frame", Bytes({0, 0, 0, 12, 6, 1, 3, 0, 0, 0, 9, 'a'})},
      // One byte of text is left in these frames after the text's own 4-byte length:
      // texts of 2 to 5 bytes run 1 to 4 bytes past, which a check that forgets the
      // length field itself would let through.
      {"text 1 byte past the frame", Bytes({0, 0, 0, 12, 6, 1, 3, 0, 0, 0, 2, 'a'})},
      {"text 2 bytes past the frame", Bytes({0, 0, 0, 12, 6, 1, 3, 0, 0, 0, 3, 'a'})},
      {"text 3 bytes past the frame", Bytes({0, 0, 0, 12, 6, 1, 3, 0, 0, 0, 4, 'a'})},
      {"text 4 bytes past the frame", Bytes({0, 0, 0, 12, 6, 1, 3, 0, 0, 0, 5, 'a'})},
      {"huge text length", Bytes({0, 0, 0, 12, 6, 1, 3, 0xff, 0xff, 0xff, 0xff, 'a'})},
      {"count beyond the arguments", Bytes({0, 0, 0, 11, 5, 2, 0, 0, 0, 0, 1})},
      {"unknown argument type", Bytes({0, 0, 0, 11, 5, 1, 7, 0, 0, 0, 1})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LessonCommandList commands;
    // An entry from before the call shows that a failure neither adds the good first frame nor
    // clears what the caller already had.
    commands.push_back({99, {}});
    std::string error;
    EXPECT_FALSE(ParseFrameBytes(good + c.tail, &commands, 0, &error));
    EXPECT_EQ(commands.size(), 1u) << "nothing of a malformed message is appended";
    // The good frame takes bytes 0 to 5, so the error names the start of the faulty frame, not the
    // spot inside it where reading failed.
    EXPECT_NE(error.find("at byte 6"), std::string::npos) << error;
  }
  {
    // The same frame with a text that fills it exactly is whole.
    LessonCommandList commands;
    // 6 + 1 + 4 + 1 = 12 bytes fill the frame exactly. The good frame behind it is read only if
    // parsing resumes right at its end.
    ASSERT_TRUE(ParseFrameBytes(good + Bytes({0, 0, 0, 12, 6, 1, 3, 0, 0, 0, 1, 'a'}) + good,
                                &commands));
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[1].args, CommandArgList{CommandArg::Text("a")});
  }
  LessonCommandList commands;
  std::string error;
  // Seven characters are no multiple of four, so the padding is missing and decoding fails before
  // any frame is looked at.
  EXPECT_FALSE(ParseCommandFrames("AAAABhI", kTransportBase64, &commands, &error));
  EXPECT_NE(error.find("not Base64"), std::string::npos);
  // An empty message is valid and holds no commands.
  EXPECT_TRUE(ParseCommandFrames("", kTransportBase64, &commands));
  EXPECT_TRUE(commands.empty());
}

// Each frame's arguments are built in one reservation: as many as the frame holds,
// never more than its bytes can fill, whatever count a peer writes in its head.
TEST(LessonCommandFrameTest, ArgumentsAreReservedOnceAndBoundedByTheFrame) {
  const LessonCommandList mix = {
      {46, {CommandArg::Int(1), CommandArg::Int(3), CommandArg::Int(4), CommandArg::Int(-1),
            CommandArg::Int(-1)}},
      {2, {CommandArg::Float(0.25f), CommandArg::Float(0.5f)}},
      {4, {CommandArg::Text("0097db")}},
      {67, {CommandArg::Int(2), CommandArg::Text(std::string(300, 'x')), CommandArg::Int(0),
            CommandArg::Text("{}")}},
      {19, {CommandArg::Long(1700000000000LL)}},
      {57, {}},
  };
  std::string message;
  for (const LessonCommand& command : mix) EncodeFrame(command.code, command.args, &message);
  LessonCommandList decoded;
  ASSERT_TRUE(ParseFrameBytes(message, &decoded));
  ASSERT_EQ(decoded, mix);
  for (const LessonCommand& command : decoded) {
    SCOPED_TRACE(command.code);
    // Growing the list one push at a time would commonly leave spare room, for instance 8 places
    // for the 5 arguments of code 46.
    EXPECT_EQ(command.args.capacity(), command.args.size());
  }

  struct Hostile {
    const char* name;
    int count;      // the head's argument count
    int intsGiven;  // int arguments actually in the frame
    // The smallest argument takes 5 bytes, a type byte and 4 more, so 10 bytes behind the head
    // have room for 2 arguments even when the count says 127.
    size_t most;    // the room the frame's bytes allow
  };
  const Hostile cases[] = {{"count far past the bytes", 127, 2, 2},
                           {"count past the bytes by one", 4, 3, 3},
                           {"head alone", 100, 0, 0}};
  for (const Hostile& c : cases) {
    SCOPED_TRACE(c.name);
    std::string frame;
    // The length is truthful, 6 + 5 * 2 = 16 in the first case; the count byte alone is wrong, so
    // the length check cannot be what refuses the frame.
    AppendInt32BE(frame, kFrameHeadSize + 5 * c.intsGiven);
    frame.push_back(46);
    frame.push_back(static_cast<char>(c.count));
    for (int i = 0; i < c.intsGiven; ++i) {
      frame.push_back(0);
      AppendInt32BE(frame, i);
    }
    CommandArgList args;
    bool ok = true;
    EXPECT_EQ(ParseFrame(frame, &args, &ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(args.empty());
    EXPECT_LE(args.capacity(), c.most);
  }
}

TEST(LessonCommandFrameTest, APeerMessageOverItsBoundsIsRefusedWhole) {
  auto points = [](size_t count) {
    std::string frames;
    for (size_t i = 0; i < count; ++i)
      EncodeFrame(2, {CommandArg::Float(0.5f), CommandArg::Float(0.25f)}, &frames);
    return frames;
  };
  std::string longText;
  // Around its text the frame has 11 bytes: the 6-byte head, the type byte and the 4-byte text
  // length. Taking off 11 lands exactly on the bound, taking off 10 goes one byte over.
  EncodeFrame(6, {CommandArg::Text(std::string(kMaxPeerMessageFrameBytes - 11, 'u'))}, &longText);
  ASSERT_EQ(longText.size(), kMaxPeerMessageFrameBytes);
  std::string tooLongText;
  EncodeFrame(6, {CommandArg::Text(std::string(kMaxPeerMessageFrameBytes - 10, 'u'))},
              &tooLongText);
  struct Case {
    const char* name;
    std::string frames;
    size_t commands;  // 0: refused
  };
  const std::vector<Case> cases = {
      {"as many commands as allowed", points(kMaxPeerMessageCommands), kMaxPeerMessageCommands},
      {"one command more", points(kMaxPeerMessageCommands + 1), 0},
      {"a thousand times more", points(kMaxPeerMessageCommands * 10), 0},
      {"the largest message", longText, 1},
      {"one byte larger", tooLongText, 0},
  };
  for (const Case& c : cases) {
    // The same limits hold in both forms, so the byte bound applies to the decoded frames; the
    // Base64 text of the largest message is about a third longer and still passes.
    for (int form : {kTransportRaw, kTransportBase64}) {
      SCOPED_TRACE(std::string(c.name) + (form == kTransportRaw ? " raw" : " Base64"));
      LessonCommandList commands;
      std::string error;
      const bool ok = ParsePeerMessage(EncodeMessage(c.frames, form, 0), form, &commands, &error);
      EXPECT_EQ(ok, c.commands > 0) << error;
      EXPECT_EQ(commands.size(), c.commands);
      EXPECT_EQ(error.empty(), ok);
      // Files are not messages: the same frames read whole there.
      LessonCommandList whole;
      EXPECT_TRUE(ParseFrameBytes(c.frames, &whole));
    }
  }
}

TEST(WhiteboardRecordTest, RecordBytesAndSplit) {
  std::string data;
  // A record is a little-endian 32-bit length that counts its own 8-byte head, a little-endian
  // 32-bit time offset, then the payload. Here that is 8 + 8 = 16, 0x10, and 1500 is 0x05dc,
  // stored as dc 05 00 00.
  AppendWhiteboardRecord(&data, 1500, "AAAABhIA");
  EXPECT_EQ(Hex(data.substr(0, 8)), "10000000dc050000");
  EXPECT_EQ(data.substr(8), "AAAABhIA");
  // With no payload the record is just its head, 8 bytes, the smallest length the splitter
  // accepts.
  AppendWhiteboardRecord(&data, 0xFFFFFFFFu, "");
  std::vector<WhiteboardRecord> records;
  EXPECT_TRUE(SplitManualRecords(data, true, &records));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_TRUE(records[0].flag);
  EXPECT_EQ(records[0].timeOffset, 1500);
  EXPECT_EQ(records[0].payload, "AAAABhIA");
  EXPECT_EQ(records[1].timeOffset, -1) << "the 32-bit offset is sign-extended";
  EXPECT_EQ(records[1].payload, "");
}

TEST(WhiteboardRecordTest, BadHeadsEndTheSplitWithTheirOffset) {
  std::string good;
  AppendWhiteboardRecord(&good, 1, "AAAABhIA");
  struct Case {
    const char* name;
    std::string tail;
    size_t kept;
  };
  std::string after;
  AppendWhiteboardRecord(&after, 2, "AAAABhIA");
  // In the "length under 8" case a whole record follows the bad head and is still not returned:
  // without a usable length the splitter cannot tell where the next record starts, and it does not
  // search for one.
  const std::vector<Case> cases = {
      {"record cut short", after.substr(0, 11), 1},
      {"head cut short", after.substr(0, 5), 1},
      {"length under 8", Bytes({7, 0, 0, 0, 0, 0, 0, 0}) + after, 1},
      {"length zero", Bytes({0, 0, 0, 0, 0, 0, 0, 0}), 1},
      {"length past the end", Bytes({0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0}), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<WhiteboardRecord> records;
    std::vector<RecordSplitFault> faults;
    EXPECT_FALSE(SplitManualRecords(good + c.tail, false, &records, &faults));
    EXPECT_EQ(records.size(), c.kept);
    ASSERT_EQ(faults.size(), 1u);
    // The good record is 16 bytes long, so each fault is reported at 16, the same place where
    // WholeRecordsLength ends the usable data.
    EXPECT_EQ(faults[0].offset, good.size());
    EXPECT_TRUE(faults[0].stopped);
    EXPECT_EQ(WholeRecordsLength(good + c.tail), good.size());
  }
  std::vector<WhiteboardRecord> records;
  EXPECT_TRUE(SplitManualRecords("", false, &records));
  EXPECT_TRUE(records.empty());
}

TEST(WhiteboardRecordTest, TheWriterAndTheSplitterShareTheRecordBound) {
  // The bound covers the whole record, head included, so the largest payload is 8 bytes below it.
  const size_t largest = kMaxRecordSize - kRecordHeadSize;
  std::string data;
  EXPECT_FALSE(AppendWhiteboardRecord(&data, 1, std::string(largest + 1, 'A')));
  EXPECT_TRUE(data.empty()) << "a refused record leaves nothing";
  ASSERT_TRUE(AppendWhiteboardRecord(&data, 2, std::string(largest, 'B')));
  ASSERT_TRUE(AppendWhiteboardRecord(&data, 3, "AAAABhIA"));
  std::vector<WhiteboardRecord> records;
  EXPECT_TRUE(SplitManualRecords(data, false, &records)) << "what the writer takes, the reader takes";
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].payload.size(), largest);
  EXPECT_EQ(records[1].timeOffset, 3);
}

TEST(WhiteboardRecordTest, OversizedRecordIsSkippedAndTheSplitGoesOn) {
  // Written by hand: the writer makes no such record.
  std::string data;
  AppendInt32LE(data, static_cast<int32_t>(kMaxRecordSize + 1));
  AppendInt32LE(data, 1);
  // The payload fills the declared length exactly, so the splitter can step over the record and
  // land on the head of the next one.
  data.append(kMaxRecordSize + 1 - kRecordHeadSize, 'A');
  AppendWhiteboardRecord(&data, 2, "AAAABhIA");
  std::vector<WhiteboardRecord> records;
  std::vector<RecordSplitFault> faults;
  // False means that some fault was found, not that the split ended early; the fault's stopped
  // field tells the two apart.
  EXPECT_FALSE(SplitManualRecords(data, false, &records, &faults));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].timeOffset, 2);
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0].offset, 0u);
  EXPECT_FALSE(faults[0].stopped);
}

}  // namespace
