#pragma once

#include <cstdint>

// The one-to-one lesson's current Go board size. Nothing in the program keeps stone
// widgets here, so the store holds no widget lists; Clear is kept for the lesson window,
// which clears the store when it is built and when the lesson closes. UI thread only.
class ClassOnlineBoardStore {
 public:
  static ClassOnlineBoardStore* GetInstance();

  // Empties the store's content; the board size stays.
  void Clear() {}
  void SetBoardType(int32_t board_size) { board_size_ = board_size; }
  void UpdateBoardType(int32_t board_size) { board_size_ = board_size; }
  int32_t GetBoardType() const { return board_size_; }

 private:
  ClassOnlineBoardStore() = default;
  int32_t board_size_ = 0;
};
