// Each file a peer could send beside the honest picture of the same size, through what a
// bubble, a head, the viewer and a courseware page call: the download check
// (DecodablePictureSize) and the decode at the size a page shows it (ReadPictureFitted,
// 1920 x 1080). Every case reports `peak_MiB`, the process's resident high-water mark
// over one decode (reset before it through /proc/self/clear_refs), and whether the
// intake passed it.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <fstream>
#include <map>
#include <string>

#include "common/picture_file.h"
#include "support/hostile_pictures.h"

namespace {

QString Folder() {
  static QTemporaryDir* dir = new QTemporaryDir;
  return dir->path() + "/";
}

struct Case {
  const char* name;
  std::function<QByteArray()> make;
};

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

void BM_Check(benchmark::State& state, const Case* c) {
  const QString path = QString::fromStdWString(PathOf(*c));
  bool passed = false;
  for (auto _ : state) {
    const QSize size = DecodablePictureSize(path);
    passed = size.isValid();
    benchmark::DoNotOptimize(size);
  }
  state.counters["passed"] = passed;
  state.counters["file_KiB"] = double(QFileInfo(path).size()) / 1024;
}

void BM_Decode(benchmark::State& state, const Case* c) {
  const std::wstring path = PathOf(*c);
  double peak = 0;
  bool shown = false;
  for (auto _ : state) {
    ResetPeak();
    const double before = ResidentMiB();
    const QImage image = ReadPictureFitted(path, 1920, 1080, Qt::KeepAspectRatio);
    shown = !image.isNull();
    peak = std::max(peak, PeakMiB() - before);
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["shown"] = shown;
  state.counters["peak_MiB"] = peak;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  for (const Case& c : Cases()) {
    benchmark::RegisterBenchmark((std::string("check/") + c.name).c_str(), BM_Check, &c)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("decode/") + c.name).c_str(), BM_Decode, &c)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
