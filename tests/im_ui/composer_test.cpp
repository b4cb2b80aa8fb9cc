// The composer with its emoji panel and the screen-capture overlay, driven by keys and
// clicks: limits in UTF-16 units, the Return keys, pictures from a file, the clipboard
// and the screen, emoji, voice recording.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

#include <set>
#include <thread>

#include "common/style_sheet.h"
#include "im/emoji_catalogue.h"
#include "im/ui/capture_screen.h"
#include "ui/composer_text_edit.h"
#include "im/ui/emoji_form.h"
#include "im/ui/sending_form.h"
#include "im_ui_test_util.h"
#include "ui/resource_init.h"

using namespace imuitest;

namespace {

// Runs a real SendingForm against a fake IM service and reads what the form did from that
// service's lists. Most tests start from this fixture, whose form is shown, focused and bound to
// stu1; keys and clicks go in through QTest, and the sent texts, recordings and clips come out in
// service. Inputs such as the chosen file, the screen and the microphone flag are set on the same
// object before the click that uses them. Delays pass when a test advances the manual clock, while
// effects that may arrive through the event loop are polled for. The clipboard and the style sheet
// belong to the whole application, not to one test.
class ComposerTest : public ::testing::Test {
 protected:
  ComposerTest() {
    form.SetSession("stu1", 0);
    form.resize(600, 200);
    form.show();
    form.text_edit()->setFocus();
  }
  // Key presses carrying the text (QTest's key table knows ASCII only).
  void Type(const QString& text) {
    // One event goes out for each UTF-16 unit, so a character outside the BMP would arrive as two
    // key presses, one per surrogate.
    for (const QChar c : text)
      QTest::sendKeyEvent(QTest::Click, form.text_edit(), Qt::Key_unknown, QString(c),
                          Qt::NoModifier);
  }
  // Counts image tags in the input's HTML, so pictures, screen captures and picked emoji add up in
  // the same number.
  int Images() const {
    return form.text_edit()->toHtml().count(QStringLiteral("<img"));
  }

  // The form is handed neither the service nor the clock, yet it works with both. They stand
  // before it so that they are built first and outlive it.
  FakeImService service;
  uitest::ManualClock clock;
  SendingForm form;
};

TEST_F(ComposerTest, LimitsAreCountedInUtf16Units) {
  // The bound lies between 1499 units, sent, and 1500, refused. The third row would reach 749 * 2
  // + 2 = 1500 and be refused if a Chinese character counted as two, and its UTF-8 form is longer
  // still. The last row is 749 + 376 = 1125 units, with high surrogates that have no partner.
  const struct {
    QString text;
    bool sent;
  } cases[] = {{QString(1499, QChar('a')), true},
               {QString(1500, QChar('a')), false},
               {QString(749, QChar(0x4E2D)) + QString::fromUtf8("😀"), true},  // 751 units
               {QString(749, QChar(0x4E2D)) + QString(376, QChar(0xD83D)), true}};
  for (const auto& c : cases) {
    service.rich_texts.clear();
    form.text_edit()->setPlainText(c.text);
    QTest::mouseClick(form.send_button(), Qt::LeftButton);
    EXPECT_EQ(service.rich_texts.size(), c.sent ? 1u : 0u) << c.text.size();
    EXPECT_EQ(form.text_edit()->toPlainText().isEmpty(), c.sent) << "a refused text stays";
    form.text_edit()->clear();
  }
  service.rich_texts.clear();
  QTest::mouseClick(form.send_button(), Qt::LeftButton);
  EXPECT_TRUE(service.rich_texts.empty()) << "nothing to send";
}

// Return sends with no modifier or with Shift. Ctrl+Return and the keypad's Enter each put a line
// break into the text instead.
TEST_F(ComposerTest, ReturnSendsCtrlReturnBreaksTheLineKeypadEnterStays) {
  Type("第一行");
  QTest::keyClick(form.text_edit(), Qt::Key_Return, Qt::ControlModifier);
  Type("second");
  EXPECT_TRUE(service.rich_texts.empty());
  QTest::keyClick(form.text_edit(), Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_TRUE(service.rich_texts.empty());
  // The first break comes from Ctrl+Return, the last one from the keypad's Enter.
  EXPECT_EQ(form.text_edit()->toPlainText(), QStringLiteral("第一行\nsecond\n"));
  QTest::keyClick(form.text_edit(), Qt::Key_Return, Qt::ShiftModifier);
  ASSERT_EQ(service.rich_texts.size(), 1u);
  // The trailing line break goes out with the message; the text is not trimmed before sending.
  EXPECT_EQ(service.rich_texts[0].plain, QStringLiteral("第一行\nsecond\n"));
  EXPECT_EQ(service.rich_texts[0].sessionId, "stu1");
  EXPECT_TRUE(form.text_edit()->toPlainText().isEmpty());
  Type("plain");
  QTest::keyClick(form.text_edit(), Qt::Key_Return);
  EXPECT_EQ(service.rich_texts.size(), 2u);
}

TEST_F(ComposerTest, ACommandIsConsumedAndOtherHashTextIsSent) {
  Type("#reading_setting");
  QTest::keyClick(form.text_edit(), Qt::Key_Return);
  EXPECT_TRUE(service.rich_texts.empty());
  // A command empties the input as a send does. Were it left there, the next text would be typed
  // after it.
  EXPECT_TRUE(form.text_edit()->toPlainText().isEmpty());
  Type("#hello");
  QTest::keyClick(form.text_edit(), Qt::Key_Return);
  EXPECT_EQ(service.rich_texts.size(), 1u);
}

TEST(ComposerSizeTest, ThumbnailAndSentSizes) {
  // The thumbnail keeps its proportions within 100 x 45: 200 x 50 is halved by its width, while 50
  // x 200 is scaled by 45 / 200, giving 11.25 and so 11 columns. The size to send shrinks 2000 x
  // 1500 by half to a width of 1000 and leaves the smaller pictures as they are.
  const struct {
    QSize picture, thumb, sent;
  } cases[] = {{{200, 50}, {100, 25}, {200, 50}},
               {{50, 200}, {11, 45}, {50, 200}},
               {{2000, 1500}, {60, 45}, {1000, 750}}};
  for (const auto& c : cases) {
    EXPECT_EQ(SendingForm::ThumbnailSize(c.picture), c.thumb) << c.picture.width();
    EXPECT_EQ(SendingForm::SentSize(c.picture), c.sent) << c.picture.width();
  }
}

TEST_F(ComposerTest, PictureFromAFileIsStoredTwiceAndSentAlone) {
  service.chosen_file = WritePicture(2000, 1500);
  QTest::mouseClick(form.image_button(), Qt::LeftButton);
  ASSERT_EQ(Images(), 1);
  QTest::keyClick(form.text_edit(), Qt::Key_Return);
  ASSERT_EQ(service.rich_texts.size(), 1u) << "a picture alone counts as one unit";
  const QString html = service.rich_texts[0].html;
  // Five is the length of src=" so start is the first character of the path, which runs to the
  // next quote.
  const int start = html.indexOf("src=\"") + 5;
  const QString thumb = html.mid(start, html.indexOf('"', start) - start);
  ASSERT_TRUE(thumb.endsWith("temp_thumb.png")) << thumb.toStdString();
  EXPECT_EQ(QImage(thumb).size(), QSize(60, 45));
  QString full = thumb;
  // The message's HTML names the thumbnail; the larger picture lies beside it under the same name
  // without the suffix, temp.png for temp_thumb.png. The replacement covers the whole path, so the
  // folder's name must not contain the suffix either.
  full.replace("_thumb", "");
  EXPECT_EQ(QImage(full).size(), QSize(1000, 750));

  // A cancelled dialog and a file that is no picture insert nothing.
  service.chosen_file.clear();
  QTest::mouseClick(form.image_button(), Qt::LeftButton);
  // The name ends like a picture's, but the content is text, so the refusal has to come from
  // reading the file.
  service.chosen_file = WriteFile("not.png", "text");
  QTest::mouseClick(form.image_button(), Qt::LeftButton);
  // The send above emptied the input, so the count starts from zero here.
  EXPECT_EQ(Images(), 0);
}

TEST_F(ComposerTest, CtrlVPutsThePictureBeforeTheText) {
  // The clipboard takes ownership of the data in setMimeData, so it is allocated here and not
  // deleted.
  auto* mime = new QMimeData;
  QImage image(200, 50, QImage::Format_RGB32);
  image.fill(Qt::green);
  mime->setImageData(image);
  mime->setText("caption");
  QApplication::clipboard()->setMimeData(mime);
  QTest::keyClick(form.text_edit(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Images(), 1);
  // U+FFFC is the character Qt keeps in a document's text in place of an inline image. It shows
  // where the picture stands relative to the caption.
  EXPECT_EQ(form.text_edit()->toPlainText(), QString(QChar(0xFFFC)) + "caption");

  QApplication::clipboard()->setText("only text");
  QTest::keyClick(form.text_edit(), Qt::Key_V, Qt::ControlModifier);
  // This is still the picture of the first paste; a clipboard with text alone adds none.
  EXPECT_EQ(Images(), 1);
}

// The refusal's box, new since `before`, showing `text`.
bool RefusalShown(const std::set<QWidget*>& before, const QString& text) {
  // Polls, since the box need not be up when the key press returns. A box counts if it is visible,
  // was not there before, and has a label at any depth whose text matches exactly.
  return uitest::WaitUntil([&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible() || !w->inherits("MsgBox") || before.count(w)) continue;
      for (QLabel* label : w->findChildren<QLabel*>())
        if (label->text() == text) return true;
    }
    return false;
  });
}

// Take this snapshot before the action that should be refused: a box already in the set is skipped
// by RefusalShown, so one left from an earlier round cannot pass for the new one.
std::set<QWidget*> ShownBoxes() {
  std::set<QWidget*> boxes;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->inherits("MsgBox")) boxes.insert(w);
  return boxes;
}

// A teacher's long text, lines of Chinese and Latin, with a character outside the BMP
// where the input stops laying out a paste that follows one typed character.
QString LongText(int units) {
  QString text;
  // Whole lines are added until the length is reached or passed, then the text is cut to exactly
  // the units asked for.
  for (int line = 0; text.size() < units; ++line)
    text += QStringLiteral("第%1行：黑棋先走，white to play\n").arg(line);
  text.truncate(units);
  // The pair takes the last two units within kShownUnits. One character typed in front moves it by
  // one, so its high half is the last unit within the bound and its low half the first one beyond
  // it. The text must be at least kShownUnits long for these positions to exist.
  text[ComposerTextEdit::kShownUnits - 2] = QChar(0xD83D);
  text[ComposerTextEdit::kShownUnits - 1] = QChar(0xDE00);
  return text;
}

TEST_F(ComposerTest, AHugePasteIsKeptWholeRefusedAndSendsOnceTrimmed) {
  ComposerTextEdit* edit = form.text_edit();
  const QString megabyte = LongText(1000000);
  const struct {
    const char* how;
    QKeySequence keys;
  } pastes[] = {{"Ctrl+V", QKeySequence(Qt::CTRL + Qt::Key_V)},
                {"Shift+Insert", QKeySequence(Qt::SHIFT + Qt::Key_Insert)}};
  for (const auto& paste : pastes) {
    SCOPED_TRACE(paste.how);
    QApplication::clipboard()->setText(megabyte);
    Type("前");
    QTest::keySequence(edit, paste.keys);
    // Held whole, while the input lays out no more than its bound.
    EXPECT_EQ(edit->WholeText(), "前" + megabyte);
    // The extra unit is the character typed before the paste.
    EXPECT_EQ(edit->WholeLength(), megabyte.size() + 1);
    // The two extra characters are the fold mark, which takes one position, and the closing
    // paragraph separator that characterCount includes.
    EXPECT_LE(edit->document()->characterCount(), ComposerTextEdit::kShownUnits + 2);
    EXPECT_EQ(edit->fold_count(), 1);
    const QString shown = edit->toPlainText();
    // The last character shown is the fold mark, so the one before it is the last unit of visible
    // text. A high surrogate there would have lost its low half to the fold.
    EXPECT_FALSE(shown.at(shown.size() - 2).isHighSurrogate()) << "a character cut in two";

    // Refused, and kept as it was.
    const std::set<QWidget*> before = ShownBoxes();
    // The boxes were noted just before this key, so a box found afterwards belongs to this
    // refusal.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(service.rich_texts.empty());
    EXPECT_TRUE(RefusalShown(before, SendingForm::tr("CHAT_FORM_CLOSE_MSG_1")));
    EXPECT_EQ(edit->WholeText(), "前" + megabyte);

    // A copy of all of it gives all of it back.
    QApplication::clipboard()->clear();
    // The clipboard was emptied first, since it still held the pasted text, which could pass for a
    // copy.
    QTest::keySequence(edit, QKeySequence::SelectAll);
    QTest::keySequence(edit, QKeySequence::Copy);
    EXPECT_EQ(QApplication::clipboard()->text(), "前" + megabyte);

    // Deleted, and undone.
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(edit->WholeLength(), 0);
    QTest::keySequence(edit, QKeySequence::Undo);
    // Undo has to bring back the text held behind the mark as well as the mark itself.
    EXPECT_EQ(edit->WholeText(), "前" + megabyte);
    QTest::keySequence(edit, QKeySequence::SelectAll);
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_TRUE(edit->toPlainText().isEmpty());
  }

  // Trimmed to what the fold holds: sent as the text it holds, whole.
  const QString tail = QString(1000, QChar(0x68CB));
  // The x's fill the visible part exactly, so the fold holds the tail and nothing else.
  QApplication::clipboard()->setText(QString(ComposerTextEdit::kShownUnits, 'x') + tail);
  QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  ASSERT_EQ(edit->fold_count(), 1);
  // The cursor stands after the mark, which is one character wide. One step left puts it between
  // the x's and the mark, so the selection back to the start takes the x's and spares the fold.
  QTest::keyClick(edit, Qt::Key_Left);
  QTest::keySequence(edit, QKeySequence::SelectStartOfDocument);
  QTest::keyClick(edit, Qt::Key_Delete);
  Type("好");
  EXPECT_EQ(edit->WholeText(), "好" + tail);
  // What remains is 1 + 1000 = 1001 units, under the limit, so the same input that was refused
  // before is now sent.
  QTest::keyClick(edit, Qt::Key_Return);
  // Exactly one message also shows that neither refused paste was sent later.
  ASSERT_EQ(service.rich_texts.size(), 1u);
  EXPECT_EQ(service.rich_texts[0].plain, "好" + tail);
  // The HTML carries the held text itself, not just a mark standing for it.
  EXPECT_TRUE(service.rich_texts[0].html.contains(tail));
  EXPECT_TRUE(edit->toPlainText().isEmpty());

  // Typed after a fold, text stays text.
  QApplication::clipboard()->setText(megabyte);
  QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  Type("后");
  EXPECT_EQ(edit->WholeText(), megabyte + "后");
  EXPECT_EQ(edit->fold_count(), 1);
}

TEST_F(ComposerTest, EmojiPickGoesIntoTheInputAndClosesThePanel) {
  // The panel's cells are checked further down; an empty catalogue would make those checks
  // meaningless, so the test stops here.
  ASSERT_FALSE(EmojiCatalogue::GetInstance()->GetEmojiList().empty());
  QTest::mouseClick(form.emoji_button(), Qt::LeftButton);
  EmojiForm* panel = form.emoji_form();
  ASSERT_TRUE(panel->isVisible());
  const auto& cells = panel->cells();
  ASSERT_GE(cells.size(), 16u);
  int row, column, rs, cs;
  // The grid has 15 columns: cell 14 is the last of row 0 and cell 15 opens row 1. The two spans
  // are filled in by the call but not checked.
  panel->grid()->getItemPosition(panel->grid()->indexOf(cells[14]), &row, &column, &rs, &cs);
  EXPECT_EQ(row, 0);
  EXPECT_EQ(column, 14);
  panel->grid()->getItemPosition(panel->grid()->indexOf(cells[15]), &row, &column, &rs, &cs);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(column, 0);

  QTest::mouseClick(cells[1], Qt::RightButton);
  // Twice the 50 ms a pick takes, so a right click that started one would have closed the panel by
  // now.
  clock.Advance(100);
  EXPECT_TRUE(panel->isVisible());
  QTest::mouseClick(cells[1], Qt::LeftButton);
  EXPECT_EQ(Images(), 0) << "the pick comes 50 ms later";
  clock.Advance(50);
  EXPECT_FALSE(panel->isVisible());
  ASSERT_EQ(Images(), 1);
  EXPECT_TRUE(form.text_edit()->toHtml().contains("res/emoji/"));
  Type("好");
  QTest::keyClick(form.text_edit(), Qt::Key_Return);
  ASSERT_EQ(service.rich_texts.size(), 1u);
  // The emoji takes one unit in the plain text, and the typed character is the other.
  EXPECT_EQ(service.rich_texts[0].plain.size(), 2);
}

TEST_F(ComposerTest, EmojiPanelClearsLeftoverHighlightsAfterShowing) {
  EmojiForm* panel = form.emoji_form();
  QTest::mouseClick(form.emoji_button(), Qt::LeftButton);
  LabelEmoji* cell = panel->cells().at(0);
  // The event is sent straight to the cell, and no matching Leave follows, so the highlight is
  // still set when the panel hides.
  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(cell, &enter);
  ASSERT_TRUE(cell->hovered());
  QTest::mouseClick(form.emoji_button(), Qt::LeftButton);  // hides
  EXPECT_FALSE(panel->isVisible());
  QTest::mouseClick(form.emoji_button(), Qt::LeftButton);
  // The highlight is checked 150 ms after the panel is shown again, not right at the click.
  clock.Advance(150);
  EXPECT_FALSE(cell->hovered());
}

TEST_F(ComposerTest, ScreenCaptureInsertsTheSelectedPart) {
  QImage screen(800, 600, QImage::Format_RGB32);
  screen.fill(Qt::white);
  service.screen = QPixmap::fromImage(screen);
  QTest::mouseClick(form.cut_button(), Qt::LeftButton);
  CaptureScreen* overlay = form.capture();
  ASSERT_NE(overlay, nullptr);
  ASSERT_TRUE(overlay->isVisible());
  // The drag runs up and to the left, so the press point becomes the bottom-right corner. The
  // larger coordinates are exclusive: 200 and 150 end the selection at column 199 and row 149,
  // which makes it 100 x 50.
  QTest::mousePress(overlay, Qt::LeftButton, Qt::NoModifier, QPoint(200, 150));
  QTest::mouseMove(overlay, QPoint(100, 100));
  QTest::mouseRelease(overlay, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
  EXPECT_EQ(overlay->selection(), QRect(QPoint(100, 100), QPoint(199, 149)));
  QTest::mouseClick(overlay->tool_bar()->confirm_button(), Qt::LeftButton);
  EXPECT_FALSE(overlay->isVisible());
  ASSERT_EQ(Images(), 1);

  // A second capture replaces the first overlay; Escape delivers nothing.
  QPointer<CaptureScreen> first(overlay);
  QTest::mouseClick(form.cut_button(), Qt::LeftButton);
  // The QPointer turns null when its widget is destroyed, so the first overlay is really gone.
  // From here on the overlay has to be fetched through form.capture().
  EXPECT_TRUE(first.isNull());
  QTest::keyClick(form.capture(), Qt::Key_Escape);
  EXPECT_FALSE(form.capture()->isVisible());
  // Return before any selection gives an empty picture, which is refused.
  QTest::mouseClick(form.cut_button(), Qt::LeftButton);
  QTest::keyClick(form.capture(), Qt::Key_Return);
  // The one picture is from the first capture; neither Escape nor the empty selection added
  // another.
  EXPECT_EQ(Images(), 1);
}

TEST_F(ComposerTest, VoiceRecordingSendsLongEnoughClipsOfTheCurrentSession) {
  // The form has registered its callbacks by now, before any recording starts. The test calls them
  // later in the service's place.
  ASSERT_EQ(service.capture_observers.size(), 1u);
  QTest::mousePress(form.voice_button(), Qt::LeftButton);
  ASSERT_EQ(service.capture_starts, std::vector<std::string>{"stu1"});
  QLabel* indicator = form.recording_indicator();
  ASSERT_NE(indicator, nullptr);
  EXPECT_TRUE(indicator->isVisible());
  std::vector<QString> frames;
  // A frame lasts 300 ms and there are four, so the fifth step comes back to the first.
  for (int i = 0; i < 5; ++i) {
    clock.Advance(300);
    frames.push_back(indicator->objectName());
  }
  EXPECT_EQ(frames, (std::vector<QString>{"lb_voice_recording_1", "lb_voice_recording_2",
                                          "lb_voice_recording_3", "lb_voice_recording_4",
                                          "lb_voice_recording_1"}));
  QTest::mouseRelease(form.voice_button(), Qt::LeftButton);
  EXPECT_EQ(service.capture_stops, std::vector<std::string>{"stu1"});
  // The service's stop may come from its time-limit thread.
  auto stopped = service.capture_observers[0].stopped;
  // The join ends the callback's thread, but widgets belong to the GUI thread, so the hiding may
  // still be waiting in its event queue. That is why the next line polls.
  std::thread([stopped] { stopped(); }).join();
  ASSERT_TRUE(uitest::WaitUntil([&] { return !indicator->isVisible(); }));

  auto done = service.capture_observers[0].done;
  // A clip has to be over 500 to be sent: 500 is dropped and 501 goes out. The clip of stu2 is
  // long enough but is dropped because the form is on stu1.
  done("stu1", "/tmp/a.aac", 500);
  done("stu2", "/tmp/b.aac", 3000);
  EXPECT_TRUE(service.audios.empty()) << "too short, and another session";
  done("stu1", "/tmp/c.aac", 501);
  ASSERT_EQ(service.audios.size(), 1u);
  EXPECT_EQ(service.audios[0].path, "/tmp/c.aac");
}

TEST_F(ComposerTest, NoMicrophoneShowsNoIndicatorButStillStops) {
  service.has_microphone = false;
  QTest::mousePress(form.voice_button(), Qt::LeftButton);
  QTest::mouseRelease(form.voice_button(), Qt::LeftButton);
  // Both are accepted: an indicator that was not created and one that stays hidden.
  EXPECT_TRUE(form.recording_indicator() == nullptr || !form.recording_indicator()->isVisible());
  EXPECT_EQ(service.capture_stops.size(), 1u);
}

TEST(CaptureMathTest, HandlesResizeMoveAndToolBar) {
  // The overlay takes its picture from this service's screen without being handed the service, so
  // both are set up before it is built.
  FakeImService service;
  QImage screen(1920, 1080, QImage::Format_RGB32);
  screen.fill(Qt::gray);
  service.screen = QPixmap::fromImage(screen);
  CaptureScreen overlay;
  overlay.show();
  QTest::mousePress(&overlay, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
  QTest::mouseRelease(&overlay, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
  // A press and release on one spot selects a single pixel, not an empty rectangle.
  EXPECT_EQ(overlay.selection().size(), QSize(1, 1));

  CaptureScreen drag;
  drag.show();
  QTest::mousePress(&drag, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
  // No move event comes in between; the release alone sets the far corner.
  QTest::mouseRelease(&drag, Qt::LeftButton, Qt::NoModifier, QPoint(200, 150));
  ASSERT_EQ(drag.selection(), QRect(QPoint(100, 100), QPoint(199, 149)));
  // Handle 1 is the top-left corner and 4 the bottom-right; 0 means that the point is on no
  // handle.
  EXPECT_EQ(drag.HandleAt(QPoint(100, 100)), 1);
  EXPECT_EQ(drag.HandleAt(QPoint(199, 149)), 4);
  EXPECT_EQ(drag.HandleAt(QPoint(150, 120)), 0);
  // The top-left handle dragged past the bottom-right corner turns the rectangle over.
  QTest::mousePress(&drag, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
  QTest::mouseMove(&drag, QPoint(300, 250));
  QTest::mouseRelease(&drag, Qt::LeftButton, Qt::NoModifier, QPoint(300, 250));
  // The corner that stays has its exclusive edge at (200, 150), which becomes the new top-left.
  // The dragged one at (300, 250) ends the selection at (299, 249).
  EXPECT_EQ(drag.selection(), QRect(QPoint(200, 150), QPoint(299, 249)));
  // repaint paints at once, so the check after it sees whether painting changed the selection.
  drag.repaint();
  EXPECT_EQ(drag.selection(), QRect(QPoint(200, 150), QPoint(299, 249))) << "kept";
  // Moved against the right edge, it ends on the last column.
  QTest::mousePress(&drag, Qt::LeftButton, Qt::NoModifier, QPoint(250, 200));
  QTest::mouseMove(&drag, QPoint(5000, 200));
  QTest::mouseRelease(&drag, Qt::LeftButton, Qt::NoModifier, QPoint(5000, 200));
  EXPECT_EQ(drag.selection().right(), 1919);
  // The selection is shifted back as a whole, to columns 1820 to 1919, not cut at the edge.
  EXPECT_EQ(drag.selection().width(), 100);
  // A press outside the selection starts nothing new.
  QTest::mousePress(&drag, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  EXPECT_EQ(drag.state(), CaptureScreen::kMoved);
  QTest::mouseRelease(&drag, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));

  // Normally the bar goes 10 below the point and starts 172 to its left: 497 - 172 = 325. For x =
  // 100 that would be -72, off the screen, so the bar goes 10 to the right of the point instead,
  // here at the top edge.
  EXPECT_EQ(CaptureScreen::ToolBarPosition(QPoint(497, 397), QRect(0, 0, 1920, 1080)),
            QPoint(325, 407));
  EXPECT_EQ(CaptureScreen::ToolBarPosition(QPoint(100, 30), QRect(0, 0, 1920, 1080)),
            QPoint(110, 0));

  bool delivered = false;
  QObject::connect(&drag, &CaptureScreen::SignalCompleteCature, [&] { delivered = true; });
  // A right click outside the selection closes the overlay without handing over a picture,
  // although a selection exists.
  QTest::mouseClick(&drag, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
  EXPECT_FALSE(drag.isVisible());
  EXPECT_FALSE(delivered);
}

}  // namespace

// A long paste's fold mark stands in its line as a word of it, in the program's own look
// (its font's lines overlap: a negative leading): the line that holds it rises no higher
// and is no taller than the lines of text above it, so the mark is no higher than their
// words and covers none of the line above; it begins where the text before it ends and
// stays within the input.
TEST_F(ComposerTest, AFoldMarkStandsInItsLineAsAWordOfIt) {
  ASSERT_TRUE(LoadStyleSheet(kDefaultStyleSheet));
  ComposerTextEdit* edit = form.text_edit();
  // None of the texts has a line break, so each is a single block whose lines come from wrapping,
  // and the line above the mark is in the same layout. They are 5000, 5000 and 14 * 400 = 5600
  // units long, enough to be folded.
  const struct {
    const char* what;
    QString text;
  } pastes[] = {{"after words on the last line", QString("word ").repeated(1000)},
                {"on a line of its own", QString(5000, QChar(0x68CB))},
                {"after Chinese sentences", QString::fromUtf8("老师好，这是一段很长的文字。").repeated(400)}};
  for (const auto& paste : pastes) {
    SCOPED_TRACE(paste.what);
    edit->clear();
    QApplication::clipboard()->setText(paste.text);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(edit->fold_count(), 1);
    QTextDocument* document = edit->document();
    // The last position is the closing paragraph separator and the mark stands just before it:
    // with 12 characters, the separator is at 11 and the mark at 10.
    const int fold = document->characterCount() - 2;
    const QTextBlock block = document->findBlock(fold);
    const QTextLayout* layout = block.layout();
    // The layout counts from the start of its block, so the document position is made relative
    // here and in the calls below.
    const QTextLine line = layout->lineForTextPosition(fold - block.position());
    // Without a line above there would be nothing to compare the mark's line with.
    ASSERT_GE(line.lineNumber(), 1);
    const QTextLine above = layout->lineAt(line.lineNumber() - 1);
    EXPECT_EQ(line.ascent(), above.ascent()) << "the mark raises its line's top";
    EXPECT_LE(line.height(), above.height()) << "the mark makes its line taller";
    // The cursor positions before and after the mark give its left and right edges.
    const qreal left = line.cursorToX(fold - block.position());
    const qreal right = line.cursorToX(fold - block.position() + 1);
    // A mark that opens its line has no text before it there, so the comparison is made only when
    // it stands further in.
    if (line.textStart() < fold - block.position()) {
      EXPECT_GE(left, line.cursorToX(fold - block.position() - 1));
    }
    EXPECT_LE(right, document->textWidth() - document->documentMargin());
  }
  // The style sheet was set for the whole application; clearing it lets later tests run without
  // it.
  qApp->setStyleSheet(QString());
}
