/*
 * Serves numbered files, one wildcard search at a time and long-name lookups over the machine's
 * disk. A create or open call claims a number from 1 to 255, the read, write and position calls
 * work through it, and closing, sealing or discarding frees it again. A written file takes its
 * final place only at a commit, made by Close or, after Seal, by CloseSealed. The search result
 * and both tables of files live in State, where FirstMatch sets up what NextMatch then walks. The
 * long-name code at the end uses no numbers and asks the disk directly.
 */
#include "dos/files.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/cp437.h"
#include "platform/dos_error.h"
#include "dos/pattern.h"
#include "platform/disk/dos_names.h"
#include "platform/disk/host_file.h"

namespace rorodir {
namespace {

constexpr int kHighestNumber = 255;
// EndOfFile takes this byte as the end of a text, even when more bytes follow it.
constexpr char kCtrlZ = 0x1A;
constexpr size_t kPrintChunk = 64 * 1024;

// The call that makes an entry sets one of the three pointers, and that choice is the file's mode.
// Length, Position and SetPosition rely on this: once memory and reader are ruled out, they use
// the writer without a check.
struct OpenFile {
  std::unique_ptr<ReplacingWriter> writer;
  std::unique_ptr<HostReader> reader;
  std::unique_ptr<std::string> memory;
};

[[noreturn]] void BadNumber() { throw DosError(error::kBadFileNumber, "Bad file number"); }

// The last component of a DOS path (after any drive, \ or /).
std::string_view LastComponent(std::string_view path) {
  // Without this step "C:*.TXT", which has no separator, would come back with its drive. A path
  // that ends in a separator gives an empty view. The result points into the argument and must not
  // outlive it.
  if (path.size() >= 2 && path[1] == ':') path.remove_prefix(2);
  const size_t cut = path.find_last_of("\\/");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

}  // namespace

// The matches of one search: entries of the listing it read.
struct SearchResult {
  // Host folder and wildcard are kept to tell whether a later search over the same listing may
  // take over `matches`.
  std::string hostFolder;
  std::string wildcard;
  std::shared_ptr<const FolderListing> listing;
  // Indexes into listing->entries(), in listing order; they mean nothing without the listing they
  // were taken from.
  std::vector<uint32_t> matches;
  bool folderGone = false;  // no listing: the folder was not there at all
};

struct FileServices::State {
  // One slot more than the highest number, so that a number is its own index; slot 0 stays empty
  // because the checks refuse it.
  std::array<std::unique_ptr<OpenFile>, kHighestNumber + 1> files;
  // Writers that Seal has finished but CloseSealed has not yet put in place. They are kept apart
  // from `files`, so the number can already serve another file.
  std::array<std::unique_ptr<ReplacingWriter>, kHighestNumber + 1> sealed;
  SearchResult search;
  size_t nextMatch = 0;

  OpenFile& Get(int number) {
    // The range is tested first, as the number is an index right after it.
    if (number < 1 || number > kHighestNumber || !files[number]) BadNumber();
    return *files[number];
  }
  ReplacingWriter& Writer(int number) {
    OpenFile& f = Get(number);
    if (!f.writer) BadNumber();
    return *f.writer;
  }
  // A number open for writing or held in memory fails here just as a closed one does.
  HostReader& Reader(int number) {
    OpenFile& f = Get(number);
    if (!f.reader) BadNumber();
    return *f.reader;
  }
  void CheckFree(int number) {
    if (number < 1 || number > kHighestNumber) BadNumber();
    // Only `files` is looked at: a number whose sealed writer still waits counts as free.
    if (files[number]) throw DosError(error::kFileAlreadyOpen, "File already open");
  }
};

FileServices::FileServices(Machine& machine) : machine_(machine), state_(new State) {}

// Files still open here were never closed: a written one is dropped, so
// that an interrupted run leaves the old file in place.
FileServices::~FileServices() { delete state_; }

Text FileServices::CurrentDriveAndDirectory() { return machine_.disk.CurrentDriveAndDirectory(); }
void FileServices::SelectDrive(char letter) { machine_.disk.SelectDrive(letter); }
void FileServices::ChangeDirectory(std::string_view path) { machine_.disk.ChangeDirectory(path); }
DrivePlace FileServices::Here() { return machine_.disk.Here(); }
void FileServices::ChangeDirectory(const DrivePlace& place) { machine_.disk.ChangeDirectory(place); }
// The path comes in as code page 437 text and is turned into UTF-8 for the disk; an empty result
// means the disk had no DOS path for it.
Text FileServices::DosPathOfHostPath(std::string_view hostPath) {
  return machine_.disk.DosPathOfHostPath(Cp437ToUtf8(hostPath)).value_or(Text());
}

namespace {

// Every ordinary file of the pattern's folder whose short name matches.
// The same search again over the same listing, as a count and then a
// fill do, takes the matches it found before.
// firstOnly: one match is enough.
void Search(const Disk& disk, std::string_view pattern, SearchResult& result,
            bool firstOnly = false) {
  // A pattern that names only a place means all of it: "C:\GAMES\" is searched as "C:\GAMES\*.*".
  // An empty pattern is left as it is.
  std::string full(pattern);
  if (!full.empty() && (full.back() == ':' || full.back() == '\\' || full.back() == '/')) full += "*.*";
  // "C:\GAMES\Q*.WAD" splits into the wildcard "Q*.WAD" and the folder "C:\GAMES\". The wildcard
  // is a view into `full`, which must stay unchanged from here on.
  const std::string_view wildcard = LastComponent(full);
  const std::string folderPart = full.substr(0, full.size() - wildcard.size());
  // The earlier listing goes first, unless it is the one still current.
  const std::weak_ptr<const FolderListing> before = result.listing;
  // Dropped before anything can fail, so that an early return or an exception leaves no listing,
  // which NextMatch reads as no matches.
  result.listing.reset();
  result.folderGone = true;
  const ResolvedPath folder = disk.Resolve(folderPart);
  if (!folder.exists || folder.kind != EntryKind::kFolder) return;
  // Cleared so that a value left by an earlier call is not taken for the reason Listing gave
  // nothing.
  errno = 0;
  std::shared_ptr<const FolderListing> listing = disk.Listing(folder.hostPath);
  // Found a moment ago, not there now; one closed to us is still there.
  if (!listing) {
    result.folderGone = errno == ENOENT || errno == ENOTDIR;
    return;
  }
  result.folderGone = false;
  // This compares the listing object itself, not its contents, so a fresh listing is always
  // matched anew. A result filled with firstOnly holds at most one match and must not be handed to
  // a full search; FileExists therefore uses one of its own.
  if (listing == before.lock() && folder.hostPath == result.hostFolder && wildcard == result.wildcard) {
    result.listing = std::move(listing);
    return;
  }
  result.hostFolder = folder.hostPath;
  result.wildcard = wildcard;
  result.matches.clear();
  const DosPattern matching(wildcard);
  const std::vector<DosEntry>& entries = listing->entries();
  for (size_t i = 0; i < entries.size(); ++i) {
    const DosEntry& e = entries[i];
    if (e.kind == EntryKind::kFile && !e.hidden() && matching.Matches(e.shortName)) {
      result.matches.push_back(static_cast<uint32_t>(i));
      if (firstOnly) break;
    }
  }
  // Set last: if matching throws midway, there is no listing, and neither NextMatch nor the reuse
  // test above takes the partial matches.
  result.listing = std::move(listing);
}

}  // namespace

Text FileServices::FirstMatch(std::string_view pattern) {
  // Reset even when the earlier matches are reused, so that each call starts again from the first
  // one.
  state_->nextMatch = 0;
  try {
    Search(machine_.disk, pattern, state_->search);
  } catch (const DosError& e) {
    state_->search.listing.reset();
    // An absent drive, folder or file is an empty answer, not an error: with no listing, NextMatch
    // below returns "".
    if (!IsAbsence(e)) throw;
  } catch (...) {
    state_->search.listing.reset();
    throw;
  }
  return NextMatch();
}

Text FileServices::NextMatch() {
  Text name;
  NextMatch(&name);
  return name;
}

// With a null `name` it only counts. FirstMatch has already taken the first match, so for three
// matches two more calls return true and the next returns false; to fill after counting, call
// FirstMatch again.
bool FileServices::NextMatch(Text* name) {
  const SearchResult& search = state_->search;
  if (!search.listing || state_->nextMatch >= search.matches.size()) {
    if (name) name->clear();
    return false;
  }
  const uint32_t entry = search.matches[state_->nextMatch++];
  if (name) name->assign(search.listing->entries()[entry].shortName.view());
  return true;
}

const std::string& FileServices::SearchedFolder() const {
  // A lasting empty string, so that a reference can be returned when there is no listing.
  static const std::string kNone;
  return state_->search.listing ? state_->search.hostFolder : kNone;
}

const std::shared_ptr<const FolderListing>& FileServices::SearchedListing() const {
  return state_->search.listing;
}

bool FileServices::SearchedFolderGone() const { return state_->search.folderGone; }

bool FileServices::FileExists(std::string_view name) {
  try {
    // A result of its own keeps a FirstMatch and NextMatch walk in progress undisturbed. The name
    // may hold wildcards; folders and hidden entries do not count.
    SearchResult own;
    Search(machine_.disk, name, own, true);
    return own.listing && !own.matches.empty();
  } catch (const DosError& e) {
    if (!IsAbsence(e)) throw;
    return false;
  }
}

void FileServices::CreateForWriting(std::string_view name, int number, std::string_view within) {
  state_->CheckFree(number);
  const ResolvedPath r = machine_.disk.Resolve(name);
  // Only a new name is held to this rule; a file already there may be replaced whatever its name.
  if (!r.exists && !IsShowableName(LastComponent(name))) {
    throw DosError(error::kBadFileName, "Bad file name", "not a name a file may have here");
  }
  if (r.exists && r.kind == EntryKind::kFolder) {
    throw DosError(error::kPathFileAccessError, "Path/File access error", std::strerror(EISDIR));
  }
  // Stays empty when `within` is empty; otherwise it becomes the host path of that folder, which
  // must exist.
  std::string boundary;
  if (!within.empty()) {
    const ResolvedPath folder = machine_.disk.Resolve(within);
    if (!folder.exists || folder.kind != EntryKind::kFolder) {
      throw DosError(error::kPathNotFound, "Path not found", "no such folder", folder.hostPath);
    }
    boundary = folder.hostPath;
  }
  auto file = std::make_unique<OpenFile>();
  file->writer = machine_.disk.OpenReplacing(r.hostPath, r.drive, boundary);
  // The number is claimed only after the writer has opened, so a failure above leaves it free.
  state_->files[number] = std::move(file);
}

// WriteText appends to this string and CloseInMemory hands it over; nothing goes to disk. Close or
// Discard would free the number and lose the bytes.
void FileServices::CreateInMemory(int number) {
  state_->CheckFree(number);
  auto file = std::make_unique<OpenFile>();
  file->memory = std::make_unique<std::string>();
  state_->files[number] = std::move(file);
}

std::string FileServices::CloseInMemory(int number) {
  OpenFile& f = state_->Get(number);
  if (!f.memory) BadNumber();
  // Taken out before the reset below, which destroys the string.
  std::string bytes = std::move(*f.memory);
  state_->files[number].reset();
  return bytes;
}

void FileServices::CreateNamedForWriting(std::string_view folder, std::string_view hostName, int number,
                                         std::string_view within) {
  state_->CheckFree(number);
  const ResolvedPath f = machine_.disk.Resolve(folder);
  if (!f.exists || f.kind != EntryKind::kFolder) {
    throw DosError(error::kPathNotFound, "Path not found", "no such folder", f.hostPath);
  }
  // The name is joined as the host spells it, with no matching by short name or case, unlike
  // CreateForWriting.
  const std::string hostPath = f.hostPath + "/" + std::string(hostName);
  // When the folder cannot be listed this test is skipped, and the outcome is left to
  // OpenReplacing.
  if (const std::shared_ptr<const FolderListing> listing = machine_.disk.Listing(f.hostPath)) {
    const DosEntry* there = listing->ByHostName(hostName);
    if (there != nullptr && there->kind == EntryKind::kFolder) {
      throw DosError(error::kPathFileAccessError, "Path/File access error", std::strerror(EISDIR), hostPath);
    }
  }
  std::string boundary;
  if (!within.empty()) {
    const ResolvedPath inside = machine_.disk.Resolve(within);
    if (!inside.exists || inside.kind != EntryKind::kFolder) {
      throw DosError(error::kPathNotFound, "Path not found", "no such folder", inside.hostPath);
    }
    boundary = inside.hostPath;
  }
  auto file = std::make_unique<OpenFile>();
  file->writer = machine_.disk.OpenReplacing(hostPath, f.drive, boundary);
  state_->files[number] = std::move(file);
}

void FileServices::WriteText(int number, std::string_view text) {
  OpenFile& f = state_->Get(number);
  if (f.memory) {
    f.memory->append(text);
    return;
  }
  // A number open for reading ends here as a bad one.
  if (!f.writer) BadNumber();
  f.writer->Write(text);
}

void FileServices::EndLine(int number) { WriteText(number, "\r\n"); }

void FileServices::WriteLine(int number, std::string_view text) {
  WriteText(number, text);
  EndLine(number);
}

void FileServices::OpenForReading(std::string_view name, int number) {
  state_->CheckFree(number);
  const ResolvedPath r = machine_.disk.Resolve(name);
  // A folder of that name gives the same error as no file at all.
  if (!r.exists || r.kind != EntryKind::kFile) throw DosError(error::kFileNotFound, "File not found");
  auto file = std::make_unique<OpenFile>();
  file->reader = std::make_unique<HostReader>(r.hostPath);
  state_->files[number] = std::move(file);
}

namespace {

std::unique_ptr<HostReader> OpenHeld(Disk& disk, std::string_view name, const FileIdentity& identity) {
  // A pinned descriptor leads to the file itself, so `name` is not looked up at all, wherever it
  // may point by now.
  if (identity.pin) return HostReader::OfDescriptor(*identity.pin);
  const ResolvedPath r = disk.Resolve(name);
  if (!r.exists || r.kind != EntryKind::kFile) throw DosError(error::kFileNotFound, "File not found");
  auto reader = std::make_unique<HostReader>(r.hostPath);
  // The identity is taken from the file already opened, not from its path, so what was checked is
  // what will be read even if the name is given to another file meanwhile.
  if (reader->Identity() != identity) {
    throw DosError(error::kFileNotFound, "File not found", "not the file this run wrote", r.hostPath);
  }
  return reader;
}

}  // namespace

void FileServices::OpenForReading(std::string_view name, const FileIdentity& identity, int number) {
  state_->CheckFree(number);
  auto file = std::make_unique<OpenFile>();
  file->reader = OpenHeld(machine_.disk, name, identity);
  state_->files[number] = std::move(file);
}

size_t FileServices::ReadBytesAt(int number, int64_t offset, char* out, size_t max) {
  return state_->Reader(number).ReadAt(offset, out, max);
}

bool FileServices::Changed(int number) { return state_->Reader(number).DropIfChanged(); }

Text FileServices::ReadLine(int number, size_t keepAtMost) {
  // EndOfFile also checks the number. A line that begins with Ctrl-Z counts as past the end and is
  // not read.
  if (EndOfFile(number)) throw DosError(error::kInputPastEnd, "Input past end");
  return state_->Reader(number).ReadLine(keepAtMost);
}

bool FileServices::EndOfFile(int number) {
  const int next = state_->Reader(number).Peek();
  return next < 0 || next == kCtrlZ;
}

int64_t FileServices::Length(int number) {
  OpenFile& f = state_->Get(number);
  if (f.memory) return static_cast<int64_t>(f.memory->size());
  return f.reader ? f.reader->Length() : f.writer->Length();
}

int64_t FileServices::Position(int number) {
  OpenFile& f = state_->Get(number);
  // Text in memory is only ever appended, so the position is the length.
  if (f.memory) return static_cast<int64_t>(f.memory->size());
  return f.reader ? f.reader->Position() : f.writer->Position();
}

void FileServices::SetPosition(int number, int64_t position) {
  OpenFile& f = state_->Get(number);
  // For the same reason it has no position to move.
  if (f.memory) BadNumber();
  if (f.reader) {
    f.reader->SetPosition(position);
  } else {
    f.writer->SetPosition(position);
  }
}

std::optional<FileIdentity> FileServices::Close(int number) {
  OpenFile& f = state_->Get(number);
  // Moving the pointer frees the number at once, even if the commit throws; the object stays where
  // it is, so `f` is still good below. A file that was read or held in memory is simply closed and
  // gives no identity.
  std::unique_ptr<OpenFile> file = std::move(state_->files[number]);
  // A file whose write failed keeps the old one in place; that failure was
  // reported by the write itself. Bytes that fail only now fail the close.
  if (f.writer && file->writer->Commit()) return file->writer->committed();
  return std::nullopt;
}

bool FileServices::IsFile(std::string_view name, const FileIdentity& identity) {
  const ResolvedPath r = machine_.disk.Resolve(name);
  if (!r.exists || r.kind != EntryKind::kFile) return false;
  // Asked anew of the path, so a file since replaced under the same name gives false.
  const std::optional<FileIdentity> now = IdentityOfPath(r.hostPath);
  return now && *now == identity;
}

void FileServices::Seal(int number) {
  OpenFile& f = state_->Get(number);
  if (!f.writer) BadNumber();
  // The number is free from here on, whether or not sealing succeeds.
  std::unique_ptr<OpenFile> file = std::move(state_->files[number]);
  // A write that failed leaves nothing to seal; it said so itself.
  if (file->writer->Seal()) state_->sealed[number] = std::move(file->writer);
}

std::optional<FileIdentity> FileServices::CloseSealed(int number) {
  // Not an error, so a caller may come here after a Seal that had nothing to keep.
  if (!IsSealed(number)) return std::nullopt;
  std::unique_ptr<ReplacingWriter> writer = std::move(state_->sealed[number]);
  if (writer->Commit()) return writer->committed();
  return std::nullopt;
}

bool FileServices::IsSealed(int number) const {
  return number >= 1 && number <= kHighestNumber && state_->sealed[number] != nullptr;
}

void FileServices::Discard(int number) {
  // Called for its check alone: a number that is not open fails.
  state_->Get(number);
  std::unique_ptr<OpenFile> file = std::move(state_->files[number]);
  if (file->writer) file->writer->Abandon();
}

void FileServices::CloseAll() {
  // A file written and still open was left by a step that never finished:
  // it must not replace the old one.
  for (int n = 1; n <= kHighestNumber; ++n) {
    if (state_->files[n]) Discard(n);
    // A number can have an open file and a sealed one at once, so both are dropped. The slot is
    // emptied before Abandon runs.
    if (state_->sealed[n]) std::exchange(state_->sealed[n], nullptr)->Abandon();
  }
}

int FileServices::LowestFreeNumber() {
  for (int n = 1; n <= kHighestNumber; ++n) {
    // As in CheckFree, a number with only a sealed writer is free.
    if (!state_->files[n]) return n;
  }
  throw DosError(error::kBadFileNumber, "Too many files");
}

void FileServices::TypeToPrinter(std::string_view name, const std::optional<FileIdentity>& only) {
  std::unique_ptr<HostReader> held;
  if (only) {
    // With an identity given, only that very file is printed; another one now under the name fails
    // as not found.
    held = OpenHeld(machine_.disk, name, *only);
  } else {
    const ResolvedPath r = machine_.disk.Resolve(name);
    if (!r.exists || r.kind != EntryKind::kFile) throw DosError(error::kFileNotFound, "File not found");
    held = std::make_unique<HostReader>(r.hostPath);
  }
  HostReader& reader = *held;
  // Read in pieces so that a long file is never whole in memory; an empty piece is the end.
  for (std::string chunk = reader.ReadChunk(kPrintChunk); !chunk.empty();
       chunk = reader.ReadChunk(kPrintChunk)) {
    machine_.printer.PrintBytes(chunk);
  }
}

FreeSpace DriveFreeSpace(Machine& machine, int driveNumber, const std::string& hostFolder) {
  // 0 is the current drive, 1 is A and 26 is Z, so 3 gives 'A' + 2 = 'C'. For a number out of
  // range the letter is not used: the range test below comes first and returns an empty FreeSpace.
  const char letter = driveNumber == 0 ? machine.disk.CurrentDrive()
                                       : static_cast<char>('A' + driveNumber - 1);
  if (driveNumber < 0 || driveNumber > 26 || !machine.disk.DriveExists(letter)) return {};
  // The drive's folder may lie on another file system than the game's
  // (a drive of "/" holds them all). A query the host fails is no empty
  // disk.
  std::optional<FileSystemSpace> host;
  if (!hostFolder.empty()) host = machine.disk.QueryFreeSpace(hostFolder);
  if (!host) host = machine.disk.QueryFreeSpace(machine.disk.DriveFolder(letter));
  // errno must still be that of the failed query, so no other call may come between.
  if (!host) ThrowHostError(errno, false);
  FreeSpace space;
  space.clusterBytes = host->blockBytes;
  space.totalBytes = host->totalBytes;
  space.freeBytes = host->availableBytes;
  return space;
}

namespace {

// The last steps of the long-name lookup on the whole long path. The DOS
// call's 66- and 260-byte areas are no rule here: a game folder deep in a
// home directory is looked up like C:\QUAKE2.
Text FinishLongName(Text text, uint8_t options) {
  while (!text.empty() && (text.back() == '\0' || text.back() == ' ')) text.pop_back();
  // Bit 2 asks for the last component alone: "C:\QUAKE2\baseq2" becomes "baseq2", and the root
  // "C:\" becomes empty.
  if (options & 2) {
    const size_t cut = text.rfind('\\');
    if (cut != std::string::npos) text.erase(0, cut + 1);
  }
  return text;
}

}  // namespace

Text LongFileName(Machine& machine, std::string_view path, uint8_t options) {
  // The service reads its input as an ASCIIZ string.
  path = path.substr(0, path.find('\0'));
  Text text;
  try {
    const ResolvedPath r = machine.disk.Resolve(path, true);
    if (!r.exists) return {};
    text = std::string(1, r.drive) + ":";
    for (const std::string& name : r.longNames) text += "\\" + name;
    // The loop adds a backslash before each name, so a root, which has none, needs its own: "C:"
    // becomes "C:\".
    if (r.longNames.empty()) text += '\\';
  } catch (const DosError& e) {
    // A path that is not there has no long name; a lookup the host could
    // not make is no such path.
    if (!IsAbsence(e)) throw;
    return {};
  }
  return FinishLongName(std::move(text), options);
}

FolderLongNames::FolderLongNames(Machine& machine, std::string_view folder,
                                 std::shared_ptr<const FolderListing> listed, std::string_view listedFolder)
    : machine_(machine), folder_(folder) {
  // Without a closing backslash a name could not simply be put behind the folder. Such a folder
  // stays unresolved, and Of then looks up each name by its whole path.
  if (folder_.find('\0') != std::string::npos || folder_.empty() || folder_.back() != '\\') return;
  try {
    const ResolvedPath r = machine.disk.Resolve(folder_, true);
    if (!r.exists || r.kind != EntryKind::kFolder) return;
    // A listing handed in is used only if the folder still leads to the host folder it was read
    // from.
    if (listed && r.hostPath != listedFolder) return;
    listing_ = listed ? std::move(listed) : machine.disk.Listing(r.hostPath);
    if (!listing_) return;
    // The prefix ends without a backslash, also for a root ("C:"), because Of adds one before the
    // name.
    prefix_ = std::string(1, r.drive) + ":";
    for (const std::string& name : r.longNames) prefix_ += "\\" + name;
    hostFolder_ = r.hostPath;
    // Set last, so that Of can rely on the listing and the prefix whenever it is true.
    resolved_ = true;
  } catch (const DosError& e) {
    if (!IsAbsence(e)) throw;
    listing_.reset();
    hostFolder_.clear();
  }
}

Text FolderLongNames::Of(std::string_view name, uint8_t options) const {
  // The entry after the last one found, as names asked in listing order
  // mostly are: a short name is one component, with no separator to look for.
  const DosEntry* e = resolved_ ? listing_->NextNamed(name, lastFound_) : nullptr;
  if (e == nullptr) {
    // An empty name, "." or "..", or one with a separator or a zero byte is no entry to find in
    // the listing; it goes through the full lookup instead.
    const bool component = !name.empty() && name != "." && name != ".." &&
                           std::none_of(name.begin(), name.end(),
                                        [](char c) { return c == '\\' || c == '/' || c == '\0'; });
    if (!resolved_ || !component) return LongFileName(machine_, folder_ + std::string(name), options);
    e = listing_->Find(name);
    // The listing decides: a file made after it was read has no long name here.
    if (e == nullptr) return {};
  }
  // Remembered even though the method is const, so calls on one object from several threads would
  // disturb each other. The entry lives as long as `listing_` does.
  lastFound_ = e;
  const std::string_view longName = e->ShownName();
  // The last component alone, when nothing at its end is cut: names hold
  // no backslash, so the whole path would be cut back to it.
  if ((options & 2) && !longName.empty() && longName.back() != ' ' && longName.back() != '\0') {
    return Text(longName);
  }
  Text text;
  text.reserve(prefix_.size() + 1 + longName.size());
  text += prefix_;
  text += '\\';
  text += longName;
  return FinishLongName(std::move(text), options);
}

}  // namespace rorodir
