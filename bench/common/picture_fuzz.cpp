// Feeds any bytes, as a file, to the picture walks and readers: the check, the header reads
// and a decode at a small size. What the check passes fits the pixel bound, what a decode
// gives has the size asked, the check and the header reads inflate nothing and a decode no
// more than the rows its header declares (the walk's inflated_bytes: what zlib inflated is
// counted by a stand-in for its inflate(), tests/support/inflate_count.cpp), and nothing
// crashes or reads out of bounds. Half the PNG inputs get their chunks' check sums made
// right first, so that changed headers and pixel data reach the decoder. A JPEG the check
// passes is also read by the JPEG library itself, scan by scan: the work its scans give
// the decoder (by the decoder's own reading of their headers) stays within the walk's bound.
#include <unistd.h>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>
#include <string>

#include <zlib.h>

#include "common/picture_file.h"
#include "common/walk_picture.h"
#include "support/inflate_count.h"

namespace {

QString TempPath() {
  return QString::fromStdString("/tmp/kmv_picture_fuzz_" + std::to_string(getpid()));
}

struct Failure {
  jpeg_error_mgr manager;
  jmp_buf back;
};

void Fail(j_common_ptr info) { longjmp(reinterpret_cast<Failure*>(info->err)->back, 1); }
void Quiet(j_common_ptr, int) {}
void Silent(j_common_ptr) {}

// The work of the scans the JPEG library meets in the file, as the walk counts it: each
// scan's blocks (a component's own, or whole MCUs of several) times its band plus the
// visit. -1 when the library stops at an error before the first scan. Only plain data
// lives across the jumps back from an error.
int64_t DecoderScanWork(const uint8_t* data, size_t size) {
  jpeg_decompress_struct info;
  Failure failure;
  info.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = Fail;
  failure.manager.emit_message = Quiet;
  failure.manager.output_message = Silent;
  volatile int64_t work = -1;
  if (setjmp(failure.back) == 0) {
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    info.buffered_image = TRUE;
    jpeg_start_decompress(&info);
    const auto scan = [&info] {
      const int64_t band = info.progressive_mode ? info.Se - info.Ss + 1 : 64;
      int64_t blocks = 0;
      if (info.comps_in_scan == 1) {
        blocks = int64_t(info.cur_comp_info[0]->width_in_blocks) *
                 info.cur_comp_info[0]->height_in_blocks;
      } else {
        blocks = int64_t(info.MCUs_per_row) * info.MCU_rows_in_scan * info.blocks_in_MCU;
      }
      return blocks * (band + kJpegBlockVisitWork);
    };
    work = scan();
    for (;;) {
      const int read = jpeg_consume_input(&info);
      if (read == JPEG_REACHED_EOI || read == JPEG_SUSPENDED) break;
      if (read == JPEG_REACHED_SOS) work = work + scan();
    }
  }
  jpeg_destroy_decompress(&info);
  return work;
}

// Makes each chunk's check sum of the PNG in `bytes` right, as far as its chunks go.
void MendPngChecks(QByteArray& bytes) {
  static const char kSignature[] = "\x89PNG\r\n\x1a\n";
  if (!bytes.startsWith(QByteArray(kSignature, 8))) return;
  auto* data = reinterpret_cast<unsigned char*>(bytes.data());
  for (qint64 at = 8; at + 12 <= bytes.size();) {
    const uint32_t length = (uint32_t(data[at]) << 24) | (uint32_t(data[at + 1]) << 16) |
                            (uint32_t(data[at + 2]) << 8) | data[at + 3];
    if (length > uint32_t(bytes.size()) || at + 12 + qint64(length) > bytes.size()) return;
    const uint32_t sum = uint32_t(crc32(0, data + at + 4, uInt(length) + 4));
    unsigned char* check = data + at + 8 + length;
    for (int i = 0; i < 4; ++i) check[i] = static_cast<unsigned char>(sum >> (24 - 8 * i));
    at += 12 + qint64(length);
  }
}

// The work the decodes of one input inflated beyond what the walk allows them: aborts when
// it is more.
class InflateBound {
 public:
  explicit InflateBound(qint64 allowed) : allowed_(allowed), start_(testenv::InflatedBytes()) {}
  ~InflateBound() {
    if (testenv::InflatedBytes() - start_ > allowed_) std::abort();
  }

 private:
  qint64 allowed_;
  int64_t start_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication* app = new QGuiApplication(*argc, *argv);
  (void)app;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
  if (size % 2 == 0) MendPngChecks(bytes);
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  qint64 rows = 0;  // the most a decode may inflate
  for (JpegWalkExtent extent : {JpegWalkExtent::kHeader, JpegWalkExtent::kWhole}) {
    const PictureWalk walk = WalkPicture(buffer, extent);
    if (extent == JpegWalkExtent::kWhole) rows = walk.inflated_bytes;
    if (buffer.pos() != 0) std::abort();
    for (const auto& range : walk.dropped)
      if (range.first < 8 || range.first >= qint64(size) || range.second < 12) std::abort();
  }
  const QString path = TempPath();
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return 0;
    file.write(bytes);
  }
  QSize declared;
  {
    const InflateBound nothing(0);
    declared = DecodablePictureSize(path);
    WalkedPictureReader header(path, PictureRead::kHeader);
    if (header.ok()) {
      header.reader().size();
      header.reader().transformation();
      header.reader().textKeys();
    }
  }
  if (declared.isValid() && qint64(declared.width()) * declared.height() > kMaxPicturePixels)
    std::abort();
  // The work bound: what the check passes gives the decoder no more work than the walk
  // allows (whatever the file's pixels; the decoder's own count, not the walk's).
  if (declared.isValid() && size >= 2 && data[0] == 0xFF && data[1] == 0xD8) {
    buffer.seek(0);
    const PictureWalk walk = WalkPicture(buffer, JpegWalkExtent::kWhole);
    if (DecoderScanWork(data, size) > walk.jpeg.max_scan_work) std::abort();
  }
  // Decodes of at most a few megapixels keep the fuzzer's pace; larger ones are the bench's.
  if (declared.isValid() && qint64(declared.width()) * declared.height() <= (1 << 22)) {
    const InflateBound two_decodes(2 * rows);
    const QImage thumbnail = ReadPictureThumbnail(path.toStdWString(), QSize(24, 16));
    if (!thumbnail.isNull() && thumbnail.size() != QSize(24, 16)) std::abort();
    const QImage fitted = ReadPictureFitted(path.toStdWString(), 40, 40, Qt::KeepAspectRatio);
    if (!fitted.isNull() && fitted.size() != declared.scaled(40, 40, Qt::KeepAspectRatio))
      std::abort();
  }
  QFile::remove(path);
  return 0;
}
