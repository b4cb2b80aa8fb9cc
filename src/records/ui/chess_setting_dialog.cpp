/*
 * Runs the board options window. BuildForm creates the widgets of all four kinds, ApplyKind names,
 * shows and sizes them for one kind, and the constructor then wires the signals and sets the
 * starting values. The widgets drive the state: a check box change goes through its slot to
 * SetOption, which updates flags_, then the settings store, then the callback, while a slider
 * change goes straight to the chat channel. The order in the constructor matters, because
 * ApplyKind works on pointers that BuildForm fills and sets the slider range that RefreshVolumes
 * needs.
 */
#include "records/ui/chess_setting_dialog.h"

#include <algorithm>

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QVBoxLayout>

#include "channel/lesson_channel_holder.h"
#include "common/global_setting.h"
#include "records/ui/dialog_parts.h"
#include "records/ui/record_form_style.h"
#include "ui/window_compositing.h"

namespace {

// The parent owns the box. The name set here lasts until ApplyKind replaces it with the one shared
// by all six boxes, so code cannot tell the boxes apart by object name afterwards.
QCheckBox* NamedCheckBox(const char* name, const QString& text, QWidget* parent) {
  auto* box = new QCheckBox(text, parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setCursor(Qt::PointingHandCursor);
  return box;
}

// The slider still has Qt's default range of 0 to 99 here; ApplyKind widens it before a volume is
// set.
QSlider* NamedSlider(const char* name, QWidget* parent) {
  auto* slider = new QSlider(Qt::Horizontal, parent);
  slider->setObjectName(QString::fromLatin1(name));
  return slider;
}

}  // namespace

// onChanged can run before the constructor returns, once for each option that is on, so whatever
// it captures must be ready by then. flags_ is not copied from flags: it starts all false and is
// filled through the boxes.
ChessSettingDialog::ChessSettingDialog(int kind, const SettingInfo& flags,
                                       ChangedCallback onChanged, QWidget* parent)
    : QDialog(parent), kind_(kind), on_changed_(std::move(onChanged)) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  MakeTranslucentCardWindow(this, this, 4);
  setModal(true);
  records_ui::InitRecordResources();
  BuildForm();
  ApplyKind();

  // Options start off; each one that is on is switched on through its box, which saves
  // it and reports it.
  connect(cb_music_, &QCheckBox::stateChanged, this, &ChessSettingDialog::SlotMusicStateChanged);
  connect(cb_mark_rule_, &QCheckBox::stateChanged, this,
          &ChessSettingDialog::SlotMarkRuleStateChanged);
  connect(cb_show_num_, &QCheckBox::stateChanged, this,
          &ChessSettingDialog::SlotShowNumStateChanged);
  connect(cb_show_last_red_, &QCheckBox::stateChanged, this,
          &ChessSettingDialog::SlotShowLastRedStateChanged);
  connect(cb_zouzi_tip_, &QCheckBox::stateChanged, this,
          &ChessSettingDialog::SlotZouZiTipStateChanged);
  connect(cb_last_point_, &QCheckBox::stateChanged, this,
          &ChessSettingDialog::SlotShowChessLastPoint);
  connect(mic_slider_, &QSlider::valueChanged, this, &ChessSettingDialog::SlotMicValueChanged);
  connect(audio_slider_, &QSlider::valueChanged, this, &ChessSettingDialog::SlotAudioValueChanged);
  connect(btn_cancel_, &QPushButton::clicked, this, &ChessSettingDialog::SlotClickedCancel);
  connect(btn_close_, &QPushButton::clicked, this, &ChessSettingDialog::SlotClickedClose);
  connect(btn_save_, &QPushButton::clicked, this, &ChessSettingDialog::SlotClickedSave);

  // Pairs each box with its starting value. With music and count on, the callback runs twice:
  // first with music alone set, then with both. Options that are off cause no save and no call, as
  // their boxes never change state.
  const struct {
    QCheckBox* box;
    bool on;
  } boxes[] = {{cb_music_, flags.music},       {cb_mark_rule_, flags.layoutMark},
               {cb_show_num_, flags.count},    {cb_show_last_red_, flags.lastMark},
               {cb_zouzi_tip_, flags.rangeTip}, {cb_last_point_, flags.lastTip}};
  // This has to follow the connects above, or the boxes would show as checked while flags_ stayed
  // false.
  for (const auto& b : boxes)
    if (b.on) b.box->setChecked(true);
  RefreshVolumes();
}

// Creates every widget whatever the kind, so the accessors and ApplyKind never meet a null
// pointer. The column runs from top to bottom: title, options, volumes, buttons, and a stretch
// that takes up spare height.
void ChessSettingDialog::BuildForm() {
  setObjectName(QStringLiteral("ChessSettingDialogUI"));
  // Hands back the title frame, its label and the close button through the three pointers; the
  // constructor and ApplyKind use them without a null check.
  QVBoxLayout* column = records_ui::BuildDialogColumn(this, QStringLiteral("设置"), &fr_title_,
                                                      &lb_title_, &btn_close_);

  fr_common_operation_ = records_ui::NamedFrame("fr_common_operation", this);
  v_chess_setting_ = new QVBoxLayout(fr_common_operation_);
  v_chess_setting_->setObjectName(QStringLiteral("v_chess_setting"));
  v_chess_setting_->setContentsMargins(0, 0, 0, 0);
  lb_chess_setting_ =
      records_ui::NamedLabel("lb_chess_setting", QStringLiteral("棋盘设置"), fr_common_operation_);
  lb_chess_setting_->setContentsMargins(30, 0, 0, 0);
  v_chess_setting_->addWidget(lb_chess_setting_);
  // Created without a parent; v_chess_setting_ adopts it in addLayout below. The boxes belong to
  // the frame, not to the grid.
  formLayout_ = new QGridLayout;
  formLayout_->setObjectName(QStringLiteral("formLayout"));
  formLayout_->setContentsMargins(30, 24, 0, 0);
  cb_music_ = NamedCheckBox("cb_music", QStringLiteral("棋子音效"), fr_common_operation_);
  cb_mark_rule_ = NamedCheckBox("cb_mark_rule", QStringLiteral("棋盘标尺"), fr_common_operation_);
  cb_show_num_ = NamedCheckBox("cb_show_num", QStringLiteral("显示手数"), fr_common_operation_);
  cb_show_last_red_ =
      NamedCheckBox("cb_show_last_red", QStringLiteral("最后一手红标"), fr_common_operation_);
  cb_zouzi_tip_ = NamedCheckBox("cb_zouzi_tip", QStringLiteral("走子提示"), fr_common_operation_);
  cb_last_point_ =
      NamedCheckBox("cb_last_point", QStringLiteral("最后一步箭头"), fr_common_operation_);
  // Row 0 serves both games, row 1 holds the Go pair and row 2 the chess pair. ApplyKind hides one
  // pair, and a grid row whose widgets are all hidden takes no height, so two rows remain in every
  // kind.
  formLayout_->addWidget(cb_music_, 0, 0);
  // The extra layout exists for its 30 px right margin, which keeps the second column off the edge
  // of the card.
  auto* rule_cell = new QHBoxLayout;
  rule_cell->setContentsMargins(0, 0, 30, 0);
  rule_cell->addWidget(cb_mark_rule_);
  formLayout_->addLayout(rule_cell, 0, 1);
  formLayout_->addWidget(cb_show_num_, 1, 0);
  formLayout_->addWidget(cb_show_last_red_, 1, 1);
  formLayout_->addWidget(cb_zouzi_tip_, 2, 0);
  formLayout_->addWidget(cb_last_point_, 2, 1);
  v_chess_setting_->addLayout(formLayout_);
  v_chess_setting_->addStretch();
  column->addWidget(fr_common_operation_);

  fr_device_ = records_ui::NamedFrame("fr_device", this);
  auto* device = new QVBoxLayout(fr_device_);
  device->setContentsMargins(30, 0, 30, 8);
  device->setSpacing(12);
  lb_audio_set_ = records_ui::NamedLabel("lb_audio_set", QStringLiteral("音量设置"), fr_device_);
  device->addWidget(lb_audio_set_);
  // The icon label has no text; ApplyKind gives it a fixed size and a style name. The stretch at
  // the end keeps icon and slider together on the left.
  auto* mic_row = new QHBoxLayout;
  mic_row->setSpacing(8);
  lb_mic_ = records_ui::NamedLabel("lb_mic", QString(), fr_device_);
  mic_slider_ = NamedSlider("mic_slider", fr_device_);
  mic_row->addWidget(lb_mic_);
  mic_row->addWidget(mic_slider_);
  mic_row->addStretch();
  device->addLayout(mic_row);
  auto* audio_row = new QHBoxLayout;
  audio_row->setSpacing(8);
  lb_audio_ = records_ui::NamedLabel("lb_audio", QString(), fr_device_);
  audio_slider_ = NamedSlider("audio_slider", fr_device_);
  audio_row->addWidget(lb_audio_);
  audio_row->addWidget(audio_slider_);
  audio_row->addStretch();
  device->addLayout(audio_row);
  column->addWidget(fr_device_);

  fr_bottom_button_ = records_ui::NamedFrame("fr_bottom_button", this);
  auto* buttons = new QHBoxLayout(fr_bottom_button_);
  buttons->setContentsMargins(80, 0, 80, 0);
  btn_cancel_ = records_ui::NamedButton("btn_cancel", QStringLiteral("取消"), fr_bottom_button_);
  btn_save_ = records_ui::NamedButton("btn_save", QStringLiteral("保存"), fr_bottom_button_);
  buttons->addWidget(btn_cancel_);
  buttons->addStretch();
  buttons->addWidget(btn_save_);
  column->addWidget(fr_bottom_button_);
  column->addStretch();
}

// Fits the built form to kind_. Kind 3, for example, is both Go and classroom: it shows the move
// number and red mark boxes, the section title and the volume frame, and is 287 px high. A kind
// outside 0 to 3 gets the chess boxes, the small height and the margins from BuildForm.
void ChessSettingDialog::ApplyKind() {
  // Named before anything is shown: a widget takes its style rule when first polished.
  fr_title_->setObjectName(QStringLiteral("fr_418"));
  btn_close_->setObjectName(QStringLiteral("btn_close_type_450"));
  btn_cancel_->setObjectName(QStringLiteral("btn_orange_type_401"));
  btn_save_->setObjectName(QStringLiteral("btn_orange_type_402"));
  for (QCheckBox* box : {cb_music_, cb_mark_rule_, cb_show_num_, cb_show_last_red_,
                         cb_zouzi_tip_, cb_last_point_})
    box->setObjectName(QStringLiteral("cb_setting_type_401"));
  lb_mic_->setObjectName(QStringLiteral("lb_mic_icon"));
  lb_audio_->setObjectName(QStringLiteral("lb_audio_icon"));
  mic_slider_->setObjectName(QStringLiteral("slider_device"));
  audio_slider_->setObjectName(QStringLiteral("slider_device"));
  lb_audio_set_->setObjectName(QStringLiteral("lb_text_151"));
  lb_chess_setting_->setObjectName(QStringLiteral("lb_text_151"));
  lb_title_->setObjectName(QStringLiteral("lb_text_465"));
  const bool go = kind_ == 1 || kind_ == 3;
  const bool classroom = kind_ == 2 || kind_ == 3;
  // Only the frame that ends the card rounds its bottom corners ("fr_7"); a frame with
  // another below it stays square ("fr_3"), or its corners would cut see-through notches
  // into the card's sides where the two meet.
  fr_common_operation_->setObjectName(QString::fromLatin1(classroom ? "fr_3" : "fr_7"));
  fr_device_->setObjectName(QString::fromLatin1(classroom ? "fr_7" : "fr_3"));
  fr_bottom_button_->setObjectName(QStringLiteral("fr_7"));
  // Hiding a box leaves its flag alone: an option of the other game that came in switched on stays
  // set in flags_ and goes to the callback with the rest.
  cb_show_num_->setVisible(go);
  cb_show_last_red_->setVisible(go);
  cb_zouzi_tip_->setVisible(!go);
  cb_last_point_->setVisible(!go);
  lb_chess_setting_->setVisible(classroom);
  fr_device_->setVisible(classroom);
  switch (kind_) {
    case 0:
      formLayout_->setContentsMargins(36, 38, 0, 0);
      formLayout_->setHorizontalSpacing(75);
      formLayout_->setVerticalSpacing(12);
      break;
    case 1:
      formLayout_->setContentsMargins(22, 24, 0, 0);
      formLayout_->setHorizontalSpacing(75);
      break;
    case 2:
    case 3:
      // Both classroom kinds show the section title above the options and the volume
      // frame below them, all in 137 px: the title off the strip, the second row of
      // options clear of the volume title.
      v_chess_setting_->setContentsMargins(0, 18, 0, 0);
      formLayout_->setContentsMargins(22, 14, 0, 0);
      formLayout_->setHorizontalSpacing(75);
      formLayout_->setVerticalSpacing(8);
      break;
    default:
      break;
  }
  // The heights are sums of the visible frames: 50 + 150 = 200 without volumes and 50 + 137 + 100
  // = 287 with them. The 86 px button frame is not counted because it is hidden below, so showing
  // it would need a taller dialog.
  const int height = classroom ? 287 : 200;
  setFixedSize(400, height);
  fr_title_->setFixedSize(400, 50);
  btn_cancel_->setFixedSize(90, 36);
  btn_save_->setFixedSize(90, 36);
  btn_close_->setFixedSize(15, 15);
  fr_bottom_button_->setFixedSize(400, 86);
  fr_bottom_button_->hide();
  // The options take the rest; in a classroom the volume frame takes its 100 px of it.
  fr_common_operation_->setFixedSize(400, height - 50 - (classroom ? 100 : 0));
  fr_device_->setFixedSize(400, 100);
  for (QCheckBox* box : {cb_mark_rule_, cb_music_, cb_zouzi_tip_, cb_last_point_})
    box->setFixedHeight(24);
  lb_mic_->setFixedSize(14, 19);
  lb_audio_->setFixedSize(14, 14);
  // The range must be in place before RefreshVolumes runs, since a slider clamps its value: with
  // the default maximum of 99, a volume of 200 would be cut to 99 and sent back to the channel.
  // The event filter feeds the click handling in eventFilter.
  for (QSlider* slider : {mic_slider_, audio_slider_}) {
    slider->setFixedSize(166, 20);
    slider->setRange(0, 255);
    slider->installEventFilter(this);
  }
  lb_audio_set_->setFixedHeight(20);

}

// Common path of the six option slots. option points into flags_, which is updated first so that
// the callback gets the new value together with the other five.
void ChessSettingDialog::SetOption(bool* option, const char* key, int state) {
  // A partially checked state has no true or false to save, so it changes nothing.
  if (state != Qt::Checked && state != Qt::Unchecked) return;
  *option = state == Qt::Checked;
  SetGlobalSettingValue(GetGlobalSetting(), key, *option ? "true" : "false");
  if (on_changed_) on_changed_(flags_);
}

// The six option slots differ just in the flag and the settings key they pair. Both must name the
// same option, or the value reported now and the one stored would disagree.
void ChessSettingDialog::SlotMusicStateChanged(int state) {
  SetOption(&flags_.music, kSettingChessMusic, state);
}
void ChessSettingDialog::SlotMarkRuleStateChanged(int state) {
  SetOption(&flags_.layoutMark, kSettingChessLayoutMark, state);
}
void ChessSettingDialog::SlotShowNumStateChanged(int state) {
  SetOption(&flags_.count, kSettingChessCount, state);
}
// The red mark on the last move goes to lastMark; the arrow of the last step, handled in
// SlotShowChessLastPoint, goes to lastTip. The two are easy to swap.
void ChessSettingDialog::SlotShowLastRedStateChanged(int state) {
  SetOption(&flags_.lastMark, kSettingChessLastMark, state);
}
void ChessSettingDialog::SlotZouZiTipStateChanged(int state) {
  SetOption(&flags_.rangeTip, kSettingChessRangeTip, state);
}
void ChessSettingDialog::SlotShowChessLastPoint(int state) {
  SetOption(&flags_.lastTip, kSettingChessLastTip, state);
}

// The channel is looked up again on each change, so the slider acts on the one current at that
// moment rather than on one remembered from construction.
void ChessSettingDialog::SlotMicValueChanged(int value) {
  if (auto channel = LessonChannelHolder::GetInstance()->GetChatChannel())
    channel->SetMicVolume(value);
}

void ChessSettingDialog::SlotAudioValueChanged(int value) {
  if (auto channel = LessonChannelHolder::GetInstance()->GetChatChannel())
    channel->SetSpeakerVolume(value);
}

// Runs at construction and at every show, to pick up volumes changed elsewhere while the dialog
// was hidden. Without a channel the sliders keep their positions. A setValue that moves a slider
// also fires its value slot, so the volume just read is written back to the channel.
void ChessSettingDialog::RefreshVolumes() {
  auto channel = LessonChannelHolder::GetInstance()->GetChatChannel();
  if (!channel) return;
  mic_slider_->setValue(channel->GetMicVolume());
  audio_slider_->setValue(channel->GetSpeakerVolume());
}

// Cancel undoes nothing: the changes were applied as they were made, and it ends the same way as
// the close button.
void ChessSettingDialog::SlotClickedCancel() { close(); }
void ChessSettingDialog::SlotClickedClose() { close(); }
// The save button sits in a frame that stays hidden: every change is already saved.
void ChessSettingDialog::SlotClickedSave() {}

// Reports the options even when none was changed, and does so before the base class hides the
// dialog.
void ChessSettingDialog::closeEvent(QCloseEvent* event) {
  if (on_changed_) on_changed_(flags_);
  QDialog::closeEvent(event);
}

// Position and volumes are renewed at each show, because the same dialog object is shown again
// after closing and its parent may have moved meanwhile.
void ChessSettingDialog::showEvent(QShowEvent* event) {
  records_ui::CenterOnParent(this);
  RefreshVolumes();
  QDialog::showEvent(event);
}

// Sees the events of both sliders before they do. The event is passed on after the value is set,
// so the slider still handles the press itself.
bool ChessSettingDialog::eventFilter(QObject* watched, QEvent* event) {
  auto* slider = qobject_cast<QSlider*>(watched);
  if (slider && (slider == mic_slider_ || slider == audio_slider_) &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton && slider->width() > 0) {
      // A click moves the handle straight under the pointer, by the style's own mapping:
      // the press then lands on the handle and starts a drag, where a handle placed
      // beside the pointer would make the slider page on and send more volumes.
      QStyleOptionSlider option;
      option.initFrom(slider);
      option.orientation = slider->orientation();
      // The handle's centre can travel the slider's width less one handle length. With a 16 px
      // handle on the 166 px slider the span is 150; a click at x = 58 gives position 58 - 8 = 50,
      // and 50 / 150 of 255 is 85. Positions off either end give the minimum or maximum, and the
      // max with 1 keeps the span positive.
      const int handle = slider->style()->pixelMetric(QStyle::PM_SliderLength, &option, slider);
      const int span = std::max(1, slider->width() - handle);
      const int value = QStyle::sliderValueFromPosition(
          slider->minimum(), slider->maximum(), mouse->pos().x() - handle / 2, span);
      // The slider's value slot hands the volume to the channel: once per change.
      if (value != slider->value()) slider->setValue(value);
    }
  }
  return QDialog::eventFilter(watched, event);
}
