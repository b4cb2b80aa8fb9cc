// The share-code popup and the questions-and-answers dialog of the class-course pages,
// offscreen: the code reads back as the link it was given, is drawn once per link, and
// the popup goes when it loses the focus; the dialog lists its ten answers and closes
// its host.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBitmap>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <vector>

#include "class_course/class_course_management_entrance_form.h"
#include "class_course/classcourse_about_form_ex.h"
#include "class_course/qr_code_form_ex.h"
#include "support/zbar_decode.h"
#include "support/wait_for.h"

namespace {

// Returns a copy of the label's pixmap, which is null as long as no code has been drawn.
QPixmap Picture(const QRCodeFormEx& popup) {
  return popup.CodeLabel()->pixmap(Qt::ReturnByValue);
}

// Copies of a pixmap share a cache key while a newly drawn one gets another, so equal keys mean
// the code was not redrawn. 0 stands for no picture.
qint64 PictureKey(const QRCodeFormEx& popup) {
  const QPixmap picture = Picture(popup);
  return picture.isNull() ? 0 : picture.cacheKey();
}

std::string DecodeShown(const QRCodeFormEx& popup, const QString& name) {
  const QPixmap picture = Picture(popup);
  // This text can never equal a link, so a missing picture shows up as a readable mismatch.
  if (picture.isNull()) return "<no picture>";
  return zbar_decode::Decode(picture.toImage(), name, 1, 28);
}

TEST(ShareCodePopupTest, TheCodeReadsBackAsTheLinkAndIsDrawnOncePerLink) {
  QRCodeFormEx popup(nullptr);
  EXPECT_EQ(popup.size(), QSize(352, 340));
  EXPECT_TRUE(popup.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(PictureKey(popup), 0);

  const std::string first = "https://m.example.cn/share/course?id=5501&courseId=880003";
  const std::string second = "https://m.example.cn/share/course?id=5502&courseId=880004";
  popup.SetShareUrl(first);
  const qint64 firstKey = PictureKey(popup);
  ASSERT_NE(firstKey, 0);
  const QPixmap picture = Picture(popup);
  EXPECT_LE(picture.width(), 199);
  EXPECT_GE(picture.width(), 150);
  EXPECT_EQ(picture.width(), picture.height());

  popup.SetShareUrl(first);
  EXPECT_EQ(PictureKey(popup), firstKey) << "the same link is not drawn again";
  popup.SetShareUrl(second);
  EXPECT_NE(PictureKey(popup), firstKey);
  EXPECT_EQ(popup.ShareUrl(), second);

  // The checks above need no outside tool, so only the decoding is left out when zbarimg is
  // absent.
  if (!zbar_decode::Available()) {
    std::printf("zbarimg is not installed: the decode check is skipped\n");
    return;
  }
  EXPECT_EQ(DecodeShown(popup, "second"), second);
  // Going back to the earlier link must draw it again, not leave the second link's code on show.
  popup.SetShareUrl(first);
  EXPECT_EQ(DecodeShown(popup, "first"), first);
}

TEST(ShareCodePopupTest, ALinkTooLongForACodeKeepsThePictureShown) {
  // The prefix and 3000 letters make 3025 bytes, above the 2953 that the largest QR code can hold.
  const std::string tooLong = "https://m.example.cn/?id=" + std::string(3000, 'x');
  QRCodeFormEx fresh(nullptr);
  fresh.SetShareUrl(tooLong);
  EXPECT_EQ(PictureKey(fresh), 0) << "the label stays empty";

  QRCodeFormEx popup(nullptr);
  popup.SetShareUrl("https://m.example.cn/share?id=1&courseId=2");
  const qint64 key = PictureKey(popup);
  // Here a valid code is already shown, and the failed link must not blank or replace it.
  popup.SetShareUrl(tooLong);
  EXPECT_EQ(PictureKey(popup), key);
}

TEST(ShareCodePopupTest, LosingTheFocusHidesItAndItComesBackWithItsPicture) {
  QWidget elsewhere;
  elsewhere.resize(300, 200);
  elsewhere.show();
  QRCodeFormEx popup(nullptr);
  popup.SetShareUrl("https://m.example.cn/share?id=7&courseId=9");
  const qint64 key = PictureKey(popup);
  // The second round shows that a popup hidden by losing focus can be opened again without setting
  // its link anew.
  for (int round = 0; round < 2; ++round) {
    popup.show();
    // The popup must really hold the focus first, or activating the other window would take
    // nothing away from it.
    ASSERT_WAIT_TRUE(popup.hasFocus(), 5000);
    elsewhere.activateWindow();
    ASSERT_WAIT_TRUE(!popup.isVisible(), 5000);
    EXPECT_EQ(PictureKey(popup), key);
  }
}

TEST(QuestionsDialogTest, ListsTheTenQuestionsInOrderAndScrolls) {
  QWidget host;
  auto* layout = new QVBoxLayout(&host);
  auto* dialog = new ClasscourseAboutFormEx(nullptr);
  // The layout makes host the dialog's parent, so the dialog is destroyed together with host.
  layout->addWidget(dialog);
  host.show();
  EXPECT_EQ(dialog->size(), QSize(600, 353));
  QListWidget* list = dialog->List();
  // Fatal on purpose: the fixed indexes 4 and 9 used below need all ten rows.
  ASSERT_EQ(list->count(), 10);
  std::vector<QString> questions;
  for (int i = 0; i < list->count(); ++i) {
    auto* item = qobject_cast<ClasscourseAboutItemFormEx*>(list->itemWidget(list->item(i)));
    ASSERT_NE(item, nullptr) << i;
    // The row takes its space from the item's size hint, so hint and widget size have to agree or
    // the answers would be clipped or spaced apart.
    EXPECT_EQ(list->item(i)->sizeHint(), QSize(560, 120));
    EXPECT_EQ(item->size(), QSize(560, 120));
    EXPECT_FALSE(item->Answer().isEmpty()) << i;
    questions.push_back(item->Question());
  }
  EXPECT_EQ(questions.front(), QString::fromUtf8("什么是班课？"));
  EXPECT_EQ(questions[4], QString::fromUtf8("学生购买了班课，可以退费吗？"));
  EXPECT_EQ(questions.back(), QString::fromUtf8("在上课过程中遇到了问题，该怎么办？"));
  auto* last = qobject_cast<ClasscourseAboutItemFormEx*>(list->itemWidget(list->item(9)));
  EXPECT_TRUE(last->Answer().startsWith(QString::fromUtf8("老师在上课过程中遇到问题")));
  // The phone number is not pinned: seven or more digits or hyphens pass, provided the closing
  // words end the answer.
  EXPECT_TRUE(last->Answer().contains(QRegularExpression(QString::fromUtf8("热线[0-9-]{7,}寻求帮助。$"))))
      << last->Answer().toStdString();
  // Ten rows of 120 make 1200 pixels, far more than the dialog's height of 353, so the scroll bar
  // needs a range once the layout has run.
  ASSERT_WAIT_TRUE(list->verticalScrollBar()->maximum() > 0, 5000);
}

TEST(QuestionsDialogTest, TheAboutButtonOpensANewDialogEachTimeAndCloseHidesTheOverlay) {
  auto window = std::make_unique<QWidget>();
  QWidget overlay;  // the main window's shadow overlay
  auto* overlayLayout = new QVBoxLayout(&overlay);
  std::vector<ClasscourseAboutFormEx*> shown;
  ClassCourseShellHooks hooks;
  hooks.main_window = [&window]() -> QWidget* { return window.get(); };
  hooks.show_shadow_form = [&](QWidget* content) {
    auto* dialog = qobject_cast<ClasscourseAboutFormEx*>(content);
    // A failed assertion here leaves only the hook, not the test; the size check after the click
    // then stops the test because nothing was added to shown.
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(content->parentWidget(), nullptr);
    // The dialog arrives without a parent, and adding it to the layout gives it to the overlay,
    // which is the widget its close button must hide.
    overlayLayout->addWidget(content);
    shown.push_back(dialog);
    overlay.show();
  };
  auto* page = new ClassCourseManagementEntranceForm(window.get(), hooks);
  window->show();
  auto* about = page->Frame()->findChild<QPushButton*>(QStringLiteral("btn_about"));
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->text(), QString::fromUtf8("关于班课"));
  for (int round = 0; round < 2; ++round) {
    QTest::mouseClick(about, Qt::LeftButton);
    ASSERT_EQ(shown.size(), static_cast<size_t>(round + 1));
    EXPECT_TRUE(overlay.isVisible());
    QTest::mouseClick(shown.back()->CloseButton(), Qt::LeftButton);
    EXPECT_FALSE(overlay.isVisible());
  }
  EXPECT_NE(shown[0], shown[1]);
  // The hooks hold references to locals of this test, so they are dropped before those go out of
  // scope.
  SetClassCourseShellHooks({});
}

TEST(QuestionsDialogTest, WithoutAMainWindowTheAboutButtonDoesNothing) {
  QWidget holder;
  int opened = 0;
  // main_window stays unset while show_shadow_form is set, so a count of 0 shows that the button
  // stops for want of a window and not for want of the dialog hook.
  ClassCourseShellHooks hooks;
  hooks.show_shadow_form = [&opened](QWidget* content) {
    ++opened;
    // Content comes without a parent, so the hook has to dispose of it if it is ever called.
    delete content;
  };
  auto* page = new ClassCourseManagementEntranceForm(&holder, hooks);
  holder.show();
  QTest::mouseClick(page->Frame()->findChild<QPushButton*>(QStringLiteral("btn_about")),
                    Qt::LeftButton);
  EXPECT_EQ(opened, 0);
  SetClassCourseShellHooks({});
}

}  // namespace
