// Compound file streams: opening read-only, whole reads, short reads, names
// that are missing or name a storage.
#include "platform/storage/compound_file.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "tests/support/test_support.h"

namespace cf {
namespace {

// A compound file with a small stream, a large one and a storage.
void WriteSample(const std::string& path, const std::string& small, const std::string& large) {
  gsf_init();
  GsfOutput* sink = gsf_output_stdio_new(path.c_str(), nullptr);
  ASSERT_NE(sink, nullptr);
  GsfOutfile* root = gsf_outfile_msole_new(sink);
  // Each child is closed before the root and the root before the sink, because closing the root
  // still writes the file's own structures through the sink.
  for (auto [name, data] : {std::pair{"Small", &small}, std::pair{"Large", &large}}) {
    GsfOutput* s = gsf_outfile_new_child(root, name, FALSE);
    gsf_output_write(s, data->size(), reinterpret_cast<const guint8*>(data->data()));
    gsf_output_close(s);
    g_object_unref(s);
  }
  GsfOutput* dir = gsf_outfile_new_child(root, "Folder", TRUE);
  gsf_output_close(dir);
  g_object_unref(dir);
  gsf_output_close(GSF_OUTPUT(root));
  g_object_unref(root);
  gsf_output_close(sink);
  g_object_unref(sink);
}

TEST(CompoundFile, ReadsStreamsWholeFromAReadOnlyFile) {
  test::ScratchDir dir;
  const std::string path = dir.File("sample.bin");
  std::string small = "tiny stream";
  // The two sizes lie on either side of the format's 4096-byte limit, so both ways of storing a
  // stream are read: small blocks for 11 bytes, ordinary ones for 10000.
  std::string large(10000, '\0');
  // Neighbouring bytes differ, so a misplaced read shows. Byte 4000 is 28000 mod 256 = 96, while a
  // second read that started over would put 0 there.
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7);
  WriteSample(path, small, large);
  // With write permission gone, Open has to manage with read access alone.
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  EXPECT_TRUE(HasCompoundFileSignature(path));

  CompoundFile file;
  ASSERT_EQ(file.Open(path), CompoundFile::OpenResult::Ok);
  ASSERT_TRUE(file.OpenStream("Large"));
  EXPECT_EQ(file.StreamSize(), large.size());
  std::string got(large.size(), '\0');
  ASSERT_TRUE(file.Read(got.data(), 4000));
  EXPECT_EQ(file.Remaining(), large.size() - 4000);
  ASSERT_TRUE(file.Read(got.data() + 4000, large.size() - 4000));
  EXPECT_EQ(got, large);
  char extra;
  EXPECT_FALSE(file.Read(&extra, 1));  // past the end: a short read fails

  ASSERT_TRUE(file.OpenStream("Small"));  // replaces the open stream
  EXPECT_EQ(file.StreamSize(), small.size());
  std::string s(small.size() + 1, '\0');
  EXPECT_FALSE(file.Read(s.data(), s.size()));  // more than there is
  // Opened again to start from the first byte, so nothing depends on where the failed read left
  // the position.
  ASSERT_TRUE(file.OpenStream("Small"));
  ASSERT_TRUE(file.Read(s.data(), small.size()));
  EXPECT_EQ(s.substr(0, small.size()), small);

  EXPECT_FALSE(file.OpenStream("Missing"));
  // The failed open also let go of "Small", which was open until then.
  EXPECT_FALSE(file.HasStream());
  EXPECT_FALSE(file.OpenStream("Folder"));  // a storage is not a stream
  EXPECT_FALSE(file.CloseStream());
  EXPECT_TRUE(file.Close());
  EXPECT_FALSE(file.Close());
  EXPECT_FALSE(file.OpenStream("Small"));
}

TEST(CompoundFile, OpenResults) {
  test::ScratchDir dir;
  // The temporary stream closes at the end of the statement, so the text is on disk before Open
  // reads it.
  std::ofstream(dir.File("text.txt")) << "not a compound file";
  // The signature is right, but 108 bytes are fewer than the format's 512-byte header, so the
  // result is Damaged and not NotCompoundFile.
  std::ofstream(dir.File("header.bin"), std::ios::binary)
      << std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) << std::string(100, '\0');
  CompoundFile file;
  EXPECT_EQ(file.Open(dir.File("missing")), CompoundFile::OpenResult::CannotRead);
  EXPECT_EQ(file.Open(dir.File("text.txt")), CompoundFile::OpenResult::NotCompoundFile);
  EXPECT_EQ(file.Open(dir.File("header.bin")), CompoundFile::OpenResult::Damaged);
  // One object went through all three failures and holds no file after them.
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(HasCompoundFileSignature(dir.File("text.txt")));
  EXPECT_FALSE(HasCompoundFileSignature(dir.File("missing")));
}

}  // namespace
}  // namespace cf
