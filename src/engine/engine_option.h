// The engine's table of named options: type, default, range and a handler run on change.
#pragma once

#include <map>
#include <ostream>
#include <string>

class EngineOption {
 public:
  using Handler = void (*)(const EngineOption&);

  EngineOption() = default;
  // Constructors by type; 'index' is the option's place in the printed list.
  static EngineOption Spin(int value, int min, int max, Handler handler, unsigned index);
  static EngineOption Check(bool value, Handler handler, unsigned index);
  static EngineOption String(const std::string& value, Handler handler, unsigned index);
  static EngineOption Button(Handler handler, unsigned index);

  // Spin: the value as the C library's atoi reads it; other types: 1 for "true", else 0.
  int AsInt() const;
  std::string AsString() const { return currentValue; }
  // Refuses (changes nothing, runs nothing) empty text for all but buttons, a check value other
  // than "true"/"false", and a spin value that is not a decimal number within min..max.
  EngineOption& Assign(const std::string& value);

  std::string defaultValue;
  std::string currentValue;
  std::string type;
  int32_t min = 0;
  int32_t max = 0;
  unsigned index = 0;
  Handler handler = nullptr;
};

// Option names compare without regard to case.
struct CaseInsensitiveLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

class EngineOptionTable {
 public:
  // The option of that name; an unknown name is first entered as a button without handler.
  EngineOption& Lookup(const std::string& name);
  size_t Size() const { return options_.size(); }
  const std::map<std::string, EngineOption, CaseInsensitiveLess>& Options() const { return options_; }
  void Clear() { options_.clear(); }
  void Insert(const std::string& name, const EngineOption& option) { options_[name] = option; }

 private:
  std::map<std::string, EngineOption, CaseInsensitiveLess> options_;
};

// The process-wide option table, empty until the engine's start-up fills it.
extern EngineOptionTable EngineOptions;

void InitEngineOptions(EngineOptionTable& table);
// Writes "\noption name <name> type <type>[ default <d>][ min <a> max <b>]" per option, in
// index order.
std::ostream& PrintEngineOptions(std::ostream& out, const EngineOptionTable& table);
