// Feeds any bytes, as a file, to the picture walks and readers: the check, the header reads
// and a decode at a small size. What the check passes fits the pixel bound, what a decode
// gives has the size asked, and nothing crashes or reads out of bounds. A JPEG the check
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

#include "common/picture_file.h"
#include "common/walk_picture.h"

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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication* app = new QGuiApplication(*argc, *argv);
  (void)app;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  for (JpegWalkExtent extent : {JpegWalkExtent::kHeader, JpegWalkExtent::kWhole}) {
    const PictureWalk walk = WalkPicture(buffer, extent);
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
  const QSize declared = DecodablePictureSize(path);
  if (declared.isValid() && qint64(declared.width()) * declared.height() > kMaxPicturePixels)
    std::abort();
  // The work bound: what the check passes gives the decoder no more work than the walk
  // allows (whatever the file's pixels; the decoder's own count, not the walk's).
  if (declared.isValid() && size >= 2 && data[0] == 0xFF && data[1] == 0xD8) {
    buffer.seek(0);
    const PictureWalk walk = WalkPicture(buffer, JpegWalkExtent::kWhole);
    if (DecoderScanWork(data, size) > walk.jpeg.max_scan_work) std::abort();
  }
  {
    WalkedPictureReader header(path, PictureRead::kHeader);
    if (header.ok()) {
      header.reader().size();
      header.reader().transformation();
      header.reader().textKeys();
    }
  }
  // Decodes of at most a few megapixels keep the fuzzer's pace; larger ones are the bench's.
  if (declared.isValid() && qint64(declared.width()) * declared.height() <= (1 << 22)) {
    const QImage thumbnail = ReadPictureThumbnail(path.toStdWString(), QSize(24, 16));
    if (!thumbnail.isNull() && thumbnail.size() != QSize(24, 16)) std::abort();
    const QImage fitted = ReadPictureFitted(path.toStdWString(), 40, 40, Qt::KeepAspectRatio);
    if (!fitted.isNull() && fitted.size() != declared.scaled(40, 40, Qt::KeepAspectRatio))
      std::abort();
  }
  QFile::remove(path);
  return 0;
}
