#pragma once
// A VFS over the system's own that stops the process at a chosen write, sync
// or truncation of any database file, for checking what a killed process or a
// power cut leaves on the disk. Installed only in a forked child.
//
// A kill keeps every byte written before the cut. A power cut keeps only what
// each file had at its last sync: the bytes written since are put back as
// they were before the process stops.

#include <cstdint>
#include <string>

namespace pdv::testing {

struct CutPlan {
  std::int64_t cut_before = -1;  // the operation (counted from 0) that never happens; -1: none
  bool power_cut = false;
};

// Becomes the default VFS of this process.
void install_cutting_vfs(CutPlan plan);

// One letter per operation so far, in order: 'w' write, 's' sync, 't' truncation.
const std::string& cutting_vfs_operations();

}  // namespace pdv::testing
