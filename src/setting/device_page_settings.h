#pragma once

#include <array>

class QProgressBar;
class QSlider;
class QWidget;

// Texts and controls the microphone, speaker and camera pages have in common.
inline constexpr std::array<const char*, 6> kMicroHints = {
    "提示：",
    "如果没有声波浮动，您可以尝试以下几种方法：",
    "1．在麦克风的选项中，切换另一个设备试\n     试；",
    "2．如果麦克风有开关，请检测是否打开,是\n     否选择了正确的插孔；",
    "3．如果有新的设备连接但未显示在列表内，",
    "     请您："};
inline constexpr std::array<const char*, 6> kNimMicroHints = {
    "提示：",
    "如果没有声波浮动，您可以尝试以下几种方法：",
    "1．在麦克风的选项中，切换另一个设备试试",
    "2．如果麦克风有开关，请检测是否打开,\n  是否选择了正确的插孔；",
    "3．如果有新的设备连接但未显示在列表",
    "    内，请您："};
inline constexpr std::array<const char*, 6> kSpeakerHints = {
    "提示：",
    "如果听不见，您可以尝试以下几种方法：",
    "1．在顶部的扬声器列表中如果有更多候\n     选设备，则选择其他设备后重新播放\n     试听；",
    "2．若无更多设备，请确保耳机已正确插\n     入，返回上一步重新检测麦克风设备；",
    "3．如果有新的设备连接但未显示在列表",
    "     内，请您："};
inline constexpr std::array<const char*, 6> kCameraHints = {
    "提示：",
    "如果看不见，您可以尝试以下几种方法：",
    "1．请切换另一个摄像头设备再试试；",
    "2．请检查摄像头与电脑连接处是否有松动；",
    "3．如果有新的设备连接但未显示在列表",
    "     内，请您："};

// The volume slider (0 to 255, style "slider_volume").
QSlider* NewVolumeSlider(QWidget* page);
// The level bar (0 to 500, no text, 272 x 16, style "pro_weave").
QProgressBar* NewLevelBar(QWidget* page);
