#pragma once

#include <functional>

// The threads that decode pictures for display: a few, so that one slow picture (a large
// one, or one that costs its decoder the most the intake lets through) never holds back
// the pictures after it. A task reaches the UI thread by a weak callback of its owner,
// which runs on the owner's loop. Tasks run in the order posted, as many at once as there
// are threads; as the application object is destroyed those not begun are dropped and
// those running are waited for.
void PostPictureDecode(std::function<void()> task);

// How many decodes run at once.
constexpr int kPictureDecodeThreads = 3;
