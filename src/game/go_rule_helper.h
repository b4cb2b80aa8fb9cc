#pragma once

#include "game/grid_point.h"

#include <array>
#include <cstdint>
#include <vector>

namespace game {

// Chain analysis on an N x N colour array (index column * N + row; -1 empty, 0 black,
// 1 white). Stateless; one set of functions per board size so every array is fixed.

template <int N>
using GoColours = std::array<int32_t, N * N>;

inline int32_t GoOpponent(int32_t colour) { return colour == 0 ? 1 : 0; }

// One chain. members is indexed row * N + column (transposed against the colour array),
// so walking firstIndex..endIndex-1 yields stones by row, then by column.
template <int N>
struct GoGroup {
  int32_t colour = -1;
  std::array<uint8_t, N * N> members{};
  int32_t liberties = 0;
  int32_t firstIndex = -1;
  int32_t endIndex = -1;

  bool Has(const GridPoint& p) const { return members[p.row * N + p.column] != 0; }

  // The members in ascending member index.
  std::vector<GridPoint> Stones() const {
    std::vector<GridPoint> out;
    if (firstIndex < 0) return out;
    for (int32_t i = firstIndex; i < endIndex; ++i)
      if (members[i]) out.emplace_back(i % N, i / N);
    return out;
  }

  // Flood fill of the chain of colour k through p. Iterative: a chain may hold N * N
  // stones and the order does not change the members.
  void Fill(const GoColours<N>& colours, const GridPoint& start, int32_t k) {
    std::vector<GridPoint> stack{start};
    while (!stack.empty()) {
      GridPoint p = stack.back();
      stack.pop_back();
      if (!p.IsValid(N)) continue;
      const int32_t m = p.row * N + p.column;
      if (members[m] || colours[p.column * N + p.row] != k) continue;
      members[m] = 1;
      if (firstIndex == -1 || m < firstIndex) firstIndex = m;
      if (endIndex == -1 || m + 1 > endIndex) endIndex = m + 1;
      // Pushed in reverse so that the left neighbour is visited first.
      stack.emplace_back(p.column, p.row + 1);
      stack.emplace_back(p.column, p.row - 1);
      stack.emplace_back(p.column + 1, p.row);
      stack.emplace_back(p.column - 1, p.row);
    }
  }

  // Distinct empty points next to the chain.
  void CountLiberties(const GoColours<N>& colours) {
    std::array<uint8_t, N * N> marks{};
    int32_t count = 0;
    if (firstIndex >= 0) {
      for (int32_t i = firstIndex; i < endIndex; ++i) {
        if (!members[i]) continue;
        const int32_t c = i % N, r = i / N;
        const GridPoint around[4] = {{c - 1, r}, {c + 1, r}, {c, r - 1}, {c, r + 1}};
        for (const GridPoint& q : around) {
          if (!q.IsValid(N) || colours[q.column * N + q.row] != -1) continue;
          uint8_t& mark = marks[q.column * N + q.row];
          if (!mark) {
            mark = 1;
            ++count;
          }
        }
      }
    }
    liberties = count;
  }
};

template <int N>
struct GoRuleHelper {
  using Colours = GoColours<N>;
  using Group = GoGroup<N>;

  static int32_t At(const Colours& colours, const GridPoint& p) {
    return colours[p.column * N + p.row];
  }

  static int32_t CountEmptyNeighbours(const Colours& colours, const GridPoint& p) {
    int32_t n = 4;
    const GridPoint around[4] = {{p.column - 1, p.row}, {p.column + 1, p.row},
                                 {p.column, p.row - 1}, {p.column, p.row + 1}};
    for (const GridPoint& q : around)
      if (!q.IsValid(N) || At(colours, q) != -1) --n;
    return n;
  }

  static Group MakeGroup(const Colours& colours, const GridPoint& p) {
    Group g;
    g.colour = At(colours, p);
    g.Fill(colours, p, g.colour);
    g.CountLiberties(colours);
    return g;
  }

  static std::vector<Group> AdjacentGroups(const Colours& colours, const GridPoint& p,
                                           int32_t filter) {
    std::vector<Group> groups;
    const GridPoint around[4] = {{p.column - 1, p.row}, {p.column + 1, p.row},
                                 {p.column, p.row + 1}, {p.column, p.row - 1}};
    for (const GridPoint& q : around) {
      if (!q.IsValid(N)) continue;
      const int32_t colour = At(colours, q);
      if (colour == -1 || (filter != -1 && colour != filter)) continue;
      bool seen = false;
      for (const Group& g : groups) seen = seen || g.Has(q);
      if (seen) continue;
      groups.push_back(MakeGroup(colours, q));
    }
    return groups;
  }

  static std::vector<Group> FindCaptures(const Colours& colours, const GridPoint& p,
                                         int32_t colour) {
    std::vector<Group> groups = AdjacentGroups(colours, p, colour);
    std::vector<Group> dead;
    for (Group& g : groups)
      if (g.liberties == 0) dead.push_back(std::move(g));
    return dead;
  }

  static bool IsSuicide(Colours& colours, const GridPoint& p, int32_t c) {
    if (At(colours, p) != -1) return false;
    if (CountEmptyNeighbours(colours, p) >= 1) return false;
    TrialStone trial(colours, p, c);
    if (MakeGroup(colours, p).liberties > 0) return false;
    return FindCaptures(colours, p, GoOpponent(c)).empty();
  }

  static bool IsKoShape(Colours& colours, const GridPoint& p, int32_t c,
                        int32_t* out_column = nullptr, int32_t* out_row = nullptr) {
    if (At(colours, p) != -1) return false;
    if (CountEmptyNeighbours(colours, p) > 0) return false;
    TrialStone trial(colours, p, c);
    if (MakeGroup(colours, p).liberties > 0) return false;
    std::vector<Group> caught = FindCaptures(colours, p, GoOpponent(c));
    if (caught.size() != 1) return false;
    std::vector<GridPoint> stones = caught[0].Stones();
    if (stones.size() != 1) return false;
    const GridPoint q = stones[0];
    std::vector<Group> back = FindCaptures(colours, q, c);
    if (back.size() != 1) return false;
    std::vector<GridPoint> back_stones = back[0].Stones();
    if (back_stones.size() != 1 || back_stones[0] != p) return false;
    if (out_column) *out_column = q.column;
    if (out_row) *out_row = q.row;
    return true;
  }

 private:
  // Puts a stone on p for a test and always takes it away again.
  struct TrialStone {
    TrialStone(Colours& colours, const GridPoint& p, int32_t c)
        : colours_(colours), index_(p.column * N + p.row) {
      colours_[index_] = c;
    }
    ~TrialStone() { colours_[index_] = -1; }
    Colours& colours_;
    int32_t index_;
  };
};

}  // namespace game
