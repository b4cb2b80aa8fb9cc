/*
 * Clicks the buttons of the whiteboard tool bar and checks the signals and lesson commands that
 * follow, then fills the courseware note queue from several threads. A probe merges signals and
 * queued commands into one list of text, so a case compares a whole run of clicks with one
 * expected list. Tool bar cases build their own probes, whereas the note queue is a single shared
 * object, so its case counts from the length it finds.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <thread>
#include <utility>

#include "courseware/o2o_toolbar_form_ex.h"
#include "courseware/upload_courseware_note_manager.h"
#include "courseware_command_log.h"
#include "ui_o2o_toolbar_form.h"

namespace {

using cwtest::CommandLog;

// Records the tool bar's signals and the commands queued before each one, so that the
// order of signal and command is part of what a case checks.
struct ToolbarProbe {
  O2OToolbarFormEx bar;
  CommandLog log;
  std::vector<std::string> events;

  ToolbarProbe() {
    QObject::connect(&bar, &O2OToolbarFormEx::SignalDrawOperateType, [this](int type) {
      // The log is drained before the signal is added, which puts commands queued earlier ahead of
      // it. Clean gives "18()", "signal 3"; for blue the log is still empty here, and its command
      // is picked up later by Events().
      for (const std::string& c : log.TakeText()) events.push_back(c);
      events.push_back("signal " + std::to_string(type));
    });
  }
  std::vector<std::string> Events() {
    for (const std::string& c : log.TakeText()) events.push_back(c);
    // Hands over the list and leaves it empty, so a second call returns only what happened since.
    return std::exchange(events, {});
  }
};

TEST(WhiteboardToolbarTest, StartsRedWithoutTellingAnyone) {
  ToolbarProbe probe;
  EXPECT_TRUE(probe.bar.form()->radio_red->isChecked());
  EXPECT_TRUE(probe.Events().empty());
  EXPECT_EQ(probe.bar.form()->btn_clean->size(), QSize(56, 24));
  EXPECT_EQ(probe.bar.form()->write_color->size(), QSize(48, 13));
}

TEST(WhiteboardToolbarTest, EachChoiceSignalsTheCentreAndQueuesItsCommandInOrder) {
  struct Case {
    const char* name;
    std::function<QAbstractButton*(Ui::O2OToolbarForm*)> button;
    std::vector<std::string> events;
  };
  const std::vector<Case> cases = {
      {"blue", [](Ui::O2OToolbarForm* f) { return f->radio_blue; }, {"signal 2", "4(\"0097db\")"}},
      {"black",
       [](Ui::O2OToolbarForm* f) { return f->radio_black; },
       {"signal 0", "4(\"000000\")"}},
      // Already selected at the start: clicking it still repeats both.
      {"red", [](Ui::O2OToolbarForm* f) { return f->radio_red; }, {"signal 1", "4(\"ff0000\")"}},
      {"clean", [](Ui::O2OToolbarForm* f) { return f->btn_clean; }, {"18()", "signal 3"}},
      {"undo", [](Ui::O2OToolbarForm* f) { return f->btn_goback; }, {"16()", "signal 4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolbarProbe probe;
    QTest::mouseClick(c.button(probe.bar.form()), Qt::LeftButton);
    EXPECT_EQ(probe.Events(), c.events);
  }
}

TEST(WhiteboardToolbarTest, CleanAndUndoKeepTheSelectedColour) {
  ToolbarProbe probe;
  QTest::mouseClick(probe.bar.form()->radio_blue, Qt::LeftButton);
  QTest::mouseClick(probe.bar.form()->btn_clean, Qt::LeftButton);
  QTest::mouseClick(probe.bar.form()->btn_goback, Qt::LeftButton);
  EXPECT_TRUE(probe.bar.form()->radio_blue->isChecked());
  EXPECT_FALSE(probe.bar.form()->radio_red->isChecked());
  EXPECT_EQ(probe.Events(), (std::vector<std::string>{"signal 2", "4(\"0097db\")", "18()",
                                                      "signal 3", "16()", "signal 4"}));
}

TEST(CoursewareNoteQueueTest, KeepsNotesInArrivalOrderFromAnyThread) {
  UploadCoursewareNoteManager* queue = UploadCoursewareNoteManager::GetInstance();
  EXPECT_EQ(queue, UploadCoursewareNoteManager::GetInstance());
  // Notes may already be queued, so positions below are relative to this length.
  const size_t before = queue->PendingNotes().size();
  One2OneCoursewareNote first;
  first.file_name = "a.jpeg";
  first.page_index = 1;
  first.course_id = 7;
  queue->PushUploadTask(first);
  constexpr int kThreads = 4, kEach = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([queue, t] {
      for (int i = 0; i < kEach; ++i) {
        One2OneCoursewareNote note;
        // Packs thread and sequence into one number: thread 2's seventh note is 2006, which splits
        // back into 2 and 6. This works only while kEach is at most 1000.
        note.page_index = t * 1000 + i;
        queue->PushUploadTask(note);
      }
    });
  for (std::thread& t : threads) t.join();
  queue->SlotUploadImage();  // takes nothing off the queue
  const std::vector<One2OneCoursewareNote> notes = queue->PendingNotes();
  ASSERT_EQ(notes.size(), before + 1 + kThreads * kEach);
  EXPECT_EQ(notes[before].file_name, "a.jpeg");
  EXPECT_EQ(notes[before].course_id, 7);
  // Each thread's notes keep their own order.
  std::vector<int> last(kThreads, -1);
  // Threads may interleave freely, but each one's sequence must rise; starting from -1 lets number
  // 0 pass. With 200 notes and 50 possible numbers per thread, a strict rise also rules out
  // duplicates and losses.
  for (size_t i = before + 1; i < notes.size(); ++i) {
    const int t = notes[i].page_index / 1000, n = notes[i].page_index % 1000;
    EXPECT_GT(n, last[t]);
    last[t] = n;
  }
}

}  // namespace
