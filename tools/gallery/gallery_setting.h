#pragma once

#include <QString>

// The settings page, the device-check popup on each of its tabs and the about page, over
// the Agora stand-in. With a screenshot path "dir/name.png" it saves
// "dir/name_settings.png", "dir/name_device_micro.png", "..._device_speaker.png",
// "..._device_camera.png" and "..._about.png", then quits.
int RunSettingGallery(const QString& screenshot);
