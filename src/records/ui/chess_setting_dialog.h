#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;
class QSlider;
class QVBoxLayout;

// The board's display options, one byte each.
struct SettingInfo {
  bool music = false;       // "chess_music", Go and chess
  bool layoutMark = false;  // "chess_layout_mark", Go and chess
  bool count = false;       // "chess_count", Go
  bool lastMark = false;    // "chess_last_mark", Go
  bool rangeTip = false;    // "chess_range_tip", chess
  bool lastTip = false;     // "chess_last_tip", chess
};

// The small modal dialog of the board options and, in a classroom, the lesson's microphone
// and speaker volumes. Every change takes effect at once: the option is saved in the
// settings store under its key as "true"/"false" and all six options go to the callback;
// a volume goes to the lesson's current chat channel (nothing happens without one).
// Closing calls the callback once more and only hides the dialog: its opener keeps it and
// shows it again. UI thread only.
class ChessSettingDialog : public QDialog {
  Q_OBJECT

 public:
  // Kinds: 0 one-to-one chess, 1 one-to-one Go, 2 classroom chess, 3 classroom Go.
  using ChangedCallback = std::function<void(SettingInfo)>;

  ChessSettingDialog(int kind, const SettingInfo& flags, ChangedCallback onChanged,
                     QWidget* parent = nullptr);

  const SettingInfo& flags() const { return flags_; }
  QCheckBox* musicBox() const { return cb_music_; }
  QCheckBox* markRuleBox() const { return cb_mark_rule_; }
  QCheckBox* showNumBox() const { return cb_show_num_; }
  QCheckBox* showLastRedBox() const { return cb_show_last_red_; }
  QCheckBox* zouZiTipBox() const { return cb_zouzi_tip_; }
  QCheckBox* lastPointBox() const { return cb_last_point_; }
  QSlider* micSlider() const { return mic_slider_; }
  QSlider* audioSlider() const { return audio_slider_; }
  QFrame* deviceFrame() const { return fr_device_; }
  QFrame* buttonFrame() const { return fr_bottom_button_; }
  QPushButton* closeButton() const { return btn_close_; }

 public slots:
  void SlotMusicStateChanged(int state);
  void SlotMarkRuleStateChanged(int state);
  void SlotShowNumStateChanged(int state);
  void SlotShowLastRedStateChanged(int state);
  void SlotZouZiTipStateChanged(int state);
  void SlotShowChessLastPoint(int state);
  void SlotMicValueChanged(int value);
  void SlotAudioValueChanged(int value);
  void SlotClickedCancel();
  void SlotClickedClose();
  void SlotClickedSave();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildForm();
  void ApplyKind();
  void SetOption(bool* option, const char* key, int state);
  void RefreshVolumes();

  int kind_;
  SettingInfo flags_;
  ChangedCallback on_changed_;

  QFrame* fr_title_ = nullptr;
  QLabel* lb_title_ = nullptr;
  QPushButton* btn_close_ = nullptr;
  QFrame* fr_common_operation_ = nullptr;
  QVBoxLayout* v_chess_setting_ = nullptr;
  QLabel* lb_chess_setting_ = nullptr;
  QGridLayout* formLayout_ = nullptr;
  QCheckBox* cb_music_ = nullptr;
  QCheckBox* cb_mark_rule_ = nullptr;
  QCheckBox* cb_show_num_ = nullptr;
  QCheckBox* cb_show_last_red_ = nullptr;
  QCheckBox* cb_zouzi_tip_ = nullptr;
  QCheckBox* cb_last_point_ = nullptr;
  QFrame* fr_device_ = nullptr;
  QLabel* lb_audio_set_ = nullptr;
  QLabel* lb_mic_ = nullptr;
  QLabel* lb_audio_ = nullptr;
  QSlider* mic_slider_ = nullptr;
  QSlider* audio_slider_ = nullptr;
  QFrame* fr_bottom_button_ = nullptr;
  QPushButton* btn_cancel_ = nullptr;
  QPushButton* btn_save_ = nullptr;
};
