// (a) Lesson command frames encoded and decoded, in frames per second and MB/s, beside
// the limits of the same bytes: memcpy, and OpenSSL's MD5 over them. The goal, checked at
// the end of the run: decoding is at least as fast as MD5 of the same bytes. The lesson mix is
// what a lesson sends: board moves (5 ints), pen points (2 floats), colours and ids
// (texts), clock marks (int64), in messages of 20 frames as the send pump batches them.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstring>
#include <string>
#include <vector>

#include "command/lesson_command_frame.h"
#include "ratio_report.h"

namespace {

constexpr int kFramesPerMessage = 20;
constexpr int kMessages = 500;

LessonCommandList LessonMix() {
  LessonCommandList mix;
  for (int i = 0; i < kFramesPerMessage * kMessages; ++i) {
    switch (i % 5) {
      case 0:
        mix.push_back({46,
                       {CommandArg::Int(1), CommandArg::Int(i % 19), CommandArg::Int(i % 17),
                        CommandArg::Int(-1), CommandArg::Int(-1)}});
        break;
      case 1:
      case 2:
        mix.push_back({2, {CommandArg::Float(0.001f * (i % 1000)), CommandArg::Float(0.5f)}});
        break;
      case 3:
        mix.push_back({4, {CommandArg::Text("0097db")}});
        break;
      default:
        mix.push_back({19, {CommandArg::Long(1700000000000LL + i)}});
        break;
    }
  }
  return mix;
}

// The mix as messages of back-to-back frames.
std::vector<std::string> Messages(const LessonCommandList& mix) {
  std::vector<std::string> messages(kMessages);
  for (size_t i = 0; i < mix.size(); ++i) {
    EncodeFrame(mix[i].code, mix[i].args, &messages[i / kFramesPerMessage]);
  }
  return messages;
}

int64_t TotalBytes(const std::vector<std::string>& messages) {
  int64_t bytes = 0;
  for (const std::string& m : messages) bytes += static_cast<int64_t>(m.size());
  return bytes;
}

void Report(benchmark::State& state, int64_t frames, int64_t bytes) {
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames),
                                                  benchmark::Counter::kIsIterationInvariantRate);
  state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_EncodeFrames(benchmark::State& state) {
  const LessonCommandList mix = LessonMix();
  const int64_t bytes = TotalBytes(Messages(mix));
  std::string out;
  for (auto _ : state) {
    for (size_t i = 0; i < mix.size(); ++i) {
      if (i % kFramesPerMessage == 0) out.clear();
      EncodeFrame(mix[i].code, mix[i].args, &out);
    }
    benchmark::DoNotOptimize(out.data());
  }
  Report(state, static_cast<int64_t>(mix.size()), bytes);
}
BENCHMARK(BM_EncodeFrames);

void BM_DecodeFrames(benchmark::State& state) {
  const LessonCommandList mix = LessonMix();
  const std::vector<std::string> messages = Messages(mix);
  LessonCommandList out;
  for (auto _ : state) {
    for (const std::string& message : messages) {
      out.clear();
      ParseFrameBytes(message, &out);
      benchmark::DoNotOptimize(out.data());
    }
  }
  Report(state, static_cast<int64_t>(mix.size()), TotalBytes(messages));
}
BENCHMARK(BM_DecodeFrames);

// The form an Agora lesson receives: Base64 text, decoded then split.
void BM_DecodeBase64Messages(benchmark::State& state) {
  const LessonCommandList mix = LessonMix();
  const std::vector<std::string> messages = Messages(mix);
  std::vector<std::string> texts;
  for (const std::string& m : messages) texts.push_back(EncodeMessage(m, kTransportBase64, 0));
  LessonCommandList out;
  for (auto _ : state) {
    for (const std::string& text : texts) {
      out.clear();
      ParseCommandFrames(text, kTransportBase64, &out);
      benchmark::DoNotOptimize(out.data());
    }
  }
  Report(state, static_cast<int64_t>(mix.size()), TotalBytes(messages));
}
BENCHMARK(BM_DecodeBase64Messages);

void BM_MemcpyLimit(benchmark::State& state) {
  const std::vector<std::string> messages = Messages(LessonMix());
  std::string out(4096, '\0');
  for (auto _ : state) {
    for (const std::string& message : messages) {
      if (out.size() < message.size()) out.resize(message.size());
      std::memcpy(&out[0], message.data(), message.size());
      benchmark::ClobberMemory();
    }
  }
  Report(state, kFramesPerMessage * kMessages, TotalBytes(messages));
}
BENCHMARK(BM_MemcpyLimit);

void BM_Md5Limit(benchmark::State& state) {
  const std::vector<std::string> messages = Messages(LessonMix());
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  for (auto _ : state) {
    for (const std::string& message : messages) {
      EVP_Digest(message.data(), message.size(), digest, &length, EVP_md5(), nullptr);
      benchmark::DoNotOptimize(digest);
    }
  }
  Report(state, kFramesPerMessage * kMessages, TotalBytes(messages));
}
BENCHMARK(BM_Md5Limit);

}  // namespace

int main(int argc, char** argv) {
  return bench_ratio::RunWithGoals(
      argc, argv, {{"frame decoding against MD5", "BM_DecodeFrames", "BM_Md5Limit", 1.0}});
}
