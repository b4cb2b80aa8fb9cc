#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>
#include <string>

// The threads that decode pictures for display. What a decode will cost is known before it
// runs (its file's walk: pixels, a JPEG's scans, a PNG's rows), and the threads take the
// decodes in this order: what is on the screen before what is about to be; of those, the
// ones not yet priced (a walk, which is cheap) first, then the cheapest. A costly decode
// never takes the last free thread, so a cheap picture never waits behind costly ones
// (three slow pictures posted before a small one hold two threads; the small one decodes
// on the third). A decode whose reader no longer wants it (its bubble scrolled away or
// closed, its window closed) is dropped before it begins; one begun runs to its end, and
// its result goes to its reader's weak callback. As the application object is destroyed
// the decodes not begun are dropped and those running are waited for.

// How many decodes run at once, and how many of them may be costly.
constexpr int kPictureDecodeThreads = 3;
constexpr int kCostlyPictureDecodes = kPictureDecodeThreads - 1;

// A decode whose work (see PictureDecodeWork) is above this is costly: about a 16 megapixel
// baseline JPEG or a 4 megapixel PNG, some tens of milliseconds.
constexpr qint64 kCostlyPictureWork = 16LL << 20;

// On the screen now, or about to be (a bubble just out of the view, the page after the
// one shown).
enum class PictureUrgency { kShown = 0, kSoon = 1 };

struct PictureDecode {
  // The picture's file, whose walk prices the decode; empty for a task that reads no file
  // (priced as cheap).
  std::wstring path;
  PictureUrgency urgency = PictureUrgency::kShown;
  // Whether the picture is still wanted (its reader is alive); asked on a decode thread
  // under the pool's lock, so it must be quick and must not post. Empty: always.
  std::function<bool()> wanted;
  // The decode and the hand-over of its result, on a decode thread.
  std::function<void()> run;
};

// A posted decode as its reader holds it, to move it in the order or drop it (if it has not
// begun) as its picture comes into the view or leaves it. Letting the ticket go changes
// nothing: a reader that is gone is told by its `wanted`. Any thread.
class PictureDecodeTicket {
 public:
  struct Entry;
  PictureDecodeTicket() = default;
  explicit PictureDecodeTicket(std::shared_ptr<Entry> entry) : entry_(std::move(entry)) {}

  void SetUrgency(PictureUrgency urgency);
  // Drops the decode unless it has begun; the ticket is then empty.
  void Cancel();
  // Posted and neither begun nor dropped.
  bool waiting() const;
  // Posted and not yet ended (waiting or running).
  bool pending() const;
  // Run to its end (its result handed over), not dropped.
  bool ran() const;

 private:
  std::shared_ptr<Entry> entry_;
};

PictureDecodeTicket PostPictureDecode(PictureDecode decode);

// What decoding the picture at path costs, by the whole walk of its file: the pixels it
// makes and the bytes the decoder reads, plus the work of a JPEG's scans
// (kJpegBlockVisitWork units) or the bytes a PNG's decode inflates at most (its rows). A
// file the walk refuses costs nothing (its read refuses it at once).
qint64 PictureDecodeWork(const std::wstring& path);

// Called on the decode thread right before each decode runs, with its file and its work:
// a test holds decodes there and sees their order. Empty: none.
void SetPictureDecodeObserverForTesting(
    std::function<void(const std::wstring& path, qint64 work)> observer);

// Returns once no decode waits or runs (none may be held by the observer).
void WaitForIdlePictureDecodesForTesting();
