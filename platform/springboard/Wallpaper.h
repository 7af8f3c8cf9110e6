#pragma once
// The device's wallpaper, drawn once: a deep blue to violet gradient with soft light spots.
#include "platform/objc/Object.h"

class UIImage;

objc::Strong<UIImage> makeWallpaper(double width, double height, double scale);
