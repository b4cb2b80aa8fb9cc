// The drawing operation record: its construction and its trip through a queued signal.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>

#include <thread>

#include "channel/channel_meta_types.h"
#include "channel/draw_op_info.h"

namespace {

class DrawReceiver : public QObject {
  Q_OBJECT

 public:
  DrawOpList received;
  bool arrived = false;

 public slots:
  void SlotDraw(DrawOpList ops) {
    received = ops;
    arrived = true;
  }
};

TEST(DrawOpInfoTest, NewRecordHoldsNoOperationNoPointAndNoColour) {
  const DrawOpInfo op;
  EXPECT_EQ(op.kind, kDrawOpNone);
  EXPECT_EQ(op.x, 0.0);
  EXPECT_EQ(op.y, 0.0);
  EXPECT_FALSE(op.colour.isValid());
}

// One side's stroke and pen colour, sent from a task thread to the UI thread by name,
// as the dispatchers do: the list arrives whole and in order.
TEST(DrawOpInfoTest, ListTravelsInAQueuedCallInOrder) {
  RegisterChannelMetaTypes();
  EXPECT_NE(QMetaType::type("std::list<DrawOpInfo>"), QMetaType::UnknownType);

  DrawOpList sent;
  const double points[][2] = {{0.1, 0.2}, {0.5, 0.25}, {0.75, 1.0}, {1.0, 0.0}};
  const int32_t kinds[] = {kDrawPenBegin, kDrawPenMove, kDrawPenMove, kDrawPenEnd};
  for (int i = 0; i < 4; ++i) {
    DrawOpInfo op;
    op.kind = kinds[i];
    op.x = points[i][0];
    op.y = points[i][1];
    sent.push_back(op);
  }
  DrawOpInfo colour;
  colour.kind = kDrawPenColour;
  colour.colour = QColor(0x12, 0x34, 0x56);
  sent.push_back(colour);

  DrawReceiver receiver;
  std::thread sender([&] {
    QMetaObject::invokeMethod(&receiver, "SlotDraw", Qt::QueuedConnection,
                              Q_ARG(DrawOpList, sent));
  });
  sender.join();
  while (!receiver.arrived) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

  ASSERT_EQ(receiver.received.size(), sent.size());
  auto got = receiver.received.begin();
  for (const DrawOpInfo& op : sent) {
    EXPECT_EQ(got->kind, op.kind);
    EXPECT_EQ(got->x, op.x);
    EXPECT_EQ(got->y, op.y);
    EXPECT_EQ(got->colour, op.colour);
    ++got;
  }
  EXPECT_EQ(receiver.received.back().colour.name(), "#123456");
}

}  // namespace

#include "draw_op_info_test.moc"
