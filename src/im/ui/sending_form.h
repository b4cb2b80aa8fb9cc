#pragma once

#include "ui/my_menu.h"
#include "im/ui/emoji_form.h"
#include "im/ui/capture_screen.h"
#include "ui/composer_text_edit.h"
#include <QLabel>
#include <QPointer>
#include <QPixmap>
#include <QPoint>
#include <QWidget>

#include <string>

#include "base/weak_callback.h"

class CaptureScreen;
class ClockTimer;
class EmojiForm;
class MyMenu;
class QLabel;
class QPushButton;

// The composer under the chat: tool buttons (emoji, picture, screenshot, voice), the
// rich-text input and the send button. Return sends (Ctrl+Return breaks the line);
// a message holds fewer than 1500 UTF-16 units, each picture or emoji counting one. A
// longer text is refused and stays in the input, whole, however long a paste made it.
// Pictures are stored in the session's image folder twice: a thumbnail (within
// 100 × 45) that the input shows, and the picture sent (within 1000 × 1000).
class SendingForm : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  static constexpr int kMaxUnits = 1500;
  static constexpr int kRecordingFrameMs = 300;
  static constexpr int kShortestVoiceMs = 500;

  explicit SendingForm(QWidget* parent = nullptr);
  ~SendingForm() override;

  void SetSession(const std::string& session_id, int session_type);
  std::string session_id() const { return session_id_; }

  ComposerTextEdit* text_edit() const { return text_edit_; }
  QPushButton* send_button() const { return btn_submit_; }
  QPushButton* emoji_button() const { return btn_open_emoji_; }
  QPushButton* image_button() const { return btn_open_img_; }
  QPushButton* file_button() const { return btn_open_file_; }
  QPushButton* cut_button() const { return btn_cut_img_; }
  QPushButton* voice_button() const { return btn_voice_; }
  EmojiForm* emoji_form() const { return emoji_form_; }
  CaptureScreen* capture() const { return capture_; }
  QLabel* recording_indicator() const { return recording_; }
  MyMenu* context_menu() const { return menu_; }

  // Picture sizes: the thumbnail shown in the input, and the picture sent.
  static QSize ThumbnailSize(const QSize& picture);
  static QSize SentSize(const QSize& picture);

 public slots:
  void SlotClickedBtnSend();
  void SlotClickedBtnImg();
  void SlotClickedBtnFile();
  void SlotClickedBtnCutImg();
  void SlotClickedBtnEmoji();
  void SlotClickEmoji(std::wstring tag, std::string image_path);
  void SlotMixRichText(QPixmap picture);
  void SlotStartCaptureAudio();
  void SlotStopCaptureAudio();
  void SlotPlayAnimation();
  void SlotMenuRequest(QPoint pos);
  void SlotReadingSetting(bool on);

 signals:
  // A recording stopped; queued so that a stop from another thread touches widgets on
  // the UI thread only.
  void SignalRecordingStopped();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void PasteClipboard();
  void OnRecordingStopped();
  void OnRecordingDone(const std::string& session_id, const std::string& path, int duration);

  ComposerTextEdit* text_edit_ = nullptr;
  QPushButton* btn_open_emoji_ = nullptr;
  QPushButton* btn_open_img_ = nullptr;
  QPushButton* btn_open_file_ = nullptr;
  QPushButton* btn_cut_img_ = nullptr;
  QPushButton* btn_voice_ = nullptr;
  QPushButton* btn_submit_ = nullptr;
  QLabel* lb_tip_ = nullptr;
  // Windows of their own (and a label on the main window): the orderly exit may delete
  // them before the composer, so they are held by guarded pointers.
  QPointer<EmojiForm> emoji_form_;
  QPointer<CaptureScreen> capture_;
  QPointer<QLabel> recording_;
  ClockTimer* recording_timer_ = nullptr;
  QPointer<MyMenu> menu_;
  std::string session_id_;
  int session_type_ = 0;
  int frame_counter_ = 0;
};
