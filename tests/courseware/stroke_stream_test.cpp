// A recorded whiteboard session played into two drawing layers: the sender draws the
// teacher's strokes from the mouse and hands them to the command store as they leave;
// the receiver gets those frames as the peer's, through the store's own decoding and
// dispatch. Both get the student's strokes as received frames. The two must end up
// with the same pixels, and so must a full redraw of the sender.
#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QStringList>

#include <string>
#include <vector>

#include "command/command_manager.h"
#include "command/lesson_command_frame.h"
#include "courseware/whiteboard/paint_widget.h"
#include "draw_ops.h"

namespace {

constexpr int kWidth = 516;
constexpr int kHeight = 518;
// The sender's frames go out in batches of at most this many mouse steps.
constexpr int kStepsPerBatch = 7;

CommandManager* Manager() { return CommandManager::GetInstance(); }

// The lesson command of a local drawing step.
int CommandFor(int kind) {
  switch (kind) {
    case kDrawPenMove: return 2;
    case kDrawPenEnd: return 3;
    case kDrawEraserBegin: return 43;
    case kDrawEraserMove: return 44;
    case kDrawEraserEnd: return 45;
    default: return 1;
  }
}

// Counts pixels that differ and names the first, for a readable failure.
std::string Difference(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return "sizes differ";
  int count = 0;
  std::string first;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) {
        if (count++ == 0) first = std::to_string(x) + "," + std::to_string(y);
      }
  return count == 0 ? std::string() : std::to_string(count) + " pixels, first at " + first;
}

class StrokeStreamTest : public ::testing::Test {
 protected:
  StrokeStreamTest()
      : sender_(kWidth, kHeight, 0, true, 0, 0, 0, false),
        receiver_(kWidth, kHeight, 0, false, 0, 0, 0, false) {}

  void SetUp() override {
    Manager()->Reset();
    sender_.SetLayerVisible(true);
    receiver_.SetLayerVisible(true);
    sender_.SetDrawCallback([this](DrawOpInfo op) {
      Manager()->SendCommand(CommandFor(op.kind), {CommandArg::Float(static_cast<float>(op.x)),
                                                   CommandArg::Float(static_cast<float>(op.y))});
    });
    // The teacher's lists reach only the receiver (the sender drew them itself); the
    // student's reach both.
    tea_ = QObject::connect(Manager(), &CommandManager::sendTeaDrawCommand,
                            [this](std::list<DrawOpInfo> ops) {
                              receiver_.ExecuteTeaDrawCommand(ops, true);
                            });
    stu_ = QObject::connect(Manager(), &CommandManager::sendStuDrawCommand,
                            [this](std::list<DrawOpInfo> ops) {
                              sender_.ExecuteStuDrawCommand(ops, true);
                              receiver_.ExecuteStuDrawCommand(ops, true);
                            });
  }
  void TearDown() override {
    QObject::disconnect(tea_);
    QObject::disconnect(stu_);
    Manager()->Reset();
  }

  // Everything the sender queued leaves as one message and arrives at the receiver.
  void Flush() {
    const std::string frames = Manager()->GetPendingSend();
    Manager()->Reset();
    if (!frames.empty()) Deliver(frames);
  }
  void Deliver(const std::string& frames) {
    LessonCommandList commands;
    Manager()->ParseCommandFrames(EncodeMessage(frames, kTransportBase64, 0), &commands);
    Manager()->OnRealParseDataFromCommandList(commands, false);
  }
  static std::string Frame(int code, const CommandArgList& args = {}) {
    std::string frame;
    EncodeFrame(code, args, &frame);
    return frame;
  }

  void PlayTeacherStroke(int mode, const QStringList& points) {
    sender_.SetTeaDrawType(mode);
    for (int i = 0; i < points.size(); ++i) {
      const QStringList xy = points[i].split(',');
      const int x = xy.value(0).toInt();
      const int y = xy.value(1).toInt();
      if (i == 0) sender_.OnMousePress(x, y);
      if (i > 0 && i + 1 < points.size()) sender_.OnMouseMove(x, y);
      if (i + 1 == points.size()) sender_.OnMouseRelease(x, y);
      if ((i + 1) % kStepsPerBatch == 0) Flush();
    }
  }
  void PlayStudentStroke(const QStringList& points) {
    std::string frames;
    for (int i = 0; i < points.size(); ++i) {
      const QStringList xy = points[i].split(',');
      const int code = i == 0 ? 25 : (i + 1 == points.size() ? 27 : 26);
      frames += Frame(code, {CommandArg::Float(xy.value(0).toFloat()),
                             CommandArg::Float(xy.value(1).toFloat())});
    }
    Deliver(frames);
  }

  void Play(const QString& line) {
    const QStringList words = line.split(' ', Qt::SkipEmptyParts);
    if (words.size() < 2 || words[0].startsWith('#')) return;
    const bool teacher = words[0] == "tea";
    const QString action = words[1];
    const QStringList points = words.mid(2);
    if (!teacher) Flush();  // the sender's frames left before the student's arrive
    if (action == "colour") {
      sender_.SetTeaPenColor(QColor("#" + words.value(2)));
      Manager()->SendCommand(4, {CommandArg::Text(words.value(2).toStdString())});
    } else if (action == "undo" || action == "clean") {
      const bool undo = action == "undo";
      if (teacher) {
        sender_.ExecuteTeaDrawCommand({cwtest::Op(undo ? kDrawUndo : kDrawClear)}, true);
        Manager()->SendCommand(undo ? 16 : 18, {});
      } else {
        Deliver(Frame(undo ? 15 : 17));
      }
    } else if (teacher) {
      PlayTeacherStroke(action == "eraser" ? PaintWidget::kModeEraser : PaintWidget::kModePen,
                        points);
    } else {
      PlayStudentStroke(points);
    }
  }

  PaintWidget sender_;
  PaintWidget receiver_;
  QMetaObject::Connection tea_, stu_;
};

TEST_F(StrokeStreamTest, SenderAndReceiverDrawTheSamePixels) {
  QFile file(QStringLiteral(KMV_COURSEWARE_TEST_DATA "/stroke_stream.txt"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
  const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
  int events = 0;
  for (const QString& line : lines) {
    Play(line);
    Flush();
    if (line.isEmpty() || line.startsWith('#')) continue;
    ++events;
    ASSERT_EQ(Difference(sender_.TakeImage(), receiver_.TakeImage()), "")
        << "after event " << events << ": " << line.left(40).toStdString();
  }
  EXPECT_GT(events, 20);
  EXPECT_EQ(sender_.History().size(), receiver_.History().size());
  EXPECT_GT(sender_.History().size(), 4u);

  // A full redraw (as after a resize) gives the very pixels the steps drew.
  const QImage drawn = sender_.TakeImage();
  sender_.Resize(kWidth, kHeight + 40);
  sender_.Resize(kWidth, kHeight);
  EXPECT_EQ(Difference(drawn, sender_.TakeImage()), "");
  bool inked = false;
  for (int y = 0; y < kHeight && !inked; ++y)
    for (int x = 0; x < kWidth && !inked; ++x) inked = qAlpha(drawn.pixel(x, y)) != 0;
  EXPECT_TRUE(inked);
}

}  // namespace
