// image_disks.h: disks kept as floppy image files (raw FAT12 images, which dd writes to a
// real floppy and emulators and mtools read).
//
// - For a backup (a folder DIR): disk n is DIR/diskN.img, formatted as a blank floppy of
//   the disks' kind when it is missing; an image that exists is offered as it is, and the
//   control's admission rules decide.
// - For reading (a folder DIR, or image files named): every image (in DIR, every *.img and
//   *.ima) is a disk whose number is that of the volume it holds, so images may be named
//   and given in any order. The last disk is the one with the highest number.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/disks.h"
#include "driver/notes.h"
#include "driver/settings.h"

namespace driver {

bool UsesImages(const DiskSettings& options);

// The images to read: those named, or every image (*.img, *.ima) in the folder, in name order.
std::vector<std::string> ImagesToRead(const DiskSettings& options);
// True for a name that ends in .img or .ima, in any case.
bool IsImageName(const std::string& path);

std::unique_ptr<Disks> MakeImageBackupDisks(const DiskSettings& options, Listener& listener,
                                            const std::string& cutVolumesOf);
std::unique_ptr<Disks> MakeImageReadDisks(const DiskSettings& options, const std::string& name,
                                          Listener& listener);

// Volumes of name beyond lastDisk in the images of a backup's folder belong to an older set
// (a later list or restore would take the highest for this set's last disk): with overwrite
// each is removed from its image and the removal told, else one warning.
void SettleOlderImages(const DiskSettings& options, bool overwrite, const std::string& name, int lastDisk,
                       Listener& listener);

// Images of a backup's folder beyond lastDisk (or not named as its disks) that cannot be
// read as FAT disks may hold an older set's later volumes, which nothing can remove: each
// is warned of.
void WarnUnreadableImages(const DiskSettings& options, int lastDisk, Listener& listener);

// As FindSetName, over the volumes inside the images.
bool FindImageSetName(const DiskSettings& options, std::string& name, Listener& listener);

}  // namespace driver
