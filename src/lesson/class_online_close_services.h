#pragma once

#include <cstdint>
#include <functional>
#include <string>

// What the end and the close of a lesson reach outside the lesson folder besides the
// reports (ClassOnlineWindowServices): the shell's pages and the parts of the program
// that other folders provide. Start-up installs them; an empty one means that part is
// not in this program, and its step is skipped (the end notice with a line in the
// lesson log). Set and read on the UI thread.
struct ClassOnlineCloseServices {
  // Asks for the closed lesson's record, which opens its bill and evaluation forms.
  std::function<void(uint64_t course_id)> open_appraisal;
  // Closes the open device-check popup, if any.
  std::function<void()> close_device_check;
  // The main window after a lesson: leaves the settings page for the student address
  // book, refreshes any other page.
  std::function<void()> refresh_main_page;
  // Refreshes the page the main window shows, whichever it is (after a classroom).
  std::function<void()> refresh_current_page;
  // A custom IM message (content text, JSON attachment) into a one-to-one session,
  // shown in the teacher's chat too.
  std::function<void(const std::string& session_id, const std::string& content,
                     const std::string& attachment)>
      send_custom_message;
};

void SetClassOnlineCloseServices(ClassOnlineCloseServices services);
const ClassOnlineCloseServices& GetClassOnlineCloseServices();
