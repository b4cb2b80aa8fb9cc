// Each file a peer could send beside the honest picture of the same size, through what a
// bubble, a head, the viewer and a courseware page call: the download check
// (DecodablePictureSize) and the decode at the size a page shows it (ReadPictureFitted,
// 1920 x 1080). Every case reports `peak_MiB`, the process's resident high-water mark
// over one decode (reset before it through /proc/self/clear_refs), `above_shown_MiB`,
// that peak less the picture shown, `inflated_MiB`, what zlib inflated for it, and
// whether the intake passed it; a case with an honest peer (the same pixels written
// honestly, run before it) reports `x_peer`, its mean time over the peer's.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "common/picture_file.h"
#include "support/hostile_pictures.h"
#include "support/inflate_count.h"

namespace {

QString Folder() {
  static QTemporaryDir* dir = new QTemporaryDir;
  return dir->path() + "/";
}

struct Case {
  const char* name;
  std::function<QByteArray()> make;
  const char* peer = nullptr;  // the honest file of the same pixels
};

// Mean milliseconds of each benchmark run so far, by its name, for the cases after it.
std::map<std::string, double>& MeanMs() {
  static std::map<std::string, double> means;
  return means;
}

void ReportAgainstPeer(benchmark::State& state, const std::string& kind, const Case* c,
                       double total_ms) {
  const double mean = total_ms / double(std::max<benchmark::IterationCount>(1, state.iterations()));
  MeanMs()[kind + c->name] = mean;
  state.counters["ms_mean"] = mean;
  if (!c->peer) return;
  const auto peer = MeanMs().find(kind + c->peer);
  if (peer != MeanMs().end() && peer->second > 0) state.counters["x_peer"] = mean / peer->second;
}

const QByteArray& Progressive() {
  static const QByteArray bytes = hostile::SlideJpeg(1920, 1080);
  return bytes;
}

// The progressive file with its luma sampled as its colour is (4:4:4): the decoder then
// holds twice the coefficients. Qt's writer always samples colour at half the size.
QByteArray FullColourResolution(QByteArray jpeg) {
  for (int i = 0; i + 11 < jpeg.size(); ++i) {
    if (uchar(jpeg[i]) == 0xFF && uchar(jpeg[i + 1]) == 0xC2) {
      jpeg[i + 11] = char(0x11);  // the first component's sampling factors
      break;
    }
  }
  return jpeg;
}

QByteArray Jpeg8192(bool progressive) {
  QImage image(8192, 8192, QImage::Format_RGB32);
  for (int y = 0; y < 8192; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < 8192; ++x) line[x] = qRgb(x >> 5, y >> 5, 128);
  }
  return hostile::EncodeJpeg(image, 95, progressive);
}

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"jpeg_1920x1080_progressive", [] { return Progressive(); }},
      {"jpeg_1920x1080_last_scan_x1000", [] { return hostile::RepeatLastScan(Progressive(), 1000); }},
      {"png_1920x1080_plain_text_1MB",
       [] {
         return hostile::RedPng(1920, 1080, hostile::PngChunk("tEXt", QByteArray("Comment\0", 8) +
                                                                      QByteArray(1 << 20, 'a')));
       }},
      {"png_1920x1080_ztxt_16x8MB",
       [] { return hostile::RedPng(1920, 1080, hostile::CompressedText(16, 8 << 20)); }},
      {"gif_1x1_on_1x1", [] { return hostile::Gif(1, 1, 1); }},
      {"gif_1x1_on_16000x16000", [] { return hostile::Gif(16000, 16000, 1); }},
      {"ico_16_holding_16", [] { return hostile::Icon(16, hostile::BlackPng(16, 16)); }},
      {"ico_16_holding_16000", [] { return hostile::Icon(16, hostile::BlackPng(16000, 16000)); }},
      {"png_16000x16000_1bit", [] { return hostile::BlackPng(16000, 16000); }},
      {"svgz_16000x16000", [] { return hostile::Svg(16000, true); }},
      {"png_8192x8192_rgba8",
       [] { return hostile::Png(8192, 8192, 8, 6, QByteArray("\x10\x80\xF0\xFF", 4)); }},
      {"png_8192x8192_rgba16",
       [] {
         return hostile::Png(8192, 8192, 16, 6, QByteArray("\x10\x00\x80\x00\xF0\x00\xFF\xFF", 8));
       }},
      {"jpeg_8192x8192_baseline_420", [] { return Jpeg8192(false); }},
      {"jpeg_8192x8192_progressive_420", [] { return Jpeg8192(true); }},
      {"jpeg_8192x8192_progressive_444", [] { return FullColourResolution(Jpeg8192(true)); }},
  };
  return cases;
}

// PNGs whose pixel data goes on past their rows, behind a picture of one pixel and one of
// 8192 x 8192 (its honest peer is the case above), each beside the honest file.
const std::vector<Case>& PngDataPastRowsCases() {
  static const QByteArray kRed("\xFF\x00\x00", 3);
  static const QByteArray kRgba("\x10\x80\xF0\xFF", 4);
  static const std::vector<Case> cases = {
      {"png_1x1_rgb8", [] { return hostile::PngBomb(1, 1, 8, 2, kRed, 0); }},
      {"png_1x1_rgb8_then_1GB", [] { return hostile::PngBomb(1, 1, 8, 2, kRed, 1LL << 30); },
       "png_1x1_rgb8"},
      {"png_1x1_rgb8_then_30GB", [] { return hostile::PngBomb(1, 1, 8, 2, kRed, 30LL << 30); },
       "png_1x1_rgb8"},
      {"png_8192x8192_rgba8_then_1GB",
       [] { return hostile::PngBomb(8192, 8192, 8, 6, kRgba, 1LL << 30); },
       "png_8192x8192_rgba8"},
      {"png_8192x8192_rgba8_then_30GB",
       [] { return hostile::PngBomb(8192, 8192, 8, 6, kRgba, 30LL << 30); },
       "png_8192x8192_rgba8"},
  };
  return cases;
}

std::wstring PathOf(const Case& c) {
  static std::map<std::string, QString> written;
  QString& path = written[c.name];
  if (path.isEmpty()) path = hostile::Write(Folder() + c.name, c.make());
  return path.toStdWString();
}

double PeakMiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

double ResidentMiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_Check(benchmark::State& state, const Case* c) {
  const QString path = QString::fromStdWString(PathOf(*c));
  bool passed = false;
  double total_ms = 0;
  const int64_t inflated = testenv::InflatedBytes();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const QSize size = DecodablePictureSize(path);
    total_ms += MsSince(start);
    passed = size.isValid();
    benchmark::DoNotOptimize(size);
  }
  state.counters["passed"] = passed;
  state.counters["file_KiB"] = double(QFileInfo(path).size()) / 1024;
  state.counters["inflated_MiB"] = double(testenv::InflatedBytes() - inflated) / double(1 << 20);
  ReportAgainstPeer(state, "check/", c, total_ms);
}

void BM_Decode(benchmark::State& state, const Case* c) {
  const std::wstring path = PathOf(*c);
  double peak = 0;
  double above_shown = 0;
  bool shown = false;
  double total_ms = 0;
  const int64_t inflated = testenv::InflatedBytes();
  for (auto _ : state) {
    ResetPeak();
    const double before = ResidentMiB();
    const auto start = std::chrono::steady_clock::now();
    const QImage image = ReadPictureFitted(path, 1920, 1080, Qt::KeepAspectRatio);
    total_ms += MsSince(start);
    shown = !image.isNull();
    peak = std::max(peak, PeakMiB() - before);
    above_shown = std::max(above_shown, PeakMiB() - before - double(image.sizeInBytes()) / (1 << 20));
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["shown"] = shown;
  state.counters["peak_MiB"] = peak;
  state.counters["above_shown_MiB"] = above_shown;
  state.counters["inflated_MiB"] = double(testenv::InflatedBytes() - inflated) /
                                   double(1 << 20) / double(state.iterations());
  ReportAgainstPeer(state, "decode/", c, total_ms);
}

}  // namespace

// The floor of an honest case: Qt's own reader and its smooth scaling to the size shown.
void BM_QtDecode(benchmark::State& state, const Case* c) {
  const QString path = QString::fromStdWString(PathOf(*c));
  for (auto _ : state) {
    const QImage whole = QImageReader(path).read();
    const QImage image = whole.scaled(whole.size().scaled(1920, 1080, Qt::KeepAspectRatio),
                                      Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    benchmark::DoNotOptimize(image.constBits());
  }
}

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  std::set<std::string> peers;
  for (const auto* cases : {&Cases(), &PngDataPastRowsCases()})
    for (const Case& c : *cases)
      if (c.peer) peers.insert(c.peer);
  for (const auto* cases : {&Cases(), &PngDataPastRowsCases()}) {
    for (const Case& c : *cases) {
      benchmark::RegisterBenchmark((std::string("check/") + c.name).c_str(), BM_Check, &c)
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark((std::string("decode/") + c.name).c_str(), BM_Decode, &c)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(3);
      if (peers.count(c.name))
        benchmark::RegisterBenchmark((std::string("qt_decode/") + c.name).c_str(), BM_QtDecode, &c)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
