/*
 * Reads the directories of PACK files straight from their bytes, and those of ZIP archives through
 * libzip, which in turn gets its bytes from a ByteSource by way of a callback. An exception thrown
 * by that source is parked in the archive's handle while libzip returns through its C frames, then
 * thrown again by the reader that called libzip. Entry sources borrow the same handle, so they
 * must be gone before their ZipArchive is.
 */
#include "gamefiles/pack_files.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <limits>
#include <new>
#include <string>
#include <utility>

#include "gamefiles/little_endian.h"
#include "gamefiles/zip_directory.h"
#include "gamefiles/zip_library.h"
#include "platform/dos_error.h"

namespace rorodir {
namespace {

// What stopped libzip: the failure of our own source, kept while libzip
// unwound in C, or libzip's own want of memory. Nothing for a damaged
// archive.
void ThrowZipFailure(std::exception_ptr& failure, int zipError) {
  // Our own failure goes first, because libzip knows it only as a read error. The slot is emptied
  // before the throw, so a later call does not report the same failure again.
  if (failure) std::rethrow_exception(std::exchange(failure, nullptr));
  if (zipError == ZIP_ER_MEMORY) throw std::bad_alloc();
}

// The header is the 4-byte mark and two 4-byte numbers; an entry is its name and two such numbers,
// 56 + 4 + 4 = 64.
constexpr size_t kPackHeader = 12;
constexpr size_t kPackEntry = 64;
constexpr size_t kPackName = 56;

// libzip reads the archive through this, so that it never sees more than
// the source holds.
struct SourceState {
  ByteSource* source = nullptr;
  // No exception may pass through libzip: the source's failure waits here.
  std::exception_ptr* failure = nullptr;
  // Where libzip's next read starts; opening, reading and seeking move it, whatever the window
  // holds.
  uint64_t position = 0;
  zip_error_t error;
  // libzip reads a central directory entry by entry, in pieces of a few
  // dozen bytes: they come from a window read ahead.
  std::string window;
  uint64_t windowStart = 0;
};

// Also the size from which a request outside the window goes straight to the source, as copying it
// through the window would gain nothing.
constexpr size_t kReadAhead = 64 * 1024;

// The caller must have clamped the range to the source: size - at would wrap otherwise, and the
// window might hold less than count. With a source of 100000 bytes, a read of 46 bytes at 90000
// fills the window with the last 10000, and the next read at 90046 is a plain copy.
bool ReadThroughWindow(SourceState& state, uint64_t at, uint64_t count, char* out) {
  ByteSource& source = *state.source;
  // Compared by subtraction, each guarded by the test before it, so no sum of offset and count can
  // overflow.
  const auto inWindow = [&] {
    return at >= state.windowStart && at - state.windowStart <= state.window.size() &&
           count <= state.window.size() - (at - state.windowStart);
  };
  if (!inWindow()) {
    if (count >= kReadAhead) return source.ReadAt(at, count, out);
    const uint64_t size = source.Size();
    state.window.resize(static_cast<size_t>(std::min<uint64_t>(kReadAhead, size - at)));
    state.windowStart = at;
    if (!source.ReadAt(at, state.window.size(), state.window.data())) {
      // The window was already resized and moved; emptied, it cannot answer a later request with
      // bytes that were not read.
      state.window.clear();
      return false;
    }
  }
  std::memcpy(out, state.window.data() + (at - state.windowStart), count);
  return true;
}

// Called by libzip for each step on the archive's source. A failing command leaves its reason in
// state->error and returns -1; libzip then fetches the reason with ZIP_SOURCE_ERROR.
zip_int64_t SourceCallback(void* user, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto* state = static_cast<SourceState*>(user);
  ByteSource& source = *state->source;
  switch (command) {
    case ZIP_SOURCE_OPEN:
      state->position = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      const uint64_t size = source.Size();
      const uint64_t left = state->position < size ? size - state->position : 0;
      const uint64_t count = std::min<uint64_t>(length, left);
      bool read = false;
      try {
        // At the end of the source the count is 0, which is a success and tells libzip that the
        // bytes are over. On an exception read stays false, so libzip sees an ordinary read error.
        read = count == 0 || ReadThroughWindow(*state, state->position, count, static_cast<char*>(data));
      } catch (...) {
        *state->failure = std::current_exception();
      }
      if (!read) {
        zip_error_set(&state->error, ZIP_ER_READ, EIO);
        return -1;
      }
      state->position += count;
      return static_cast<zip_int64_t>(count);
    }
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      if (length < sizeof(zip_stat_t)) {
        zip_error_set(&state->error, ZIP_ER_INVAL, 0);
        return -1;
      }
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      // The source is the archive file itself, not an entry in it, so both sizes are the same and
      // nothing is packed or encrypted.
      st->size = source.Size();
      st->comp_size = source.Size();
      st->comp_method = ZIP_CM_STORE;
      st->encryption_method = ZIP_EM_NONE;
      st->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&state->error, data, length);
    case ZIP_SOURCE_FREE:
      zip_error_fini(&state->error);
      // From here on libzip owns no state: this is the one release after the source was created,
      // and nothing may use state after it.
      delete state;
      return 0;
    case ZIP_SOURCE_SEEK: {
      const zip_int64_t at =
          zip_source_seek_compute_offset(state->position, source.Size(), data, length, &state->error);
      if (at < 0) return -1;
      state->position = static_cast<uint64_t>(at);
      return 0;
    }
    case ZIP_SOURCE_TELL:
      return static_cast<zip_int64_t>(state->position);
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                            ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS,
                                            -1);
    default:
      zip_error_set(&state->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

// One entry's bytes, decompressed as they are read, at most `budget` of
// them in all.
class ZipEntrySource : public ByteSource {
 public:
  // The archive and the failure slot are borrowed from the ZipArchive's handle; only the open
  // entry file is owned here.
  ZipEntrySource(zip_t* archive, std::exception_ptr& failure, uint64_t index, uint64_t size,
                 uint64_t budget)
      : archive_(archive), failure_(failure), index_(index), size_(size), budget_(budget) {}
  ~ZipEntrySource() override { Close(); }
  uint64_t Size() const override { return size_; }

  bool ReadAt(uint64_t offset, size_t length, char* out) override {
    if (offset > size_ || length > size_ - offset) return false;
    // Unpacking runs forward only. At position 1000, a read of 100 bytes at 5000 costs 4100, the
    // skipped bytes included; the same read at 500 starts over and costs 600.
    const bool restart = file_ == nullptr || offset < position_;
    // Refused before any of it is unpacked: the cost is known in advance.
    const uint64_t cost = offset + length - (restart ? 0 : position_);
    // The budget counts all bytes unpacked over the source's life, so repeated backward reads use
    // it up. The min keeps the subtraction from wrapping.
    if (cost > budget_ - std::min(spent_, budget_)) return false;
    if (restart) {
      Close();
      file_ = zip_fopen_index(archive_, index_, 0);
      if (file_ == nullptr) {
        ThrowZipFailure(failure_, zip_get_error(archive_)->zip_err);
        return false;
      }
    }
    // Bytes before the offset have to be unpacked to get past them; they are thrown away in steps
    // of up to 16 KB.
    char scratch[16384];
    while (position_ < offset) {
      const uint64_t step = std::min<uint64_t>(sizeof scratch, offset - position_);
      if (!ReadFully(scratch, step)) return false;
    }
    return ReadFully(out, length);
  }

 private:
  // zip_fread may give fewer bytes than asked for, hence the loop. An end before length is reached
  // is a failure too: the entry holds less than its directory says.
  bool ReadFully(char* out, uint64_t length) {
    while (length > 0) {
      const zip_int64_t got = zip_fread(file_, out, length);
      if (got <= 0) {
        // The code is taken before Close, which frees the file that holds it. Once closed, the
        // next ReadAt starts over from the entry's beginning.
        const int code = got < 0 ? zip_file_get_error(file_)->zip_err : ZIP_ER_OK;
        Close();
        ThrowZipFailure(failure_, code);
        return false;
      }
      out += got;
      length -= static_cast<uint64_t>(got);
      position_ += static_cast<uint64_t>(got);
      spent_ += static_cast<uint64_t>(got);
    }
    return true;
  }
  // spent_ is left as it is, so starting over does not renew the budget.
  void Close() {
    if (file_ != nullptr) zip_fclose(file_);
    file_ = nullptr;
    position_ = 0;
  }

  zip_t* archive_;
  std::exception_ptr& failure_;
  uint64_t index_;
  uint64_t size_;
  uint64_t budget_;
  uint64_t spent_ = 0;  // unpacked so far, over every start
  zip_file_t* file_ = nullptr;
  uint64_t position_ = 0;
};

}  // namespace

std::optional<std::vector<PackEntry>> ReadPackDirectory(ByteSource& pack, PackRefusal* why) {
  PackRefusal ignored;
  PackRefusal& refusal = why ? *why : ignored;
  // Set before the first check, so each early return below reports damage unless it says
  // otherwise.
  refusal = PackRefusal::kDamaged;
  const std::optional<std::string> header = pack.Read(0, kPackHeader);
  if (!header || header->compare(0, 4, "PACK") != 0) return std::nullopt;
  // The numbers are signed on disk: a "negative" one is past 2 GB here and
  // fails the bounds below like any other that does not fit.
  const uint64_t dirOffset = Le32(header->data() + 4);
  const uint64_t dirLength = Le32(header->data() + 8);
  const uint64_t size = pack.Size();
  // The offset is tested first, so that size - dirOffset cannot wrap. In a pack of 1000 bytes, a
  // directory of 128 bytes at 872 just fits and has 2 entries.
  if (dirLength % kPackEntry != 0 || dirOffset > size || dirLength > size - dirOffset) {
    return std::nullopt;
  }
  const uint64_t count = dirLength / kPackEntry;
  // Tested before the directory is read, which bounds that read and the vector: 65536 entries of
  // 64 bytes are 4 MiB.
  if (count > kMaxPackEntries) {
    refusal = PackRefusal::kTooManyEntries;
    return std::nullopt;
  }
  const std::optional<std::string> directory = pack.Read(dirOffset, dirLength);
  if (!directory) return std::nullopt;
  std::vector<PackEntry> entries;
  entries.reserve(count);
  for (uint64_t i = 0; i < count; ++i) {
    const char* raw = directory->data() + i * kPackEntry;
    // The search stays inside the name field, and the name ends at the first NUL, whatever bytes
    // follow it there.
    const void* end = std::memchr(raw, '\0', kPackName);
    if (end == nullptr) return std::nullopt;
    PackEntry entry;
    entry.name.assign(raw, static_cast<const char*>(end));
    entry.offset = Le32(raw + kPackName);
    entry.length = Le32(raw + kPackName + 4);
    if (entry.offset > size || entry.length > size - entry.offset) return std::nullopt;
    entries.push_back(std::move(entry));
  }
  refusal = PackRefusal::kNone;
  return entries;
}

// Lives on the heap so that its address holds when the ZipArchive takes it over: the callback's
// state and the entry sources point at failure.
struct ZipArchive::Handle {
  zip_t* archive = nullptr;
  std::exception_ptr failure;
  // Discarding also frees the source, and with it the callback's state. failure is destroyed only
  // after this body, so it still exists if libzip calls back.
  ~Handle() {
    if (archive != nullptr) zip_discard(archive);
  }
};

ZipArchive::ZipArchive(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
// Defined here, where Handle is complete, as the unique_ptr needs it to delete one.
ZipArchive::~ZipArchive() = default;

std::unique_ptr<ZipArchive> ZipArchive::Open(ByteSource& source, PackRefusal* why) {
  PackRefusal ignored;
  PackRefusal& refusal = why ? *why : ignored;
  refusal = PackRefusal::kDamaged;
  // Without the library no archive is damaged: it cannot be read at all.
  LoadZipLibrary();
  auto handle = std::make_unique<Handle>();
  auto* state = new SourceState;
  state->source = &source;
  state->failure = &handle->failure;
  zip_error_init(&state->error);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* zipSource = zip_source_function_create(SourceCallback, state, &error);
  // No source took over the state, so it is released by hand; after this point only
  // ZIP_SOURCE_FREE may delete it.
  if (zipSource == nullptr) {
    zip_error_fini(&state->error);
    delete state;
    zip_error_fini(&error);
    return nullptr;
  }
  zip_t* archive = zip_open_from_source(zipSource, ZIP_RDONLY, &error);
  // Copied out before the error is finished with; the throw below needs it.
  const int openError = error.zip_err;
  zip_error_fini(&error);
  if (archive == nullptr) zip_source_free(zipSource);  // frees state too
  // Stored before anything can throw, so that the handle's destructor discards the archive then.
  handle->archive = archive;
  // A read that failed under libzip fails the pack, even where libzip went on.
  ThrowZipFailure(handle->failure, openError);
  if (archive == nullptr) return nullptr;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  if (count < 0) return nullptr;
  if (static_cast<uint64_t>(count) > kMaxPackEntries) {
    refusal = PackRefusal::kTooManyEntries;
    return nullptr;
  }
  refusal = PackRefusal::kNone;
  return std::unique_ptr<ZipArchive>(new ZipArchive(std::move(handle)));
}

std::optional<std::vector<PackEntry>> ZipArchive::Entries() {
  zip_t* archive = handle_->archive;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  if (count < 0) return std::nullopt;
  std::vector<PackEntry> entries;
  entries.reserve(static_cast<size_t>(count));
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, index, 0, &st) != 0 || (st.valid & ZIP_STAT_NAME) == 0 ||
        (st.valid & ZIP_STAT_SIZE) == 0) {
      ThrowZipFailure(handle_->failure, zip_get_error(archive)->zip_err);
      return std::nullopt;
    }
    // Skipped entries leave gaps in the indexes: if entry 1 of three is encrypted, the result
    // holds indexes 0 and 2, which EntrySource still understands.
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) continue;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    // The mode bits mean something only for entries made on Unix or OS X. Where the attributes
    // cannot be had, the entry is kept.
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0 &&
        (system == ZIP_OPSYS_UNIX || system == ZIP_OPSYS_OS_X) && IsUnixLinkAttributes(attributes)) {
      continue;
    }
    entries.push_back(PackEntry{st.name, index, st.size});
  }
  return entries;
}

std::unique_ptr<ByteSource> ZipArchive::EntrySource(uint64_t index) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(handle_->archive, index, 0, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0) {
    ThrowZipFailure(handle_->failure, zip_get_error(handle_->archive)->zip_err);
    return nullptr;
  }
  // Stored bytes cost what they are; packed ones are bounded by their size.
  uint64_t budget = std::numeric_limits<uint64_t>::max();
  // An entry whose method is not known counts as packed, and one whose packed size is not known
  // gets the full kMaxUnpacked.
  if (!(st.valid & ZIP_STAT_COMP_METHOD) || st.comp_method != ZIP_CM_STORE) {
    const uint64_t packed = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : kMaxUnpacked;
    // Compared by division so the product cannot overflow: 1000 packed bytes allow 100000, and
    // from 671089 on the limit is 64 MiB.
    budget = packed > kMaxUnpacked / kMaxUnpackRatio ? kMaxUnpacked : packed * kMaxUnpackRatio;
  }
  return std::make_unique<ZipEntrySource>(handle_->archive, handle_->failure, index, st.size, budget);
}

}  // namespace rorodir
