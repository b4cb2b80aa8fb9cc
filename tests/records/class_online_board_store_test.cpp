/*
 * Checks that the singleton store keeps the last board type written through either setter and that
 * Clear leaves it alone, so 9 is still there afterwards.
 */
#include "records/class_online_board_store.h"

#include <gtest/gtest.h>

namespace {

TEST(ClassOnlineBoardStoreTest, SizeSurvivesClearLastSetWins) {
  ClassOnlineBoardStore* store = ClassOnlineBoardStore::GetInstance();
  EXPECT_EQ(store, ClassOnlineBoardStore::GetInstance());
  store->SetBoardType(13);
  store->SetBoardType(9);
  store->Clear();
  EXPECT_EQ(store->GetBoardType(), 9);
  store->UpdateBoardType(19);
  EXPECT_EQ(store->GetBoardType(), 19);
}

}  // namespace
