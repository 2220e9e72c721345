// image_disk.h: image disks under the name the application's salvage includes them by.
#pragma once

#include "platform/media/image_disk.h"
