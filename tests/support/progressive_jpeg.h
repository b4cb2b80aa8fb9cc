#pragma once
// A progressive JPEG of one flat colour put together scan by scan, for the scans' cost:
// any script of scans (components, spectral band, successive approximation), each coded
// with the fewest bits its blocks take (a zero DC difference, or one end-of-band run over
// all the blocks), so that a file of thousands of scans over 8192 x 8192 pixels is a few
// megabytes and made in milliseconds. No coefficient is ever nonzero (the picture is mid
// grey), so a refinement scan reads no correction bits: what it costs the decoder is the
// coefficients it visits in its blocks.
#include <QByteArray>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace progressive {

struct Scan {
  std::vector<int> components;  // indexes into the frame's components
  int ss = 0, se = 0, ah = 0, al = 0;
};

struct Component {
  int h = 1, v = 1;
};

class BitWriter {
 public:
  void Put(uint32_t bits, int count) {
    for (int i = count - 1; i >= 0; --i) {
      byte_ = (byte_ << 1) | ((bits >> i) & 1);
      if (++used_ == 8) Flush();
    }
  }
  QByteArray Finish() {
    while (used_ != 0) Put(1, 1);
    return out_;
  }
 private:
  void Flush() {
    out_ += char(byte_);
    if (byte_ == 0xFF) out_ += char(0);
    byte_ = 0;
    used_ = 0;
  }
  QByteArray out_;
  uint32_t byte_ = 0;
  int used_ = 0;
};

inline QByteArray Segment(int marker, const QByteArray& body) {
  QByteArray s;
  s += char(0xFF);
  s += char(marker);
  s += char((body.size() + 2) >> 8);
  s += char((body.size() + 2) & 0xFF);
  return s + body;
}

inline void Put16(QByteArray& b, int v) {
  b += char((v >> 8) & 0xFF);
  b += char(v & 0xFF);
}

// The script libjpeg (and every encoder built on it) writes: for grey, or for a colour
// picture of three components.
inline std::vector<Scan> StandardScript(int components) {
  std::vector<int> all;
  for (int i = 0; i < components; ++i) all.push_back(i);
  if (components == 1)
    return {{{0}, 0, 0, 0, 1}, {{0}, 1, 5, 0, 2}, {{0}, 6, 63, 0, 2},
            {{0}, 1, 63, 2, 1}, {{0}, 0, 0, 1, 0}, {{0}, 1, 63, 1, 0}};
  return {{all, 0, 0, 0, 1},       {{0}, 1, 5, 0, 2},      {{2}, 1, 63, 0, 1},
          {{1}, 1, 63, 0, 1},      {{0}, 6, 63, 0, 2},     {{0}, 1, 63, 2, 1},
          {all, 0, 0, 1, 0},       {{2}, 1, 63, 1, 0},     {{1}, 1, 63, 1, 0},
          {{0}, 1, 63, 1, 0}};
}

// `scans` over a width x height picture of `comps` (their sampling factors).
inline QByteArray Make(int width, int height, const std::vector<Component>& comps,
                       const std::vector<Scan>& scans) {
  QByteArray out("\xFF\xD8", 2);
  out += Segment(0xDB, QByteArray(1, '\0') + QByteArray(64, '\x01'));
  QByteArray sof;
  sof += char(8);
  Put16(sof, height);
  Put16(sof, width);
  sof += char(comps.size());
  int hmax = 1, vmax = 1;
  for (const Component& c : comps) hmax = std::max(hmax, c.h), vmax = std::max(vmax, c.v);
  for (size_t i = 0; i < comps.size(); ++i) {
    sof += char(i + 1);
    sof += char((comps[i].h << 4) | comps[i].v);
    sof += char(0);
  }
  out += Segment(0xC2, sof);
  // DC table 0: one code "0" for a difference of category 0.
  QByteArray dc(1, '\x00');
  QByteArray counts(16, '\0');
  counts[0] = 1;
  dc += counts + QByteArray(1, '\0');
  out += Segment(0xC4, dc);
  // AC table 0: the fifteen end-of-band runs EOB0..EOB14, four bits each.
  QByteArray ac(1, '\x10');
  QByteArray ac_counts(16, '\0');
  ac_counts[3] = 15;
  ac += ac_counts;
  for (int r = 0; r < 15; ++r) ac += char(r << 4);
  out += Segment(0xC4, ac);
  const int mcus_x = (width + 8 * hmax - 1) / (8 * hmax);
  const int mcus_y = (height + 8 * vmax - 1) / (8 * vmax);
  for (const Scan& scan : scans) {
    QByteArray sos;
    sos += char(scan.components.size());
    for (int c : scan.components) {
      sos += char(c + 1);
      sos += char(0x00);
    }
    sos += char(scan.ss);
    sos += char(scan.se);
    sos += char((scan.ah << 4) | scan.al);
    out += Segment(0xDA, sos);
    int64_t blocks = 0;
    if (scan.components.size() == 1) {
      const Component& c = comps[scan.components[0]];
      const int64_t cw = (int64_t(width) * c.h + hmax - 1) / hmax;
      const int64_t ch = (int64_t(height) * c.v + vmax - 1) / vmax;
      blocks = ((cw + 7) / 8) * ((ch + 7) / 8);
    } else {
      for (int i : scan.components) blocks += int64_t(mcus_x) * mcus_y * comps[i].h * comps[i].v;
    }
    BitWriter bits;
    if (scan.ss == 0) {
      for (int64_t i = 0; i < blocks; ++i) bits.Put(0, 1);  // category 0, or a refinement bit 0
    } else {
      int64_t left = blocks;
      while (left > 0) {
        const int64_t run = std::min<int64_t>(left, 32767);
        int r = 0;
        while ((int64_t(2) << r) <= run) ++r;
        bits.Put(uint32_t(r), 4);
        if (r > 0) bits.Put(uint32_t(run - (int64_t(1) << r)), r);
        left -= run;
      }
    }
    out += bits.Finish();
  }
  out += QByteArray("\xFF\xD9", 2);
  return out;
}

}  // namespace progressive
