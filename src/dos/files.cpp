#include "dos/files.h"

#include "platform/dos_error.h"

// Stand-in until the file services are built: every operation fails.
namespace rorodir {

struct FileServices::State {};

namespace {
[[noreturn]] void NotYet() { throw DosError(error::kDeviceUnavailable, "Device unavailable"); }
}  // namespace

FileServices::FileServices(Machine& machine) : machine_(machine), state_(new State) {}
FileServices::~FileServices() { delete state_; }
Text FileServices::CurrentDriveAndDirectory() { return machine_.disk.CurrentDriveAndDirectory(); }
void FileServices::SelectDrive(char letter) { machine_.disk.SelectDrive(letter); }
void FileServices::ChangeDirectory(std::string_view path) { machine_.disk.ChangeDirectory(path); }
Text FileServices::FirstMatch(std::string_view) { return {}; }
Text FileServices::NextMatch() { return {}; }
bool FileServices::FileExists(std::string_view) { return false; }
void FileServices::CreateForWriting(std::string_view, int) { NotYet(); }
void FileServices::WriteText(int, std::string_view) { NotYet(); }
void FileServices::EndLine(int) { NotYet(); }
void FileServices::PadToZone(int) { NotYet(); }
void FileServices::OpenForReading(std::string_view, int) { NotYet(); }
Text FileServices::ReadLine(int, size_t) { NotYet(); }
bool FileServices::EndOfFile(int) { NotYet(); }
int64_t FileServices::Length(int) { NotYet(); }
int64_t FileServices::Position(int) { NotYet(); }
void FileServices::SetPosition(int, int64_t) { NotYet(); }
void FileServices::Close(int) { NotYet(); }
void FileServices::CloseAll() {}
int FileServices::LowestFreeNumber() { return 1; }
Text LongFileName(Machine&, std::string_view, uint8_t) { return {}; }
FreeSpace DriveFreeSpace(Machine&, int) { return {}; }

}  // namespace rorodir
