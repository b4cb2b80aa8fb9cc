// Special endgames recognised by their material: value rules give the value outright, scaling
// rules a factor for the endgame half of the evaluation. Every engine thread object keeps a map
// of them by material key.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/engine_position.h"

template <typename T>
class EndgameBase {
 public:
  virtual ~EndgameBase() = default;
  virtual EngineColour StrongSide() const = 0;
  virtual T Evaluate(const EnginePosition& pos) const = 0;
};

// Kind numbers: value rules 0..10, scaling rules 12..23.
enum EndgameKind : int32_t {
  KNNK = 0, KXK = 1, KBNK = 2, KPK = 3, KRKP = 4, KRKB = 5, KRKN = 6, KQKP = 7, KQKR = 8,
  KBBKN = 9, KmmKm = 10,
  KBPsK = 12, KQKRPs = 13, KRPKR = 14, KRPKB = 15, KRPPKRP = 16, KPsK = 17, KBPKB = 18,
  KBPPKB = 19, KBPKN = 20, KNPK = 21, KNPKB = 22, KPKP = 23,
};

template <int N, typename T>
class Endgame : public EndgameBase<T> {
 public:
  explicit Endgame(EngineColour strong) : strongSide_(strong), weakSide_(strong ^ 1) {}
  EngineColour StrongSide() const override { return strongSide_; }
  T Evaluate(const EnginePosition& pos) const override;

 private:
  EngineColour strongSide_;
  EngineColour weakSide_;
};

#define KMV_DECLARE_ENDGAME(N, T) \
  template <>                     \
  T Endgame<N, T>::Evaluate(const EnginePosition& pos) const;
KMV_DECLARE_ENDGAME(KNNK, Value)
KMV_DECLARE_ENDGAME(KXK, Value)
KMV_DECLARE_ENDGAME(KBNK, Value)
KMV_DECLARE_ENDGAME(KPK, Value)
KMV_DECLARE_ENDGAME(KRKP, Value)
KMV_DECLARE_ENDGAME(KRKB, Value)
KMV_DECLARE_ENDGAME(KRKN, Value)
KMV_DECLARE_ENDGAME(KQKP, Value)
KMV_DECLARE_ENDGAME(KQKR, Value)
KMV_DECLARE_ENDGAME(KBBKN, Value)
KMV_DECLARE_ENDGAME(KmmKm, Value)
KMV_DECLARE_ENDGAME(KBPsK, ScaleFactor)
KMV_DECLARE_ENDGAME(KQKRPs, ScaleFactor)
KMV_DECLARE_ENDGAME(KRPKR, ScaleFactor)
KMV_DECLARE_ENDGAME(KRPKB, ScaleFactor)
KMV_DECLARE_ENDGAME(KRPPKRP, ScaleFactor)
KMV_DECLARE_ENDGAME(KPsK, ScaleFactor)
KMV_DECLARE_ENDGAME(KBPKB, ScaleFactor)
KMV_DECLARE_ENDGAME(KBPPKB, ScaleFactor)
KMV_DECLARE_ENDGAME(KBPKN, ScaleFactor)
KMV_DECLARE_ENDGAME(KNPK, ScaleFactor)
KMV_DECLARE_ENDGAME(KNPKB, ScaleFactor)
KMV_DECLARE_ENDGAME(KPKP, ScaleFactor)
#undef KMV_DECLARE_ENDGAME

// The generic rules that the material table chooses by piece counts, not by key: one object per
// strong side (element 0 white, element 1 black), complete before start-up.
extern const Endgame<KXK, Value> EvaluateKXK[2];
extern const Endgame<KmmKm, Value> EvaluateKmmKm[2];
extern const Endgame<KBPsK, ScaleFactor> ScaleKBPsK[2];
extern const Endgame<KQKRPs, ScaleFactor> ScaleKQKRPs[2];
extern const Endgame<KPsK, ScaleFactor> ScaleKPsK[2];
extern const Endgame<KPKP, ScaleFactor> ScaleKPKP[2];

template <int N>
using ValueEndgame = Endgame<N, Value>;
template <int N>
using ScaleEndgame = Endgame<N, ScaleFactor>;

extern const int32_t EdgeBonus[64];
extern const int32_t CornerBonus[64];
extern const int32_t CloseBonus[8];
extern const int32_t AwayBonus[8];

class EndgameMap {
 public:
  EndgameMap();
  EndgameMap(const EndgameMap&) = delete;
  EndgameMap& operator=(const EndgameMap&) = delete;

  // The FEN text whose material is the code's, with the strong side of colour c.
  static std::string FenOfCode(const std::string& code, EngineColour c);
  static uint64_t KeyOfCode(const std::string& code, EngineColour c);

  EndgameBase<Value>* ProbeValue(uint64_t key) const;
  EndgameBase<ScaleFactor>* ProbeScale(uint64_t key) const;
  size_t ValueRuleCount() const { return valueMap_.size(); }
  size_t ScaleRuleCount() const { return scaleMap_.size(); }

 private:
  template <int N>
  void AddValue(const std::string& code);
  template <int N>
  void AddScale(const std::string& code);

  std::map<uint64_t, std::unique_ptr<EndgameBase<Value>>> valueMap_;
  std::map<uint64_t, std::unique_ptr<EndgameBase<ScaleFactor>>> scaleMap_;
};
