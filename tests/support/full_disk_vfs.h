// test support: a full disk for SQLite in this process. While installed, it is the default VFS
// and passes every call on to the real one, except that writes and growing a file fail with
// SQLITE_FULL while `full` is set, as the real one does when the disk has no room
#pragma once

#include <atomic>
#include <cstring>

#include <sqlite3.h>

namespace crowdrun::testsupport {

// Wraps the files that SQLite opens through it and refuses their writes on demand. The constructor
// copies the default VFS, swaps in its own xOpen and registers the copy as the new default; open
// then lets the real VFS open the file and hands SQLite a method table that stands in for the real
// one. Of that table, xWrite alone looks at `full`, and it counts what it refuses. Open files
// point into this object's table, so connections must be closed before it is destroyed, and only
// one instance may be installed at a time.
class FullDiskVfs {
 public:
  FullDiskVfs() {
    // Looked up before registering: afterwards the default is this wrapper, and open would end up
    // calling itself.
    real_ = sqlite3_vfs_find(nullptr);
    vfs_ = *real_;
    vfs_.zName = "crowdrun-full-disk";
    // SQLite allocates szOsFile bytes per file; File comes first and the real VFS's own structure
    // right behind it. If File takes 16 bytes and the real one 120, that makes 136.
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
    vfs_.pAppData = this;
    vfs_.xOpen = &FullDiskVfs::open;
    sqlite3_vfs_register(&vfs_, 1);
    instance() = this;
  }
  ~FullDiskVfs() {
    sqlite3_vfs_unregister(&vfs_);
    // Registering the real VFS again makes it the default; unregistering the wrapper alone would
    // leave the choice of a new default to SQLite.
    sqlite3_vfs_register(real_, 1);
    instance() = nullptr;
  }
  FullDiskVfs(const FullDiskVfs&) = delete;
  FullDiskVfs& operator=(const FullDiskVfs&) = delete;

  std::atomic<bool> full{false};
  std::atomic<int> refused{0};  // writes that failed for want of room

 private:
  struct File {
    sqlite3_file base;
    sqlite3_file* real;
  };
  // SQLite takes plain function pointers, so the lambdas can't capture anything and xWrite finds
  // the object here.
  static FullDiskVfs*& instance() {
    static FullDiskVfs* current = nullptr;
    return current;
  }
  static sqlite3_file* realOf(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

  static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* self = static_cast<FullDiskVfs*>(vfs->pAppData);
    auto* f = reinterpret_cast<File*>(file);
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    // The real xOpen gets real_ rather than vfs, whose pAppData holds this object.
    const int rc = self->real_->xOpen(self->real_, name, f->real, flags, outFlags);
    if (rc != SQLITE_OK || f->real->pMethods == nullptr) {
      // Null methods tell SQLite that there is no open file, so it won't call xClose.
      f->base.pMethods = nullptr;
      return rc;
    }
    // The copy keeps the real iVersion, which says how many entries SQLite may call. Those entries
    // are replaced below, since a real method handed the wrapper would read it as its own
    // structure.
    self->methods_ = *f->real->pMethods;
    self->methods_.xClose = [](sqlite3_file* x) {
      sqlite3_file* r = realOf(x);
      return r->pMethods->xClose(r);
    };
    self->methods_.xRead = [](sqlite3_file* x, void* b, int n, sqlite3_int64 at) {
      sqlite3_file* r = realOf(x);
      return r->pMethods->xRead(r, b, n, at);
    };
    self->methods_.xWrite = [](sqlite3_file* x, const void* b, int n, sqlite3_int64 at) {
      // Every write is refused, even one over bytes the file already has, and nothing reaches the
      // real file.
      if (instance()->full) {
        ++instance()->refused;
        return SQLITE_FULL;
      }
      sqlite3_file* r = realOf(x);
      return r->pMethods->xWrite(r, b, n, at);
    };
    self->methods_.xTruncate = [](sqlite3_file* x, sqlite3_int64 size) {
      sqlite3_file* r = realOf(x);
      return r->pMethods->xTruncate(r, size);
    };
    self->methods_.xSync = [](sqlite3_file* x, int fl) {
      sqlite3_file* r = realOf(x);
      return r->pMethods->xSync(r, fl);
    };
    self->methods_.xFileSize = [](sqlite3_file* x, sqlite3_int64* size) {
      sqlite3_file* r = realOf(x);
      return r->pMethods->xFileSize(r, size);
    };
    self->methods_.xLock = [](sqlite3_file* x, int l) {
      sqlite3_file* r = realOf(x);
      return r->pMethods->xLock(r, l);
    };
    self->methods_.xUnlock = [](sqlite3_file* x, int l) {
      sqlite3_file* r = realOf(x);
      return r->pMethods->xUnlock(r, l);
    };
    self->methods_.xCheckReservedLock = [](sqlite3_file* x, int* out) {
      sqlite3_file* r = realOf(x);
      return r->pMethods->xCheckReservedLock(r, out);
    };
    self->methods_.xFileControl = [](sqlite3_file* x, int op, void* arg) {
      sqlite3_file* r = realOf(x);
      return r->pMethods->xFileControl(r, op, arg);
    };
    self->methods_.xSectorSize = [](sqlite3_file* x) {
      sqlite3_file* r = realOf(x);
      return r->pMethods->xSectorSize(r);
    };
    self->methods_.xDeviceCharacteristics = [](sqlite3_file* x) {
      sqlite3_file* r = realOf(x);
      return r->pMethods->xDeviceCharacteristics(r);
    };
    if (self->methods_.iVersion >= 2) {
      self->methods_.xShmMap = [](sqlite3_file* x, int page, int size, int extend, void volatile** out) {
        sqlite3_file* r = realOf(x);
        return r->pMethods->xShmMap(r, page, size, extend, out);
      };
      self->methods_.xShmLock = [](sqlite3_file* x, int offset, int n, int fl) {
        sqlite3_file* r = realOf(x);
        return r->pMethods->xShmLock(r, offset, n, fl);
      };
      self->methods_.xShmBarrier = [](sqlite3_file* x) {
        sqlite3_file* r = realOf(x);
        r->pMethods->xShmBarrier(r);
      };
      self->methods_.xShmUnmap = [](sqlite3_file* x, int del) {
        sqlite3_file* r = realOf(x);
        return r->pMethods->xShmUnmap(r, del);
      };
    }
    if (self->methods_.iVersion >= 3) {
      // Reading through memory maps is left out, so every page goes through xRead.
      self->methods_.xFetch = [](sqlite3_file*, sqlite3_int64, int, void** out) {
        *out = nullptr;
        return SQLITE_OK;
      };
      self->methods_.xUnfetch = [](sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; };
    }
    f->base.pMethods = &self->methods_;
    return SQLITE_OK;
  }

  sqlite3_vfs* real_ = nullptr;
  sqlite3_vfs vfs_{};
  sqlite3_io_methods methods_{};
};

}  // namespace crowdrun::testsupport
