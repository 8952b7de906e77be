/*
 * Forwards SQLite's file calls to the system's VFS while logging each write, truncation and sync,
 * so the process can be ended just before a chosen one. install_cutting_vfs fills the method table
 * and registers it; from then on cut_open wraps each opened file in a CutFile that owns the real
 * one. Writes and truncations first call count(), which may not return, and then save what they
 * are about to replace; a successful sync drops those records. The plan, the log and the set of
 * open files are plain globals without a lock.
 */
#include "support/cutting_vfs.hpp"

#include <sqlite3.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace pdv::testing {
namespace {

// What one write or truncation replaced, to put back at a power cut.
struct Undo {
  sqlite3_int64 offset = 0;
  std::vector<char> bytes;  // the old bytes that existed at offset
  sqlite3_int64 size = 0;   // the file's size before
};

// SQLite allocates szOsFile raw bytes and uses them as a sqlite3_file, so base must stay the first
// member. No constructor runs on that memory, which is why the undo list is held by pointer.
struct CutFile {
  sqlite3_file base;
  sqlite3_file* real;
  std::vector<Undo>* unsynced;
};

sqlite3_vfs* g_real = nullptr;
// SQLite keeps pointers to this and to the method table, so both must live as long as the process.
sqlite3_vfs g_vfs;
sqlite3_io_methods g_methods;
CutPlan g_plan;
// Its length is also the number of the next operation.
std::string g_operations;
std::set<CutFile*> g_open_files;

sqlite3_file* real_of(sqlite3_file* file) { return reinterpret_cast<CutFile*>(file)->real; }

sqlite3_int64 size_of(sqlite3_file* real) {
  sqlite3_int64 size = 0;
  real->pMethods->xFileSize(real, &size);
  return size;
}

// Must run before the change it records. Only bytes inside the old file are saved: for 50 bytes
// written at offset 80 of a 100-byte file, 20 bytes and the size 100. A start past the end, or a
// negative length, saves the size alone.
Undo remember(sqlite3_file* real, sqlite3_int64 offset, sqlite3_int64 length) {
  Undo undo;
  undo.size = size_of(real);
  undo.offset = offset;
  const sqlite3_int64 present = std::max<sqlite3_int64>(0, std::min(length, undo.size - offset));
  undo.bytes.resize(static_cast<std::size_t>(present));
  if (present > 0) real->pMethods->xRead(real, undo.bytes.data(), static_cast<int>(present), offset);
  return undo;
}

// Counts the operation; at the planned one, stops the process for good.
void count(char kind) {
  // The operation about to run has the log's length as its number, so 0 stops the very first one
  // and -1 never matches. The process then leaves through _exit, which runs no destructors or exit
  // handlers, so SQLite gets no chance to tidy its files.
  if (g_plan.cut_before == static_cast<std::int64_t>(g_operations.size())) {
    if (g_plan.power_cut) {
      for (CutFile* file : g_open_files) {
        // Newest first, because a later record may hold bytes that an earlier unsynced write put
        // there. A byte changed from A to B to C goes back to B, then to A; the other order would
        // leave B.
        for (auto undo = file->unsynced->rbegin(); undo != file->unsynced->rend(); ++undo) {
          if (!undo->bytes.empty()) {
            file->real->pMethods->xWrite(file->real, undo->bytes.data(), static_cast<int>(undo->bytes.size()),
                                         undo->offset);
          }
          // Cuts off what an extending write added. After an undone truncation, the bytes written
          // back above have already regrown the file to this size.
          file->real->pMethods->xTruncate(file->real, undo->size);
        }
      }
    }
    ::_exit(0);
  }
  g_operations.push_back(kind);
}

int cut_close(sqlite3_file* file) {
  auto* cut = reinterpret_cast<CutFile*>(file);
  // Leave the set before the memory goes, since count() follows every pointer in it.
  g_open_files.erase(cut);
  int rc = cut->real->pMethods->xClose(cut->real);
  sqlite3_free(cut->real);
  delete cut->unsynced;
  return rc;
}
int cut_read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  return real_of(file)->pMethods->xRead(real_of(file), buffer, amount, offset);
}
int cut_write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
  // Counted before anything is touched, so the operation chosen for the cut leaves no trace.
  count('w');
  auto* cut = reinterpret_cast<CutFile*>(file);
  // Recorded whatever the real write returns, so a partly done write can be put back too.
  cut->unsynced->push_back(remember(cut->real, offset, amount));
  return cut->real->pMethods->xWrite(cut->real, buffer, amount, offset);
}
int cut_truncate(sqlite3_file* file, sqlite3_int64 size) {
  count('t');
  auto* cut = reinterpret_cast<CutFile*>(file);
  const sqlite3_int64 before = size_of(cut->real);
  // Saves the tail about to be lost: from 4096 down to 1024 bytes, the 3072 bytes at offset 1024.
  // If the size does not shrink, no bytes are saved.
  cut->unsynced->push_back(remember(cut->real, size, before - size));
  return cut->real->pMethods->xTruncate(cut->real, size);
}
int cut_sync(sqlite3_file* file, int flags) {
  count('s');
  auto* cut = reinterpret_cast<CutFile*>(file);
  int rc = cut->real->pMethods->xSync(cut->real, flags);
  // After a failed sync the records stay, and a power cut still rolls those writes back.
  if (rc == SQLITE_OK) cut->unsynced->clear();
  return rc;
}
// From here to cut_shm_unmap the calls are forwarded without a letter in the log.
int cut_file_size(sqlite3_file* file, sqlite3_int64* size) { return real_of(file)->pMethods->xFileSize(real_of(file), size); }
int cut_lock(sqlite3_file* file, int lock) { return real_of(file)->pMethods->xLock(real_of(file), lock); }
int cut_unlock(sqlite3_file* file, int lock) { return real_of(file)->pMethods->xUnlock(real_of(file), lock); }
int cut_check_reserved(sqlite3_file* file, int* out) {
  return real_of(file)->pMethods->xCheckReservedLock(real_of(file), out);
}
int cut_file_control(sqlite3_file* file, int op, void* arg) {
  return real_of(file)->pMethods->xFileControl(real_of(file), op, arg);
}
int cut_sector_size(sqlite3_file* file) { return real_of(file)->pMethods->xSectorSize(real_of(file)); }
int cut_device_characteristics(sqlite3_file* file) {
  return real_of(file)->pMethods->xDeviceCharacteristics(real_of(file));
}
int cut_shm_map(sqlite3_file* file, int page, int size, int extend, void volatile** out) {
  return real_of(file)->pMethods->xShmMap(real_of(file), page, size, extend, out);
}
int cut_shm_lock(sqlite3_file* file, int offset, int n, int flags) {
  return real_of(file)->pMethods->xShmLock(real_of(file), offset, n, flags);
}
void cut_shm_barrier(sqlite3_file* file) { real_of(file)->pMethods->xShmBarrier(real_of(file)); }
int cut_shm_unmap(sqlite3_file* file, int delete_flag) {
  return real_of(file)->pMethods->xShmUnmap(real_of(file), delete_flag);
}
// No memory mapping: every byte goes through the writes counted above.
int cut_fetch(sqlite3_file*, sqlite3_int64, int, void** out) {
  *out = nullptr;
  // Success with a null pointer tells SQLite that no mapping is available, and it falls back on
  // xRead.
  return SQLITE_OK;
}
int cut_unfetch(sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; }

int cut_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
  auto* cut = reinterpret_cast<CutFile*>(file);
  // SQLite calls xClose after a failed open only when pMethods is set; it stays null until
  // everything below has succeeded.
  std::memset(cut, 0, sizeof *cut);
  // The real file's size is known only at run time, so it gets its own allocation, freed in
  // cut_close.
  auto* real = static_cast<sqlite3_file*>(sqlite3_malloc(g_real->szOsFile));
  if (real == nullptr) return SQLITE_NOMEM;
  std::memset(real, 0, g_real->szOsFile);
  int rc = g_real->xOpen(g_real, name, real, flags, out_flags);
  if (rc != SQLITE_OK) {
    // The same SQLite rule applied to the inner file: a failed open that set its methods must
    // still be closed.
    if (real->pMethods != nullptr) real->pMethods->xClose(real);
    sqlite3_free(real);
    return rc;
  }
  cut->real = real;
  cut->unsynced = new std::vector<Undo>();
  cut->base.pMethods = &g_methods;
  g_open_files.insert(cut);
  return SQLITE_OK;
}

int cut_delete(sqlite3_vfs*, const char* name, int sync_dir) { return g_real->xDelete(g_real, name, sync_dir); }
int cut_access(sqlite3_vfs*, const char* name, int flags, int* out) { return g_real->xAccess(g_real, name, flags, out); }
int cut_full_pathname(sqlite3_vfs*, const char* name, int size, char* out) {
  return g_real->xFullPathname(g_real, name, size, out);
}

}  // namespace

// Call once per process, before opening a database. A second call would find this VFS as the
// default and forward to itself without end.
void install_cutting_vfs(CutPlan plan) {
  g_plan = plan;
  g_operations.clear();
  g_real = sqlite3_vfs_find(nullptr);
  g_methods = sqlite3_io_methods{};
  // Version 3 tells SQLite that the shared-memory and fetch methods are filled in.
  g_methods.iVersion = 3;
  g_methods.xClose = cut_close;
  g_methods.xRead = cut_read;
  g_methods.xWrite = cut_write;
  g_methods.xTruncate = cut_truncate;
  g_methods.xSync = cut_sync;
  g_methods.xFileSize = cut_file_size;
  g_methods.xLock = cut_lock;
  g_methods.xUnlock = cut_unlock;
  g_methods.xCheckReservedLock = cut_check_reserved;
  g_methods.xFileControl = cut_file_control;
  g_methods.xSectorSize = cut_sector_size;
  g_methods.xDeviceCharacteristics = cut_device_characteristics;
  g_methods.xShmMap = cut_shm_map;
  g_methods.xShmLock = cut_shm_lock;
  g_methods.xShmBarrier = cut_shm_barrier;
  g_methods.xShmUnmap = cut_shm_unmap;
  g_methods.xFetch = cut_fetch;
  g_methods.xUnfetch = cut_unfetch;
  // Start from a copy, so the functions not replaced below, such as those for time and randomness,
  // remain the system's.
  g_vfs = *g_real;
  g_vfs.zName = "cutting";
  g_vfs.szOsFile = sizeof(CutFile);
  g_vfs.pNext = nullptr;
  g_vfs.xOpen = cut_open;
  g_vfs.xDelete = cut_delete;
  g_vfs.xAccess = cut_access;
  g_vfs.xFullPathname = cut_full_pathname;
  // The 1 makes it the default, so code that opens a database without naming a VFS goes through
  // it.
  sqlite3_vfs_register(&g_vfs, 1);
}

// A reference to the live log, which grows with later operations.
const std::string& cutting_vfs_operations() { return g_operations; }

}  // namespace pdv::testing
