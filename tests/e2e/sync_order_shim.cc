// Loaded into the program by the write-order test: notes each file the
// program syncs with fdatasync, and for each rename of one of its
// temporaries whether that file was synced first. One line per rename in
// the file $RORODIR_SYNC_LOG: "synced NAME" or "unsynced NAME". (Named
// .cc so that the test program's own sources leave it out.)
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int kMost = 64;
ino_t synced[kMost];
dev_t syncedDevice[kMost];
int syncedCount;

void Note(int folder, const char* name);
}  // namespace

extern "C" int fdatasync(int fd) {
  static int (*real)(int);
  if (!real) real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fdatasync"));
  const int result = real(fd);
  struct stat st;
  if (result == 0 && fstat(fd, &st) == 0 && syncedCount < kMost) {
    synced[syncedCount] = st.st_ino;
    syncedDevice[syncedCount] = st.st_dev;
    ++syncedCount;
  }
  return result;
}

namespace {
void Note(int folder, const char* name) {
  const char* base = std::strrchr(name, '/');
  base = base ? base + 1 : name;
  if (strncmp(base, ".rorodir-", 9) != 0) return;
  struct stat st;
  int known = 0;
  if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    for (int i = 0; i < syncedCount; ++i) known |= synced[i] == st.st_ino && syncedDevice[i] == st.st_dev;
  }
  const char* log = getenv("RORODIR_SYNC_LOG");
  if (!log) return;
  FILE* out = fopen(log, "a");
  if (!out) return;
  fprintf(out, "%s %s\n", known ? "synced" : "unsynced", base);
  fclose(out);
}
}  // namespace

extern "C" int renameat(int oldFolder, const char* oldName, int newFolder, const char* newName) {
  static int (*real)(int, const char*, int, const char*);
  if (!real) real = reinterpret_cast<int (*)(int, const char*, int, const char*)>(dlsym(RTLD_NEXT, "renameat"));
  Note(oldFolder, oldName);
  return real(oldFolder, oldName, newFolder, newName);
}

extern "C" int rename(const char* oldName, const char* newName) {
  static int (*real)(const char*, const char*);
  if (!real) real = reinterpret_cast<int (*)(const char*, const char*)>(dlsym(RTLD_NEXT, "rename"));
  Note(AT_FDCWD, oldName);
  return real(oldName, newName);
}
