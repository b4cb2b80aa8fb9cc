// A hold's shares: a member's flood fills his own share only, and a seated player's move
// (or, while the seats are not known yet, a known student's) is kept past every share.
#include <gtest/gtest.h>

#include <string>

#include "command/held_shares.h"

namespace {

constexpr size_t kBound = 64;
constexpr size_t kShare = kBound / HeldShares::kShares;

HoldClaim Claim(const std::string& share, const std::string& move = "",
                const std::string& unseated = "") {
  HoldClaim claim;
  claim.share = share;
  claim.seatedMove = move;
  claim.unseatedMover = unseated;
  return claim;
}

// His own flood fills his share; his move after it is kept all the same, whether his seat
// is known or not: each first move of a seat (or of a mover whose seat is not known), side
// and point once, a repeat of it counting in his share like any message.
TEST(HeldSharesTest, AMoveOfAPossiblySeatedStudentOutlastsHisOwnFlood) {
  const struct {
    const char* name;
    HoldClaim move;
    HoldClaim again;
  } cases[] = {
      {"his seat known", Claim("student 88", "1 0 16 16"), Claim("student 88", "1 0 16 16")},
      {"no seat known yet", Claim("student 88", "? 88 0 16 16", "88"),
       Claim("student 88", "? 88 0 16 16", "88")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HeldShares shares(kBound, 1 << 20);
    size_t kept = 0;
    for (size_t i = 0; i < kBound; ++i) kept += shares.Admit(Claim("student 88"), 10) ? 1 : 0;
    EXPECT_EQ(kept, kShare);
    EXPECT_TRUE(shares.Admit(c.move, 10)) << "his move past his flood";
    EXPECT_FALSE(shares.Admit(c.again, 10)) << "the same move again is an ordinary message";
  }
}

// A student whose seat is not known keeps at most one seat's moves past the shares, so
// that one known member's moves cannot take the room another's need.
TEST(HeldSharesTest, AStudentWhoseSeatIsNotKnownKeepsOneSeatsMovesAtTheMost) {
  HeldShares shares(kBound, 1 << 20);
  size_t kept = 0;
  for (size_t i = 0; i < HeldShares::kMaxMovesOfOneSeat + kBound; ++i)
    kept += shares.Admit(Claim("student 66", "? 66 " + std::to_string(i), "66"), 10) ? 1 : 0;
  EXPECT_EQ(kept, HeldShares::kMaxMovesOfOneSeat + kShare) << "one seat's moves, then his share";
  EXPECT_TRUE(shares.Admit(Claim("student 88", "? 88 0 16 16", "88"), 10))
      << "another student's move keeps its room";
  shares.Clear();
  EXPECT_TRUE(shares.Admit(Claim("student 66", "? 66 0", "66"), 10)) << "a new hold, a new count";
}

}  // namespace
