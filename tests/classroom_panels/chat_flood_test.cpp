// The right bar under what students can send: a line of any length, markup, a flood of
// lines; and the teacher's own camera preview, which must have room to be seen.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <memory>
#include <string>

#include "classroom/panels/class_chat_item_form_ex.h"
#include "classroom/panels/classroom_right_bar_form_ex.h"
#include "lesson/forms/custom_camera_form_ex.h"
#include "panel_fixture.h"

namespace {

class ChatFloodTest : public PanelFixtureT<> {
 protected:
  void SetUp() override {
    PanelFixtureT<>::SetUp();
    bar_.reset(new ClassroomRightBarFormEx());
    bar_->show();
  }
  void TearDown() override {
    bar_.reset();
    PanelFixtureT<>::TearDown();
  }
  ClassChatItemFormEx* Line(int index) {
    return qobject_cast<ClassChatItemFormEx*>(bar_->ChatLineAt(index));
  }
  // The text a line shows, without the row breaks the layout added.
  static QString ShownText(ClassChatItemFormEx* item) {
    return item->first_line_label()->text() + QString(item->rest_label()->text()).remove('\n');
  }
  static ChatLineInfo PeerLine(const std::wstring& text, const std::wstring& nick = L"小明") {
    ChatLineInfo line;
    line.account = "stu1";
    line.nickName = nick;
    line.text = text;
    return line;
  }

  std::unique_ptr<ClassroomRightBarFormEx> bar_;
};

// A student's long line is laid out only up to the bound of the teacher's own lines, in
// rows of the column, and whole up to there; a shorter one keeps every character.
TEST_F(ChatFloodTest, APeersLongLineIsBoundedLikeTheTeachersAndLaidOutInRows) {
  struct Case {
    std::wstring text;
    QString shown;
  } cases[] = {
      {std::wstring(4000, L'字'), QString(ClassroomRightBarFormEx::kMaxChatUnits, QChar(0x5B57))},
      {std::wstring(4000, L'a'), QString(ClassroomRightBarFormEx::kMaxChatUnits, 'a')},
      {std::wstring(120, L'字'), QString(120, QChar(0x5B57))},
      // A character outside the BMP at the bound is left out whole, never halved.
      {std::wstring(ClassroomRightBarFormEx::kMaxChatUnits - 1, L'a') + L"\U0001F600",
       QString(ClassroomRightBarFormEx::kMaxChatUnits - 1, 'a')},
  };
  QElapsedTimer timer;
  timer.start();
  for (const Case& c : cases) {
    bar_->OnChatLine(PeerLine(c.text));
    ClassChatItemFormEx* item = Line(bar_->ChatLineCount() - 1);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(ShownText(item).toStdString(), c.shown.toStdString()) << c.text.size();
    const QFontMetrics drawn(item->rest_label()->font());
    for (const QString& row : item->rest_label()->text().split('\n'))
      EXPECT_LE(drawn.horizontalAdvance(row), 132) << row.toStdString();
  }
  // Generous even on a loaded machine: a cubic layout took minutes here.
  EXPECT_LT(timer.elapsed(), 20000);
}

// What a student writes is shown as he wrote it: markup stays text and names no resource.
TEST_F(ChatFloodTest, MarkupInANameOrATextIsShownAsPlainText) {
  const std::wstring markup = L"<img src=\"/etc/passwd\"><b>粗</b>";
  bar_->OnChatLine(PeerLine(markup + L"\n" + markup, L"<b>x</b>"));
  ClassChatItemFormEx* item = Line(0);
  ASSERT_NE(item, nullptr);
  for (QLabel* label : {item->name_label(), item->first_line_label(), item->rest_label()})
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
  EXPECT_EQ(ShownText(item), QString::fromStdWString(markup + markup));
  EXPECT_TRUE(item->name_label()->text().startsWith(QStringLiteral("[<b>")));
}

// A flood keeps the newest lines only: the oldest go, so the list and the work of laying
// it out stay the same size however long the lesson runs.
TEST_F(ChatFloodTest, TheChatListKeepsTheNewestLines) {
  const int max = ClassroomRightBarFormEx::kMaxChatLines;
  QPointer<QWidget> first;
  for (int i = 0; i < max + 50; ++i) {
    bar_->OnChatLine(PeerLine(L"第" + std::to_wstring(i) + L"行"));
    if (i == 0) first = bar_->ChatLineAt(0);
  }
  // The teacher's own line enters the same window.
  bar_->SendChatText(L"安静");
  EXPECT_EQ(bar_->ChatLineCount(), max);
  EXPECT_TRUE(first.isNull());  // the widget itself is gone, not only hidden
  EXPECT_EQ(ShownText(Line(0)), QStringLiteral("第51行"));
  EXPECT_EQ(ShownText(Line(max - 1)), QStringLiteral("安静"));
  EXPECT_EQ(bar_->findChildren<ClassChatItemFormEx*>().size(), max);
  // The list still ends at its newest line.
  QApplication::processEvents();
  QScrollBar* scroll = bar_->scroll_area()->verticalScrollBar();
  EXPECT_EQ(scroll->value(), scroll->maximum());
}

// The teacher's own preview has its size in the bar, so that the video drawn into it is seen.
TEST_F(ChatFloodTest, TheCameraPreviewHasItsSize) {
  QApplication::processEvents();
  CustomCameraFormEx* camera = bar_->camera_form();
  ASSERT_NE(camera, nullptr);
  EXPECT_TRUE(camera->isVisible());
  EXPECT_EQ(camera->size(), QSize(160, 126));
  // The view the chat channel draws into lies inside the form.
  EXPECT_FALSE(camera->back_view()->geometry().isEmpty());
  EXPECT_TRUE(camera->rect().contains(camera->back_view()->geometry()));
  // And the preview lies inside the bar, between the title and the class button.
  const QRect shown(camera->mapTo(bar_.get(), QPoint(0, 0)), camera->size());
  EXPECT_TRUE(bar_->rect().contains(shown));
  EXPECT_GT(bar_->start_button()->mapTo(bar_.get(), QPoint(0, 0)).y(), shown.bottom());
}

}  // namespace
