#pragma once
// A SQLite VFS over the default one that can behave like a full disk, for tests that need one
// without root (a small tmpfs would need a mount). While `full` is set:
//   - every xWrite fails with SQLITE_FULL, as a write that needs a new block does on a full disk;
//   - xShmMap of a region this connection has not mapped yet fails with SQLITE_IOERR_SHMSIZE, as
//     the real VFS does when it cannot grow a -shm file; regions already mapped keep working;
//   - xGetLastError reports ENOSPC, the errno behind both.
// While `readOnly` is set it behaves like a read-only mount: files open read-only (a file that
// does not exist cannot be made), a -shm that is not mapped yet cannot be made either, and
// xGetLastError reports EROFS.
// Otherwise reads, opens, locks and syncs pass through. Register once with FailingVfs::Get();
// select it with SqliteOptions::vfs = FailingVfs::kName.
#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace lap::test {

class FailingVfs {
public:
    static constexpr const char* kName = "lapline-failing-disk";

    static FailingVfs& Get() {
        static FailingVfs vfs;
        return vfs;
    }
    void setFull(bool full) { full_ = full; }
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool full() const { return full_; }

private:
    struct File {
        sqlite3_file base;  // pMethods = &methods_
        sqlite3_file* real;
        unsigned mappedRegions;  // regions 0..mappedRegions-1 were mapped by this connection
    };

    FailingVfs() {
        real_ = sqlite3_vfs_find(nullptr);
        vfs_ = *real_;
        vfs_.zName = kName;
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
        vfs_.pNext = nullptr;
        vfs_.xOpen = &open;
        vfs_.xGetLastError = &lastError;
        methods_.iVersion = 3;
        methods_.xClose = [](sqlite3_file* f) {
            File* s = self(f);
            const int rc = s->real->pMethods != nullptr ? s->real->pMethods->xClose(s->real) : SQLITE_OK;
            return rc;
        };
        methods_.xRead = [](sqlite3_file* f, void* p, int n, sqlite3_int64 o) { return real(f)->pMethods->xRead(real(f), p, n, o); };
        methods_.xWrite = [](sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
            if (Get().full_) return SQLITE_FULL;
            return real(f)->pMethods->xWrite(real(f), p, n, o);
        };
        methods_.xTruncate = [](sqlite3_file* f, sqlite3_int64 n) { return real(f)->pMethods->xTruncate(real(f), n); };
        methods_.xSync = [](sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); };
        methods_.xFileSize = [](sqlite3_file* f, sqlite3_int64* n) { return real(f)->pMethods->xFileSize(real(f), n); };
        methods_.xLock = [](sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); };
        methods_.xUnlock = [](sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); };
        methods_.xCheckReservedLock = [](sqlite3_file* f, int* r) { return real(f)->pMethods->xCheckReservedLock(real(f), r); };
        methods_.xFileControl = [](sqlite3_file* f, int op, void* a) { return real(f)->pMethods->xFileControl(real(f), op, a); };
        methods_.xSectorSize = [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); };
        methods_.xDeviceCharacteristics = [](sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); };
        methods_.xShmMap = [](sqlite3_file* f, int region, int size, int extend, void volatile** p) {
            File* s = self(f);
            if (Get().full_ && static_cast<unsigned>(region) >= s->mappedRegions) {
                *p = nullptr;
                return SQLITE_IOERR_SHMSIZE;
            }
            if (Get().readOnly_ && static_cast<unsigned>(region) >= s->mappedRegions) {
                *p = nullptr;
                return SQLITE_CANTOPEN;
            }
            const int rc = s->real->pMethods->xShmMap(s->real, region, size, extend, p);
            if (rc == SQLITE_OK && *p != nullptr && static_cast<unsigned>(region) >= s->mappedRegions)
                s->mappedRegions = static_cast<unsigned>(region) + 1;
            return rc;
        };
        methods_.xShmLock = [](sqlite3_file* f, int o, int n, int fl) { return real(f)->pMethods->xShmLock(real(f), o, n, fl); };
        methods_.xShmBarrier = [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); };
        methods_.xShmUnmap = [](sqlite3_file* f, int del) {
            self(f)->mappedRegions = 0;
            return real(f)->pMethods->xShmUnmap(real(f), del);
        };
        methods_.xFetch = [](sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return real(f)->pMethods->xFetch(real(f), o, n, p); };
        methods_.xUnfetch = [](sqlite3_file* f, sqlite3_int64 o, void* p) { return real(f)->pMethods->xUnfetch(real(f), o, p); };
        sqlite3_vfs_register(&vfs_, /*makeDflt=*/0);
    }

    static File* self(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
    static sqlite3_file* real(sqlite3_file* f) { return self(f)->real; }

    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
        FailingVfs& v = Get();
        File* s = self(f);
        s->real = reinterpret_cast<sqlite3_file*>(s + 1);
        s->mappedRegions = 0;
        std::memset(s->real, 0, static_cast<size_t>(v.real_->szOsFile));
        if (v.readOnly_ && (flags & SQLITE_OPEN_READWRITE) != 0)
            flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        const int rc = v.real_->xOpen(v.real_, name, s->real, flags, outFlags);
        // Without methods SQLite does not call xClose, as for a failed open of the real VFS.
        s->base.pMethods = s->real->pMethods != nullptr ? &v.methods_ : nullptr;
        return rc;
    }
    static int lastError(sqlite3_vfs*, int n, char* buf) {
        FailingVfs& v = Get();
        if (v.full_) return ENOSPC;
        if (v.readOnly_) return EROFS;
        return v.real_->xGetLastError != nullptr ? v.real_->xGetLastError(v.real_, n, buf) : 0;
    }

    sqlite3_vfs* real_ = nullptr;
    sqlite3_vfs vfs_{};
    sqlite3_io_methods methods_{};
    std::atomic<bool> full_{false};
    std::atomic<bool> readOnly_{false};
};

}  // namespace lap::test
