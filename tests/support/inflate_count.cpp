#include "support/inflate_count.h"

#include <dlfcn.h>
#include <zlib.h>

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<int64_t> inflated{0};

using Inflate = int (*)(z_streamp, int);

Inflate RealInflate() {
  static const Inflate real = reinterpret_cast<Inflate>(dlsym(RTLD_NEXT, "inflate"));
  if (!real) std::abort();
  return real;
}

}  // namespace

// Defined by the program, so the dynamic linker binds every library's inflate() here
// before zlib's own.
extern "C" int inflate(z_streamp stream, int flush) {
  const uLong before = stream ? stream->total_out : 0;
  const int result = RealInflate()(stream, flush);
  if (stream) inflated += int64_t(stream->total_out - before);
  return result;
}

namespace testenv {

int64_t InflatedBytes() { return inflated.load(); }

}  // namespace testenv
