// The engine's option table.
#include "engine/engine_option.h"

#include <sstream>

#include "engine/engine_services.h"
#include "engine_test_support.h"

namespace {

class EngineOptionTest : public EngineTest {
 protected:
  // Every case needs its own table, because Lookup can add entries and Assign changes values. The
  // hash table resized by the "Hash" option is global and does not start afresh with it.
  void SetUp() override { InitEngineOptions(table_); }
  EngineOptionTable table_;
};

TEST_F(EngineOptionTest, DefaultsAndLookups) {
  EXPECT_EQ(table_.Size(), 32u);
  EXPECT_EQ(table_.Lookup("Threads").AsInt(), 1);
  EXPECT_EQ(table_.Lookup("Hash").AsInt(), 32);
  EXPECT_EQ(table_.Lookup("Ponder").AsInt(), 1);
  EXPECT_EQ(table_.Lookup("OwnBook").AsInt(), 0);
  // A string option reads as 0 through AsInt, even though its text is set.
  EXPECT_EQ(table_.Lookup("Search Log Filename").AsInt(), 0);
  EXPECT_EQ(table_.Lookup("Search Log Filename").AsString(), "SearchLog.txt");
  EXPECT_EQ(table_.Lookup("Contempt Factor").min, -50);
  EXPECT_EQ(table_.Lookup("UCI_AnalyseMode").index, 31u);
  // Comparing addresses proves that names differing only in case reach the same entry; the
  // unchanged size below confirms that none was added.
  EXPECT_EQ(&table_.Lookup("hash"), &table_.Lookup("Hash"));
  EXPECT_EQ(&table_.Lookup("HASH"), &table_.Lookup("Hash"));
  EXPECT_EQ(table_.Size(), 32u);

  // A name not in the table comes back as a new button with the next index.
  EngineOption& unknown = table_.Lookup("Threads Count");
  EXPECT_EQ(unknown.type, "button");
  EXPECT_EQ(unknown.index, 32u);
  EXPECT_EQ(unknown.AsInt(), 0);
  EXPECT_EQ(table_.Size(), 33u);

  // Bytes above 0x7F compare without harm.
  EXPECT_EQ(table_.Lookup("\xe7\xba\xbf\xe7\xa8\x8b").index, 33u);
  EXPECT_EQ(table_.Lookup("\xe7\xba\xbf\xe7\xa8\x8b").index, 33u);
}

TEST_F(EngineOptionTest, AssignmentsOutsideTheRulesAreIgnored) {
  EngineOption& hash = table_.Lookup("Hash");
  hash.Assign("9000");
  EXPECT_EQ(hash.AsString(), "32");
  hash.Assign("");
  EXPECT_EQ(hash.AsString(), "32");
  // A number with trailing text is refused whole, not read as 12.
  hash.Assign("12abc");
  EXPECT_EQ(hash.AsString(), "32");
  hash.Assign("0");
  EXPECT_EQ(hash.AsString(), "32");

  EngineOption& ponder = table_.Lookup("Ponder");
  ponder.Assign("yes");
  EXPECT_EQ(ponder.AsString(), "true");
  ponder.Assign("false");
  EXPECT_EQ(ponder.AsInt(), 0);

  EngineOption& book = table_.Lookup("Book File");
  book.Assign("");
  EXPECT_EQ(book.AsString(), "book.bin");
  book.Assign("other.bin");
  EXPECT_EQ(book.AsString(), "other.bin");
  // Assigning changes the current value only; the default stays as it was.
  EXPECT_EQ(book.defaultValue, "book.bin");

  EngineOption& contempt = table_.Lookup("Contempt Factor");
  // The limits are inclusive: -50 is taken, while -51 leaves the previous value standing.
  contempt.Assign("-50");
  EXPECT_EQ(contempt.AsInt(), -50);
  contempt.Assign("-51");
  EXPECT_EQ(contempt.AsInt(), -50);
}

TEST_F(EngineOptionTest, HandlersRunOnAcceptedChanges) {
  // "Hash" resizes the global hash table; "Clear Hash" keeps its empty value and runs its handler.
  table_.Lookup("Hash").Assign("1");
  // The option counts in units of 2^20 bytes, so "1" gives 1048576.
  EXPECT_EQ(TT.SizeInBytes(), 1u << 20);
  table_.Lookup("Hash").Assign("2");
  EXPECT_EQ(TT.SizeInBytes(), 2u << 20);
  EngineOption& clear = table_.Lookup("Clear Hash");
  clear.Assign("anything");
  EXPECT_EQ(clear.AsString(), "");
  // A refused value must not run the handler either, so the table keeps the size set by "2".
  table_.Lookup("Hash").Assign("9999");
  EXPECT_EQ(TT.SizeInBytes(), 2u << 20);
}

TEST_F(EngineOptionTest, PrintingFollowsTheIndexOrder) {
  std::ostringstream out;
  PrintEngineOptions(out, table_);
  const std::string text = out.str();
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // prefix test.
  EXPECT_EQ(text.rfind("\noption name Write Debug Log type check default false\n", 0), 0u);
  EXPECT_NE(text.find("\noption name Search Log Filename type string default SearchLog.txt\n"), std::string::npos);
  EXPECT_NE(text.find("\noption name Contempt Factor type spin default 0 min -50 max 50\n"), std::string::npos);
  EXPECT_NE(text.find("\noption name Clear Hash type button\n"), std::string::npos);
  // Alphabetical order would put "Aggressiveness" first, so this pair tells index order from name
  // order.
  EXPECT_LT(text.find("Write Search Log"), text.find("Aggressiveness"));
  EXPECT_LT(text.find("Slow Mover"), text.find("UCI_Chess960"));
  const std::string last = "\noption name UCI_AnalyseMode type check default false";
  // Stops the case on short output, where the unsigned subtraction below would wrap and substr
  // would throw.
  ASSERT_GE(text.size(), last.size());
  // Each entry begins with its newline instead of ending with one, so the text stops right after
  // the last option.
  EXPECT_EQ(text.substr(text.size() - last.size()), last);
}

}  // namespace
