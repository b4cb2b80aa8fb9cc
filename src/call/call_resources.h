#pragma once

class QWidget;

// The call windows' pictures, compiled into the call library.
inline constexpr const char* kCallWavePicture = ":/res/images/image_call/call_wave.gif";
inline constexpr const char* kHeadMaskPicture = ":/res/images/image_head/head_mask_circle.svg";

// Registers the call library's pictures and style sheet; further calls do nothing.
void InitCallResources();
// Puts the call windows' style rules on `window`, over the application's sheet.
void ApplyCallStyleSheet(QWidget* window);
