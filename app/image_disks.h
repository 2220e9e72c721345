// image_disks.h: disks kept as floppy image files (raw FAT12 images, which dd writes to a
// real floppy and emulators and mtools read).
//
// - For a backup (--images DIR): disk n is DIR/diskN.img, formatted as a blank floppy of
//   --disk-size's kind when it is missing; an image that exists is offered as it is, and
//   the control's admission rules decide.
// - For reading (--images DIR, or image files named): every image (in DIR, every *.img and
//   *.ima) is a disk whose number is that of the volume it holds, so images may be named
//   and given in any order. The last disk is the one with the highest number.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/disks.h"
#include "app/options.h"

namespace app {

bool UsesImages(const DiskOptions& options);

// The images to read: those named, or every image (*.img, *.ima) in the folder, in name order.
std::vector<std::string> ImagesToRead(const DiskOptions& options);
// True for a name that ends in .img or .ima, in any case.
bool IsImageName(const std::string& path);

// Takes the values of --images into options: one folder, or (for reading) image files named
// one by one. The exit status of a usage error (said), or nothing.
std::optional<int> TakeImagesOption(Options& options, const std::vector<std::string>& values);

std::unique_ptr<Disks> MakeImageBackupDisks(const DiskOptions& options, const std::string& cutVolumesOf);
std::unique_ptr<Disks> MakeImageReadDisks(const DiskOptions& options, const std::string& name);

// Volumes of name beyond lastDisk in the images of a backup's folder belong to an older set
// (a later list or restore would take the highest for this set's last disk): with
// --overwrite each is removed from its image and the removal said, else a warning.
void SettleOlderImages(const Options& options, const std::string& name, int lastDisk);

// Images of a backup's folder beyond lastDisk (or not named as its disks) that cannot be
// read as FAT disks may hold an older set's later volumes, which nothing can remove: each
// is warned of.
void WarnUnreadableImages(const Options& options, int lastDisk);

// As FindSetName, over the volumes inside the images.
bool FindImageSetName(const DiskOptions& options, std::string& name);

}  // namespace app
