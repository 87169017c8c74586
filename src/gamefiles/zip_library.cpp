// libzip is loaded when a ZIP pack is first read, not at start: only a run
// with --packs reads one, and the library and what it pulls in (a crypto
// library among them) cost every other run start-up time and memory. The
// functions the pack reader calls are defined here and forwarded. Without
// the library a ZIP pack cannot be read at all, which fails the step that
// reads it, with the loader's reason.

#include <dlfcn.h>
#include <zip.h>

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <mutex>
#include <string>

#include "gamefiles/zip_library.h"
#include "platform/dos_error.h"

#ifndef RORODIR_LIBZIP_SONAME
// A build may set another name. It must be a string literal, as it is joined to other literals
// below.
#define RORODIR_LIBZIP_SONAME "libzip.so.4"
#endif
#ifndef RORODIR_LIBZIP_PACKAGE
#define RORODIR_LIBZIP_PACKAGE "libzip4"
#endif

namespace {

// One pointer for each forwarded libzip function. The types repeat the declarations of zip.h by
// hand and must agree with them, since dlsym knows nothing of types.
struct ZipLibrary {
  void (*discard)(zip_t*);
  void (*errorFini)(zip_error_t*);
  void (*errorInit)(zip_error_t*);
  void (*errorSet)(zip_error_t*, int, int);
  zip_int64_t (*errorToData)(const zip_error_t*, void*, zip_uint64_t);
  int (*fclose)(zip_file_t*);
  zip_file_t* (*fopenIndex)(zip_t*, zip_uint64_t, zip_flags_t);
  zip_int64_t (*fread)(zip_file_t*, void*, zip_uint64_t);
  zip_error_t* (*fileGetError)(zip_file_t*);
  int (*fileGetExternalAttributes)(zip_t*, zip_uint64_t, zip_flags_t, zip_uint8_t*, zip_uint32_t*);
  zip_error_t* (*getError)(zip_t*);
  zip_int64_t (*getNumEntries)(zip_t*, zip_flags_t);
  zip_t* (*openFromSource)(zip_source_t*, int, zip_error_t*);
  void (*sourceFree)(zip_source_t*);
  zip_source_t* (*sourceFunctionCreate)(zip_source_callback, void*, zip_error_t*);
  zip_int64_t (*sourceSeekComputeOffset)(zip_uint64_t, zip_uint64_t, void*, zip_uint64_t, zip_error_t*);
  int (*statIndex)(zip_t*, zip_uint64_t, zip_flags_t, zip_stat_t*);
  void (*statInit)(zip_stat_t*);
};

// F is deduced from the field passed in, so the symbol found is taken to have that field's
// signature.
template <typename F>
bool Find(void* handle, const char* name, F& out) {
  out = reinterpret_cast<F>(dlsym(handle, name));
  return out != nullptr;
}

// The loader's words for the last failure to load.
std::string gLoadFailure;

// Call it with gLoading held: it writes gLoadFailure and the one static table.
ZipLibrary* Load() {
  // RTLD_NOW makes unresolved symbols fail here, where there is a reason to report, and not in the
  // middle of reading a pack.
  void* handle = dlopen(RORODIR_LIBZIP_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    gLoadFailure = why ? why : RORODIR_LIBZIP_SONAME ": cannot be loaded";
    return nullptr;
  }
  // Static, so the pointer returned stays good for the whole run; the handle is kept open for the
  // same reason.
  static ZipLibrary z;
  // The chain stops at the first name not found, so one missing function refuses the library as a
  // whole.
  const bool all =
      Find(handle, "zip_discard", z.discard) && Find(handle, "zip_error_fini", z.errorFini) &&
      Find(handle, "zip_error_init", z.errorInit) && Find(handle, "zip_error_set", z.errorSet) &&
      Find(handle, "zip_error_to_data", z.errorToData) && Find(handle, "zip_fclose", z.fclose) &&
      Find(handle, "zip_fopen_index", z.fopenIndex) && Find(handle, "zip_fread", z.fread) &&
      Find(handle, "zip_file_get_error", z.fileGetError) &&
      Find(handle, "zip_file_get_external_attributes", z.fileGetExternalAttributes) &&
      Find(handle, "zip_get_error", z.getError) &&
      Find(handle, "zip_get_num_entries", z.getNumEntries) &&
      Find(handle, "zip_open_from_source", z.openFromSource) &&
      Find(handle, "zip_source_free", z.sourceFree) &&
      Find(handle, "zip_source_function_create", z.sourceFunctionCreate) &&
      Find(handle, "zip_source_seek_compute_offset", z.sourceSeekComputeOffset) &&
      Find(handle, "zip_stat_index", z.statIndex) && Find(handle, "zip_stat_init", z.statInit);
  if (!all) {
    gLoadFailure = RORODIR_LIBZIP_SONAME ": a function is missing (an older libzip?)";
    // The table may now hold pointers into the closed library, but null is returned and the next
    // attempt fills it anew.
    dlclose(handle);
    return nullptr;
  }
  return &z;
}

// Set once the table is complete; null means not loaded yet or failed so far.
std::atomic<ZipLibrary*> gLibrary{nullptr};
// Guards loading and the text in gLoadFailure.
std::mutex gLoading;

// Null when the library cannot be had; tried again at the next call.
ZipLibrary* Library() {
  // The usual path takes no lock. This acquire pairs with the release store below, so a thread
  // that sees the pointer also sees the filled table.
  if (ZipLibrary* loaded = gLibrary.load(std::memory_order_acquire)) return loaded;
  std::lock_guard<std::mutex> lock(gLoading);
  // Another thread may have loaded the library while this one waited for the lock.
  if (ZipLibrary* loaded = gLibrary.load(std::memory_order_relaxed)) return loaded;
  ZipLibrary* loaded = Load();
  gLibrary.store(loaded, std::memory_order_release);
  return loaded;
}

// The rest are only reached with an archive open, so with the library.
ZipLibrary& Loaded() {
  ZipLibrary* library = Library();
  // The forwarders that come here have no way to report a missing library, so the program ends
  // instead of calling through null.
  if (!library) std::abort();
  return *library;
}

}  // namespace

namespace rorodir {

// Sorts the loader's message by its English words and always throws. A message in other words
// falls through to the path/file error, still with its full text.
void ThrowZipLibraryFailure(const std::string& loaderMessage) {
  const auto says = [&](const char* words) { return loaderMessage.find(words) != std::string::npos; };
  if (says("Too many open files")) {
    throw DosError(error::kTooManyFiles, "Too many files", "libzip not loaded: " + loaderMessage);
  }
  if (says("Cannot allocate memory")) {
    throw DosError(error::kOutOfMemory, "Out of memory", "libzip not loaded: " + loaderMessage);
  }
  std::string reason = "libzip not loaded: " + loaderMessage;
  // The package is named only when a file was not found; installing it is no answer to a missing
  // function, for one.
  if (says("No such file")) reason += "; install the package " RORODIR_LIBZIP_PACKAGE;
  throw DosError(error::kPathFileAccessError, "Path/File access error", std::move(reason));
}

void LoadZipLibrary() {
  if (Library()) return;
  std::string why;
  {
    // Library() has released the lock by now, and another thread's attempt may be rewriting the
    // text. It is copied under the lock and thrown after it.
    std::lock_guard<std::mutex> lock(gLoading);
    why = gLoadFailure;
  }
  ThrowZipLibraryFailure(why);
}

}  // namespace rorodir

extern "C" {

// This and the next two functions also work without the library. The fields set by hand are those
// of an error that holds nothing.
void zip_error_init(zip_error_t* error) {
  if (ZipLibrary* z = Library()) return z->errorInit(error);
  error->zip_err = ZIP_ER_OK;
  error->sys_err = 0;
  error->str = nullptr;
}

void zip_error_fini(zip_error_t* error) {
  // Without the library nothing ever filled in its text.
  if (ZipLibrary* z = Library()) z->errorFini(error);
}

// Without the library this fails as libzip itself may, with null and an error code, so the caller
// needs no separate case and keeps its user data.
zip_source_t* zip_source_function_create(zip_source_callback callback, void* user, zip_error_t* error) {
  if (ZipLibrary* z = Library()) return z->sourceFunctionCreate(callback, user, error);
  if (error) {
    error->zip_err = ZIP_ER_INTERNAL;
    error->sys_err = 0;
  }
  return nullptr;
}

// Worked out here because a variable argument list cannot be passed on through a function pointer.
// The list must end in a negative number, or the loop reads past the arguments. Commands 0, 1 and
// 2 give the bits 1, 2 and 4, so 7.
zip_int64_t zip_source_make_command_bitmap(zip_source_cmd_t first, ...) {
  zip_int64_t bitmap = ZIP_SOURCE_MAKE_COMMAND_BITMASK(first);
  va_list commands;
  va_start(commands, first);
  for (int command; (command = va_arg(commands, int)) >= 0;) bitmap |= ZIP_SOURCE_MAKE_COMMAND_BITMASK(command);
  va_end(commands);
  return bitmap;
}

// From here on each function only forwards, under the name zip.h declares, so calls in the pack
// reader link to these. Forwarding one more takes a field in ZipLibrary, a Find in Load and a
// definition here.
void zip_discard(zip_t* archive) { Loaded().discard(archive); }
void zip_error_set(zip_error_t* error, int zipError, int systemError) { Loaded().errorSet(error, zipError, systemError); }
zip_int64_t zip_error_to_data(const zip_error_t* error, void* data, zip_uint64_t length) {
  return Loaded().errorToData(error, data, length);
}
int zip_fclose(zip_file_t* file) { return Loaded().fclose(file); }
zip_file_t* zip_fopen_index(zip_t* archive, zip_uint64_t index, zip_flags_t flags) {
  return Loaded().fopenIndex(archive, index, flags);
}
zip_int64_t zip_fread(zip_file_t* file, void* out, zip_uint64_t length) { return Loaded().fread(file, out, length); }
zip_error_t* zip_file_get_error(zip_file_t* file) { return Loaded().fileGetError(file); }
int zip_file_get_external_attributes(zip_t* archive, zip_uint64_t index, zip_flags_t flags, zip_uint8_t* system,
                                     zip_uint32_t* attributes) {
  return Loaded().fileGetExternalAttributes(archive, index, flags, system, attributes);
}
zip_error_t* zip_get_error(zip_t* archive) { return Loaded().getError(archive); }
zip_int64_t zip_get_num_entries(zip_t* archive, zip_flags_t flags) { return Loaded().getNumEntries(archive, flags); }
// libzip calls the source's callback while this runs, and the callback comes back through these
// forwarders. That cannot deadlock, as Library() holds no lock once the table is loaded.
zip_t* zip_open_from_source(zip_source_t* source, int flags, zip_error_t* error) {
  return Loaded().openFromSource(source, flags, error);
}
void zip_source_free(zip_source_t* source) { Loaded().sourceFree(source); }
zip_int64_t zip_source_seek_compute_offset(zip_uint64_t offset, zip_uint64_t length, void* data,
                                           zip_uint64_t dataLength, zip_error_t* error) {
  return Loaded().sourceSeekComputeOffset(offset, length, data, dataLength, error);
}
int zip_stat_index(zip_t* archive, zip_uint64_t index, zip_flags_t flags, zip_stat_t* st) {
  return Loaded().statIndex(archive, index, flags, st);
}
void zip_stat_init(zip_stat_t* st) { Loaded().statInit(st); }

}  // extern "C"
