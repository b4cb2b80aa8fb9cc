// Appends to whiteboard files: a torn tail goes before new records, whatever the sizes
// of the tear and of the append, and a file stops growing at its bound.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "command/byte_order.h"
#include "command/whiteboard_record.h"
#include "command/whiteboard_record_file.h"
#include "support/test_env.h"
#include "whiteboard_serials.h"

namespace {

std::string ReadBytes(const std::string& path) {
  std::string data;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return data;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) data.append(buffer, n);
  std::fclose(file);
  return data;
}

size_t FileSize(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
}

void WriteBytes(const std::string& path, const std::string& data) {
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(std::fwrite(data.data(), 1, data.size(), file), data.size());
  std::fclose(file);
}

std::string Record(uint32_t time, size_t payloadBytes) {
  std::string record;
  AppendWhiteboardRecord(&record, time, std::string(payloadBytes, 'p'));
  return record;
}

TEST(WhiteboardRecordFileTest, ATornTailIsCutBeforeTheAppendWhateverTheSizes) {
  const std::string folder = testenv::MakeTempDir("tear").toStdString();
  const std::string whole = RecordOf(0);
  struct Case {
    const char* name;
    std::string tear;    // what a crash left after the whole records
    std::string append;  // the next append
  };
  const std::vector<Case> cases = {
      {"a long tear, a short record", Record(1, 4000).substr(0, 3000), RecordOf(1)},
      {"a long tear, two short records", Record(1, 4000).substr(0, 3900),
       RecordOf(1) + RecordOf(2)},
      {"a tear inside the head", Record(1, 10).substr(0, 5), RecordOf(1)},
      {"a head whose length is past the end", Record(1, 100).substr(0, 50), RecordOf(1)},
      {"a head whose length is under 8", std::string("\x03\0\0\0\0\0\0\0xyz", 11), RecordOf(1)},
      {"a short tear, a long record", RecordOf(1).substr(0, 13), Record(1, 4000)},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder + "wb_" + std::to_string(index++) + ".txt";
    WriteBytes(path, whole + c.tear);
    EXPECT_EQ(ReadWholeRecordsFile(path), whole) << "a reader drops the tear";
    ASSERT_TRUE(AppendRecordsToFile(path, c.append));
    EXPECT_EQ(ReadBytes(path), whole + c.append) << "the file holds whole records only";
  }
}

// A file of `count` records of the largest size, written as their heads only: the
// payloads are holes, so the test writes kilobytes where the file holds many megabytes.
void WriteLargestRecords(const std::string& path, size_t count) {
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  for (size_t i = 0; i < count; ++i) {
    std::string head;
    AppendInt32LE(head, static_cast<int32_t>(kMaxRecordSize));
    AppendInt32LE(head, static_cast<int32_t>(i));
    ASSERT_EQ(std::fseek(file, static_cast<long>(i * kMaxRecordSize), SEEK_SET), 0);
    ASSERT_EQ(std::fwrite(head.data(), 1, head.size(), file), head.size());
  }
  std::fclose(file);
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(count * kMaxRecordSize)), 0);
}

TEST(WhiteboardRecordFileTest, AFileStopsGrowingAtItsBound) {
  const std::string path = (testenv::MakeTempDir("full") + "wb_tea.txt").toStdString();
  const size_t fit = kMaxRecordFileSize / kMaxRecordSize;
  ASSERT_EQ(fit * kMaxRecordSize, kMaxRecordFileSize) << "the test fills the file exactly";
  WriteLargestRecords(path, fit - 1);
  const std::string small = RecordOf(0);
  bool full = true;
  std::string error;
  ASSERT_TRUE(AppendRecordsToFile(path, small, &error, &full)) << error;
  EXPECT_FALSE(full);
  // The last large record no longer fits once a small one is in.
  EXPECT_FALSE(AppendRecordsToFile(path, Record(9, kMaxRecordSize - kRecordHeadSize), &error,
                                   &full));
  EXPECT_TRUE(full);
  EXPECT_FALSE(error.empty());
  const size_t size = (fit - 1) * kMaxRecordSize + small.size();
  EXPECT_EQ(FileSize(path), size) << "a refused append writes nothing";
  // What is left fits to the byte.
  const std::string rest = Record(2, kMaxRecordFileSize - size - kRecordHeadSize);
  ASSERT_TRUE(AppendRecordsToFile(path, rest, &error, &full)) << error;
  EXPECT_FALSE(AppendRecordsToFile(path, RecordOf(3), &error, &full));
  EXPECT_TRUE(full);
  EXPECT_EQ(FileSize(path), kMaxRecordFileSize);

  // A file made larger elsewhere is read to the bound only, as whole records, and takes
  // no more.
  FILE* file = std::fopen(path.c_str(), "ab");
  ASSERT_NE(file, nullptr);
  std::fwrite(small.data(), 1, small.size(), file);
  std::fclose(file);
  EXPECT_EQ(ReadWholeRecordsFile(path).size(), kMaxRecordFileSize);
  EXPECT_FALSE(AppendRecordsToFile(path, RecordOf(3), &error, &full));
  EXPECT_TRUE(full);
}

}  // namespace
