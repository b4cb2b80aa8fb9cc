// Each file a peer could send beside the honest picture of the same size, through what a
// bubble, a head, the viewer and a courseware page call: the download check
// (DecodablePictureSize) and the decode at the size a page shows it (ReadPictureFitted,
// 1920 x 1080). Every case reports `peak_MiB`, the process's resident high-water mark
// over one decode (reset before it through /proc/self/clear_refs), `above_shown_MiB`,
// that peak less the picture shown, `inflated_MiB`, what zlib inflated for it, and
// whether the intake passed it; a case with an honest peer (the same pixels written
// honestly, run before it) reports `x_peer`, its mean time over the peer's.
// `decoder_alone/` decodes a file with Qt's reader alone, without the walk: what the decoder
// itself takes over it. `queue/` posts costly decodes to the decode threads, as bubbles
// do, then a small picture, and reports `small_ms`, from its post to its decode's end,
// beside the small picture posted alone.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "common/picture_decode_pool.h"
#include "common/picture_file.h"
#include "common/walk_picture.h"
#include "support/hostile_pictures.h"
#include "support/inflate_count.h"
#include "support/progressive_jpeg.h"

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

// A flat picture's scans (see progressive_jpeg.h): the usual script, then `more` scans
// of full refinements of luma, or as many as the scans' work bound lets through with a
// last, partial one that takes it to the bound exactly (`more` < 0).
QByteArray Refined(int width, int height, bool colour, int more) {
  using progressive::Component;
  using progressive::Scan;
  const std::vector<Component> grey = {{1, 1}};
  const std::vector<Component> yuv420 = {{2, 2}, {1, 1}, {1, 1}};
  std::vector<Scan> scans = progressive::StandardScript(colour ? 3 : 1);
  const Scan refine{{0}, 1, 63, 1, 0};
  if (more >= 0) {
    for (int i = 0; i < more; ++i) scans.push_back(refine);
    return progressive::Make(width, height, colour ? yuv420 : grey, scans);
  }
  // Full refinements while they fit, then one of the coefficients that still fit.
  const auto walk = [&](const std::vector<Scan>& script) {
    QByteArray bytes = progressive::Make(width, height, colour ? yuv420 : grey, script);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return WalkJpegSegments(buffer, JpegWalkExtent::kWhole);
  };
  for (;;) {
    std::vector<Scan> next = scans;
    next.push_back(refine);
    if (walk(next).verdict != JpegWalk::kPassed) break;
    scans = next;
  }
  for (int last = 62; last >= 1; --last) {
    std::vector<Scan> next = scans;
    next.push_back(Scan{{0}, 1, last, 1, 0});
    if (walk(next).verdict == JpegWalk::kPassed) {
      scans = next;
      break;
    }
  }
  return progressive::Make(width, height, colour ? yuv420 : grey, scans);
}

// The flat picture of Refined as Qt's writer encodes it, sequential.
QByteArray FlatBaseline(int width, int height, bool colour) {
  QImage image(width, height, colour ? QImage::Format_RGB32 : QImage::Format_Grayscale8);
  image.fill(colour ? qRgb(128, 128, 128) : 128);
  return hostile::EncodeJpeg(image, 90, false);
}

// A noisy photo-like picture, written progressive by Qt's writer.
QByteArray NoisyProgressive(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  uint32_t seed = 12345;
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      seed = seed * 1103515245u + 12345u;
      line[x] = qRgb((x + (seed >> 24)) & 0xFF, (y + (seed >> 16)) & 0xFF, (x ^ y) & 0xFF);
    }
  }
  return hostile::EncodeJpeg(image, 92, true);
}

// The noisy picture with its last scan (a refinement of luma, whose correction bits are
// real data) repeated as often as the scans' work bound lets through.
QByteArray NoisyRefinedAtBound(int width, int height) {
  const QByteArray honest = NoisyProgressive(width, height);
  int times = 0;
  for (;; ++times) {
    QByteArray bytes = hostile::RepeatLastScan(honest, times + 1);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    if (WalkJpegSegments(buffer, JpegWalkExtent::kWhole).verdict != JpegWalk::kPassed) break;
  }
  return hostile::RepeatLastScan(honest, times);
}

QByteArray Small(int side) {
  QImage image(side, side, QImage::Format_RGB32);
  image.fill(qRgb(200, 60, 30));
  return hostile::EncodeJpeg(image, 90, false);
}

// A 64 x 64 picture whose scan runs on for 32 MiB of stuffed bytes (0xFF 0x00).
QByteArray StuffedScan() {
  const QByteArray small = Small(64);
  const int sos = small.lastIndexOf(QByteArray("\xFF\xDA", 2));
  const int data = sos + 2 + ((uchar(small[sos + 2]) << 8) | uchar(small[sos + 3]));
  return small.left(data) + QByteArray("\xFF\x00", 2).repeated(16 << 20) +
         QByteArray("\xFF\xD9", 2);
}

const std::vector<Case>& ScanCases() {
  static const std::vector<Case> cases = {
      {"jpeg_8192x8192_grey_baseline", [] { return FlatBaseline(8192, 8192, false); }},
      {"jpeg_8192x8192_grey_progressive", [] { return Refined(8192, 8192, false, 0); },
       "jpeg_8192x8192_grey_baseline"},
      {"jpeg_8192x8192_grey_64_scans_of_refinements", [] { return Refined(8192, 8192, false, 58); },
       "jpeg_8192x8192_grey_progressive"},
      {"jpeg_8192x8192_grey_scan_work_at_bound", [] { return Refined(8192, 8192, false, -1); },
       "jpeg_8192x8192_grey_progressive"},
      {"jpeg_8192x8192_420_baseline", [] { return FlatBaseline(8192, 8192, true); }},
      {"jpeg_8192x8192_420_progressive", [] { return Refined(8192, 8192, true, 0); },
       "jpeg_8192x8192_420_baseline"},
      {"jpeg_8192x8192_420_64_scans_of_refinements", [] { return Refined(8192, 8192, true, 54); },
       "jpeg_8192x8192_420_progressive"},
      {"jpeg_8192x8192_420_scan_work_at_bound", [] { return Refined(8192, 8192, true, -1); },
       "jpeg_8192x8192_420_progressive"},
      {"jpeg_1920x1080_grey_progressive", [] { return Refined(1920, 1080, false, 0); }},
      {"jpeg_1920x1080_grey_64_scans_of_refinements", [] { return Refined(1920, 1080, false, 58); },
       "jpeg_1920x1080_grey_progressive"},
      {"jpeg_1920x1080_grey_scan_work_at_bound", [] { return Refined(1920, 1080, false, -1); },
       "jpeg_1920x1080_grey_progressive"},
      {"jpeg_1920x1080_420_progressive", [] { return Refined(1920, 1080, true, 0); }},
      {"jpeg_1920x1080_420_64_scans_of_refinements", [] { return Refined(1920, 1080, true, 54); },
       "jpeg_1920x1080_420_progressive"},
      {"jpeg_1920x1080_420_scan_work_at_bound", [] { return Refined(1920, 1080, true, -1); },
       "jpeg_1920x1080_420_progressive"},
      {"jpeg_1920x1080_noise_progressive", [] { return NoisyProgressive(1920, 1080); }},
      {"jpeg_1920x1080_noise_last_scan_at_bound", [] { return NoisyRefinedAtBound(1920, 1080); },
       "jpeg_1920x1080_noise_progressive"},
      {"jpeg_64x64_scan_of_32MiB_stuffed_bytes", [] { return StuffedScan(); }},
      {"jpeg_64x64_honest", [] { return Small(64); }},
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

// The file decoded by Qt's reader alone, at the size a page shows it: what the decoder
// takes over it without the intake.
void BM_DecoderAlone(benchmark::State& state, const Case* c) {
  const QString path = QString::fromStdWString(PathOf(*c));
  bool shown = false;
  for (auto _ : state) {
    QImageReader reader(path);
    const QSize size = reader.size();
    if (size.width() > 1920 || size.height() > 1080)
      reader.setScaledSize(size.scaled(1920, 1080, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    shown = !image.isNull();
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["shown"] = shown;
}

// `count` costly pictures posted to the decode threads as bubbles post them (decoded at a
// bubble's size), then a small one: `small_ms` from the small one's post to its decode's
// end, `all_ms` until every decode has ended.
struct Queue {
  const char* name;
  const Case* costly;  // null: the small picture alone
  int count;
};

void BM_Queue(benchmark::State& state, const Queue* q) {
  static const Case small_case{"png_50x50_small", [] { return hostile::RedPng(50, 50); }};
  const std::wstring small = PathOf(small_case);
  std::vector<std::wstring> costly;
  if (q->costly) {
    const QByteArray bytes = q->costly->make();
    for (int i = 0; i < q->count; ++i) {
      const QString path = Folder() + QString("queue_%1_%2").arg(q->costly->name).arg(i);
      if (!QFileInfo::exists(path)) hostile::Write(path, bytes);
      costly.push_back(path.toStdWString());
    }
  }
  double small_ms = 0;
  double all_ms = 0;
  for (auto _ : state) {
    std::mutex lock;
    std::condition_variable ended;
    int left = int(costly.size()) + 1;
    std::chrono::steady_clock::time_point small_done;
    const auto post = [&](const std::wstring& path, bool is_small) {
      PictureDecode job;
      job.path = path;
      job.run = [&, path, is_small] {
        const QImage image = ReadPictureThumbnail(path, QSize(120, 120));
        benchmark::DoNotOptimize(image.constBits());
        std::lock_guard<std::mutex> hold(lock);
        if (is_small) small_done = std::chrono::steady_clock::now();
        --left;
        ended.notify_all();
      };
      PostPictureDecode(std::move(job));
    };
    const auto start = std::chrono::steady_clock::now();
    for (const std::wstring& path : costly) post(path, false);
    const auto posted = std::chrono::steady_clock::now();
    post(small, true);
    std::unique_lock<std::mutex> hold(lock);
    ended.wait(hold, [&] { return left == 0; });
    small_ms = std::chrono::duration<double, std::milli>(small_done - posted).count();
    all_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                 .count();
  }
  state.counters["small_ms"] = small_ms;
  state.counters["all_ms"] = all_ms;
}

const Case* ScanCase(const char* name) {
  for (const Case& c : ScanCases())
    if (std::string(c.name) == name) return &c;
  return nullptr;
}

const std::vector<Queue>& Queues() {
  static const Case png8192{"png_8192x8192_rgb8", [] { return hostile::RedPng(8192, 8192); }};
  static const std::vector<Queue> queues = {
      {"small_alone", nullptr, 0},
      {"small_behind_3_jpeg_8192x8192_grey_scan_work_at_bound",
       ScanCase("jpeg_8192x8192_grey_scan_work_at_bound"), 3},
      {"small_behind_3_jpeg_64x64_scan_of_32MiB_stuffed_bytes",
       ScanCase("jpeg_64x64_scan_of_32MiB_stuffed_bytes"), 3},
      {"small_behind_3_png_8192x8192", &png8192, 3},
      {"small_behind_200_png_8192x8192", &png8192, 200},
  };
  return queues;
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
  for (const auto* cases : {&Cases(), &PngDataPastRowsCases(), &ScanCases()})
    for (const Case& c : *cases)
      if (c.peer) peers.insert(c.peer);
  for (const auto* cases : {&Cases(), &PngDataPastRowsCases(), &ScanCases()}) {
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
  for (const Case& c : ScanCases()) {
    benchmark::RegisterBenchmark((std::string("decoder_alone/") + c.name).c_str(),
                                 BM_DecoderAlone, &c)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
  }
  for (const Queue& q : Queues()) {
    benchmark::RegisterBenchmark((std::string("queue/") + q.name).c_str(), BM_Queue, &q)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(q.count > 3 ? 1 : 3);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
