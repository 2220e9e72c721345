// scratch_disks.h: the disks of a dry run.
//
// Each disk the control asks for is an empty simulated disk of the size that the real
// backup would be given (KnownDiskGeometry), in a private folder under $TMPDIR. When the
// next disk is asked for, the one before is emptied, so that no more than one disk's
// volume is ever kept; everything goes when the disks go. The control writes onto them as
// onto real ones, so the count of disks is the real backup's.
#pragma once

#include <memory>

#include "driver/disks.h"

namespace driver {

// For options whose disk geometry is known (a pile, or a size given).
std::unique_ptr<Disks> MakeScratchDisks(const DiskSettings& options, Listener& listener);

}  // namespace driver
