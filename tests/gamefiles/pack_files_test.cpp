#include "gamefiles/pack_files.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/pack_fixtures.h"
#include "gamefiles/bsp_file.h"
#include "platform/fake_machine.h"

namespace rorodir {
namespace {

using testing::BspFile;
using testing::BspFormat;
using testing::PackFile;
using testing::SetLe32;
using testing::ZipFile;

std::vector<std::string> NamesOf(const std::vector<PackEntry>& entries) {
  std::vector<std::string> names;
  for (const PackEntry& e : entries) names.push_back(e.name);
  return names;
}

TEST(PackDirectory, ListsEveryEntryWithItsBytes) {
  const std::string pack = PackFile({{"maps/base1.bsp", "IBSP-one"}, {"pics/x.pcx", "pcx"}});
  MemorySource source(pack);
  const auto entries = ReadPackDirectory(source);
  ASSERT_TRUE(entries);
  EXPECT_EQ(NamesOf(*entries), (std::vector<std::string>{"maps/base1.bsp", "pics/x.pcx"}));
  EXPECT_EQ(pack.substr((*entries)[0].offset, (*entries)[0].length), "IBSP-one");
  EXPECT_EQ(pack.substr((*entries)[1].offset, (*entries)[1].length), "pcx");
}

// A stored name fills at most 55 bytes of its 56, the last a NUL.
TEST(PackDirectory, ANameOfExactlyFiftyFiveCharactersIsReadWhole) {
  const std::string name = "maps/" + std::string(46, 'n') + ".bsp";
  ASSERT_EQ(name.size(), 55u);
  const std::string pack = PackFile({{name, "IBSP"}});
  MemorySource source(pack);
  const auto entries = ReadPackDirectory(source);
  ASSERT_TRUE(entries);
  EXPECT_EQ(NamesOf(*entries), (std::vector<std::string>{name}));
}

TEST(PackDirectory, AnEmptyPackHasNoEntries) {
  const std::string pack = PackFile({});
  MemorySource source(pack);
  const auto entries = ReadPackDirectory(source);
  ASSERT_TRUE(entries);
  EXPECT_TRUE(entries->empty());
}

struct BadPack {
  const char* name;
  std::string bytes;
};

std::string GoodPack() { return PackFile({{"maps/a.bsp", "aaaa"}, {"maps/b.bsp", "bbbb"}}); }

std::string With(std::string pack, size_t at, uint32_t value) {
  SetLe32(pack, at, value);
  return pack;
}

// The directory starts at 12 + 8 (the two files' bytes); entry 0's offset
// and length are at 20 + 56 and 20 + 60.
std::vector<BadPack> BadPacks() {
  const std::string good = GoodPack();
  std::string noNul = good;
  for (size_t i = 20; i < 20 + 56; ++i) noNul[i] = 'n';
  std::string million = "PACK";
  testing::PutLe32(million, 12);
  testing::PutLe32(million, 64u * 1000000u);
  return {
      {"Empty", ""},
      {"NotAPack", "KCAP" + good.substr(4)},
      {"HeaderCut", good.substr(0, 10)},
      {"Truncated", good.substr(0, good.size() - 1)},
      {"DirectoryPastTheEnd", With(good, 4, static_cast<uint32_t>(good.size()))},
      {"NegativeDirectoryOffset", With(good, 4, 0xFFFFFFF0u)},
      {"NegativeDirectoryLength", With(good, 8, 0xFFFFFFC0u)},
      {"HugeDirectoryLength", With(good, 8, 0x7FFFFFC0u)},
      {"PartOfAnEntry", With(good, 8, 100)},
      {"AMillionEntries", million},
      {"EntryPastTheEnd", With(good, 20 + 56, static_cast<uint32_t>(good.size()))},
      {"NegativeEntryLength", With(good, 20 + 60, 0xFFFFFFFFu)},
      {"EntryLongerThanTheFile", With(good, 20 + 60, static_cast<uint32_t>(good.size()))},
      {"NameWithoutANul", noNul},
  };
}

class BadPackTest : public ::testing::TestWithParam<BadPack> {};

TEST_P(BadPackTest, IsRefusedAsAWhole) {
  MemorySource source(GetParam().bytes);
  EXPECT_FALSE(ReadPackDirectory(source));
}

INSTANTIATE_TEST_SUITE_P(Cases, BadPackTest, ::testing::ValuesIn(BadPacks()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PackDirectory, AMillionEntriesThatAreThereAreStillTooMany) {
  std::vector<testing::NamedFile> files(kMaxPackEntries + 1, {"maps/x.bsp", ""});
  const std::string pack = PackFile(files);
  MemorySource source(pack);
  EXPECT_FALSE(ReadPackDirectory(source));
  files.pop_back();
  const std::string most = PackFile(files);
  MemorySource mostSource(most);
  EXPECT_TRUE(ReadPackDirectory(mostSource));
}

TEST(ZipArchive, ListsNamesAndReadsStoredAndDeflatedEntries) {
  const std::string big(100000, 'q');
  for (bool compressed : {false, true}) {
    const std::string zip = ZipFile({{"maps/q2dm1.bsp", big + "END"}, {"maps/", ""}}, compressed);
    MemorySource source(zip);
    const auto archive = ZipArchive::Open(source);
    ASSERT_TRUE(archive);
    const auto entries = archive->Entries();
    ASSERT_TRUE(entries);
    EXPECT_EQ(NamesOf(*entries), (std::vector<std::string>{"maps/q2dm1.bsp", "maps/"}));
    const auto entry = archive->EntrySource((*entries)[0].offset);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Size(), big.size() + 3);
    EXPECT_EQ(entry->Read(big.size(), 3), "END");
    EXPECT_EQ(entry->Read(0, 2), "qq");  // backward: read again from the start
    EXPECT_FALSE(entry->Read(big.size(), 4));
  }
}

std::vector<BadPack> BadZips() {
  const std::string good = ZipFile({{"maps/a.bsp", "aaaa"}, {"maps/b.bsp", "bbbb"}}, false);
  const size_t eocd = good.rfind("PK\x05\x06");
  const size_t central = good.find("PK\x01\x02");
  std::string brokenCentral = good;
  brokenCentral[central + 1] = 'X';
  std::string cdPastEnd = good;
  SetLe32(cdPastEnd, eocd + 16, static_cast<uint32_t>(good.size()));
  std::string cdHuge = good;
  SetLe32(cdHuge, eocd + 12, 0xFFFFFF00u);
  std::string manyEntries = good;
  manyEntries[eocd + 8] = manyEntries[eocd + 9] = '\xFF';
  manyEntries[eocd + 10] = manyEntries[eocd + 11] = '\xFF';
  return {
      {"NotAZip", std::string(200, 'z')},
      {"Truncated", good.substr(0, good.size() - 5)},
      {"CentralDirectoryCut", good.substr(0, central + 10) + good.substr(eocd)},
      {"BrokenCentralDirectory", brokenCentral},
      {"CentralDirectoryPastTheEnd", cdPastEnd},
      {"HugeCentralDirectory", cdHuge},
      {"MoreEntriesThanItHolds", manyEntries},
  };
}

class BadZipTest : public ::testing::TestWithParam<BadPack> {};

TEST_P(BadZipTest, IsRefusedAsAWhole) {
  MemorySource source(GetParam().bytes);
  const auto archive = ZipArchive::Open(source);
  EXPECT_TRUE(!archive || !archive->Entries());
}

INSTANTIATE_TEST_SUITE_P(Cases, BadZipTest, ::testing::ValuesIn(BadZips()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HostFileSource, ReadsARegularFileOnlyAndNeverPastItsEnd) {
  TempFolder folder;
  const std::string path = folder.WriteFile("pak0.pak", "0123456789");
  const auto file = HostFileSource::Open(path);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Size(), 10u);
  EXPECT_EQ(file->Read(8, 2), "89");
  EXPECT_FALSE(file->Read(8, 3));
  EXPECT_FALSE(file->Read(11, 0));
  SliceSource slice(*file, 4, 100);  // clipped to the file
  EXPECT_EQ(slice.Size(), 6u);
  EXPECT_EQ(slice.Read(0, 6), "456789");
  EXPECT_FALSE(slice.Read(1, 6));
  EXPECT_FALSE(HostFileSource::Open(folder.path()));
  EXPECT_FALSE(HostFileSource::Open(folder.path() + "/missing.pak"));
  const std::string fifo = folder.path() + "/fifo.pak";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(HostFileSource::Open(fifo));  // and does not block
}

struct LumpCase {
  const char* name;
  BspFormat format;
};

class EntityLumpTest : public ::testing::TestWithParam<LumpCase> {};

TEST_P(EntityLumpTest, ReadsLumpZeroOfEachFormat) {
  const std::string bsp = BspFile("{ \"message\" \"hi\" }", GetParam().format);
  MemorySource source(bsp);
  EXPECT_EQ(ReadEntityLump(source), "{ \"message\" \"hi\" }");
}

INSTANTIATE_TEST_SUITE_P(Formats, EntityLumpTest,
                         ::testing::Values(LumpCase{"Quake2", BspFormat::kQuake2},
                                           LumpCase{"Quake", BspFormat::kQuake},
                                           LumpCase{"Bsp2", BspFormat::kBsp2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EntityLump, RefusesOtherFormatsAndLumpsThatDoNotFit) {
  const std::string good = BspFile("{}", BspFormat::kQuake2);
  std::string version = good;
  SetLe32(version, 4, 39);
  std::string pastEnd = good;
  SetLe32(pastEnd, 8, static_cast<uint32_t>(good.size()));
  std::string negative = good;
  SetLe32(negative, 12, 0xFFFFFFFFu);
  std::string negativeOffset = good;
  SetLe32(negativeOffset, 8, 0x80000000u);
  const std::string large = BspFile(std::string(kMaxEntityLump + 1, ' '), BspFormat::kQuake2);
  const std::string largest = BspFile(std::string(kMaxEntityLump, ' '), BspFormat::kQuake2);
  for (const std::string& bad :
       {std::string(), good.substr(0, 10), version, pastEnd, negative, negativeOffset, large,
        std::string("VBSP") + good.substr(4)}) {
    MemorySource source(bad);
    EXPECT_FALSE(ReadEntityLump(source));
  }
  MemorySource source(largest);
  EXPECT_TRUE(ReadEntityLump(source));
}

// Bytes that are read forward only, as a packed entry is unpacked: a read
// before the end of the last one fails.
class ForwardOnlySource : public MemorySource {
 public:
  using MemorySource::MemorySource;
  bool ReadAt(uint64_t offset, size_t length, char* out) override {
    if (offset < next_) return false;
    next_ = offset + length;
    return MemorySource::ReadAt(offset, length, out);
  }

 private:
  uint64_t next_ = 0;
};

// An entity lump that begins in the first read and runs past it is read on
// from where that read ended, never again from its start.
TEST(EntityLump, ALumpPastTheFirstReadIsReadOnForward) {
  const std::string entities = "{ \"message\" \"long\" \"pad\" \"" + std::string(6000, 'p') + "\" }";
  for (BspFormat format : {BspFormat::kQuake2, BspFormat::kQuake, BspFormat::kBsp2}) {
    const std::string bsp = BspFile(entities, format, 64);
    ForwardOnlySource source(bsp);
    EXPECT_EQ(ReadEntityLump(source), entities);
  }
}

// A map file in a folder, read as the lump reader of any source reads it:
// small ones whole in one read, larger ones by their size; a FIFO in a
// map's place neither stalls nor gives entities.
TEST(EntityLump, ReadsMapFilesInAnOpenFolder) {
  TempFolder temp;
  const std::string small = BspFile("{ \"message\" \"small\" }", BspFormat::kQuake2);
  const std::string edge = BspFile("{ \"message\" \"edge\" }", BspFormat::kQuake, 4096);
  const std::string large = BspFile("{ \"message\" \"large\" }", BspFormat::kBsp2, 20000);
  temp.WriteFile("small.bsp", small);
  temp.WriteFile("edge.bsp", edge);
  temp.WriteFile("large.bsp", large);
  temp.WriteFile("cut.bsp", large.substr(0, 4096));
  temp.WriteFile("empty.bsp", "");
  ASSERT_EQ(::mkfifo((temp.path() + "/fifo.bsp").c_str(), 0644), 0);
  const int folder = ::open(temp.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  EXPECT_EQ(ReadEntityLumpAt(folder, "small.bsp"), "{ \"message\" \"small\" }");
  EXPECT_EQ(ReadEntityLumpAt(folder, "edge.bsp"), "{ \"message\" \"edge\" }");
  EXPECT_EQ(ReadEntityLumpAt(folder, "large.bsp"), "{ \"message\" \"large\" }");
  for (const char* name : {"cut.bsp", "empty.bsp", "fifo.bsp", "missing.bsp"}) {
    EXPECT_FALSE(ReadEntityLumpAt(folder, name)) << name;
  }
  ::close(folder);
}

}  // namespace
}  // namespace rorodir
