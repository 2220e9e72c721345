// fat.h: the FAT file system under the name the application's salvage includes it by.
#pragma once

#include "platform/media/fat.h"
