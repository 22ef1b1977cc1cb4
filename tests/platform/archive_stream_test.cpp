/*
 * Pins the byte format of CArchiveStream by comparing what is written with literal bytes and then
 * reading it back. It covers integers, text with its growing length prefix, counts, and the tags
 * that number classes and objects. Damaged input, such as a length beyond the data or an unknown
 * index, must end in CArchiveException.
 */
#include "CArchiveStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The count is limited to the data present, so output that is too short fails the comparison
// instead of being read past its end.
std::vector<uint8_t> Prefix(const std::vector<uint8_t>& data, size_t count) {
  return std::vector<uint8_t>(data.begin(),
                              data.begin() + static_cast<long>(std::min(count, data.size())));
}

TEST(ArchiveStream, IntegersAreLittleEndian) {
  CArchiveStream out;
  out << uint8_t{0xAB} << uint16_t{0x1234} << int32_t{-2} << uint32_t{0x01020304}
      << int64_t{0x0102030405060708};
  const std::vector<uint8_t> expected = {0xAB, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02,
                                         0x01, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01};
  EXPECT_EQ(expected, out.Data());

  CArchiveStream in(out.Data());
  uint8_t a = 0;
  uint16_t b = 0;
  int32_t c = 0;
  uint32_t d = 0;
  int64_t e = 0;
  in >> a >> b >> c >> d >> e;
  EXPECT_EQ(0xAB, a);
  EXPECT_EQ(0x1234, b);
  EXPECT_EQ(-2, c);
  EXPECT_EQ(0x01020304u, d);
  EXPECT_EQ(0x0102030405060708, e);
  // All bytes are consumed by now, so even one more byte is an error rather than a zero.
  EXPECT_THROW(in >> a, CArchiveException);
}

// Lengths below 255 take one byte, those up to 0xFFFD take 0xFF and 16 bits, and longer ones take
// three 0xFF bytes and 32 bits. 0xFFFE needs the long form because that 16-bit value marks wide
// text. 70000 is 0x11170, stored as 70 11 01 00.
TEST(ArchiveStream, TextLengthPrefixes) {
  const struct {
    size_t length;
    std::vector<uint8_t> prefix;
  } cases[] = {
      {0, {0x00}},
      {254, {0xFE}},
      {255, {0xFF, 0xFF, 0x00}},
      {0xFFFD, {0xFF, 0xFD, 0xFF}},
      {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
      {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    std::string text(c.length, 'x');
    // A different last character reveals text that was cut off or shifted by one.
    if (!text.empty()) text.back() = 'y';
    CArchiveStream out;
    out << text;
    EXPECT_EQ(c.prefix.size() + c.length, out.Data().size());
    EXPECT_EQ(c.prefix, Prefix(out.Data(), c.prefix.size()));
    CArchiveStream in(out.Data());
    std::string back;
    in >> back;
    EXPECT_EQ(text, back);
    EXPECT_EQ(0u, in.Remaining());
  }
}

TEST(ArchiveStream, WideTextIsReadAsUtf8) {
  // Marker 0xFF 0xFFFE, then the length in characters and UTF-16LE units.
  const std::vector<uint8_t> bytes = {0xFF, 0xFE, 0xFF, 0x03, 'Z', 0x00, 0xE9, 0x00, 0xAC, 0x20};
  CArchiveStream in(bytes);
  std::string text;
  in >> text;
  // The unit 0x00E9 becomes the two bytes C3 A9, and 0x20AC becomes the three bytes E2 82 AC.
  EXPECT_EQ("Z\xC3\xA9\xE2\x82\xAC", text);
}

TEST(ArchiveStream, TextLongerThanTheDataThrows) {
  // The prefix claims 0x7FFFFFFF characters, but a single one follows.
  const std::vector<uint8_t> bytes = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a'};
  CArchiveStream in(bytes);
  std::string text;
  EXPECT_THROW(in >> text, CArchiveException);
}

TEST(ArchiveStream, Counts) {
  CArchiveStream out;
  out.WriteCount(3);
  // 0xFFFF is itself the mark for a 32-bit count, so this value cannot use the short form and
  // takes six bytes.
  out.WriteCount(0xFFFF);
  const std::vector<uint8_t> expected = {0x03, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00};
  EXPECT_EQ(expected, out.Data());
  CArchiveStream in(out.Data());
  EXPECT_EQ(3u, in.ReadCount());
  EXPECT_EQ(0xFFFFu, in.ReadCount());
}

TEST(ArchiveStream, ObjectTagsNameTheClassOnceAndReferToEarlierObjects) {
  int first = 0, second = 0;
  CArchiveStream out;
  // The result tells the caller whether the object's contents must follow: true for a new object,
  // false for a reference or null.
  EXPECT_TRUE(out.WriteObjectTag(&first, "CAdminDocVersion", 257));
  EXPECT_TRUE(out.WriteObjectTag(&second, "CAdminDocVersion", 257));
  EXPECT_FALSE(out.WriteObjectTag(&first, "CAdminDocVersion", 257));
  EXPECT_FALSE(out.WriteObjectTag(nullptr, "", 0));
  // FF FF announces a new class, then come the schema 0x0101, which is 257, and the name length
  // 0x0010, which is 16.
  std::vector<uint8_t> expected = {0xFF, 0xFF, 0x01, 0x01, 0x10, 0x00};
  for (char ch : std::string("CAdminDocVersion")) expected.push_back(static_cast<uint8_t>(ch));
  // class index 1, first object 2; second object of class 1; reference to object 2; null
  for (uint8_t b : {0x01, 0x80, 0x02, 0x00, 0x00, 0x00}) expected.push_back(b);
  EXPECT_EQ(expected, out.Data());

  CArchiveStream in(out.Data());
  int loadedFirst = 0, loadedSecond = 0;
  auto tag = in.ReadObjectTag();
  EXPECT_EQ(CArchiveStream::ObjectTag::kNew, tag.kind);
  EXPECT_EQ("CAdminDocVersion", tag.className);
  EXPECT_EQ(257, tag.schema);
  // Each new object has to be noted before the next tag is read, because a later reference finds
  // it by its number.
  in.NoteLoadedObject(&loadedFirst);
  tag = in.ReadObjectTag();
  EXPECT_EQ(CArchiveStream::ObjectTag::kNew, tag.kind);
  EXPECT_EQ("CAdminDocVersion", tag.className);
  in.NoteLoadedObject(&loadedSecond);
  tag = in.ReadObjectTag();
  EXPECT_EQ(CArchiveStream::ObjectTag::kReference, tag.kind);
  EXPECT_EQ(&loadedFirst, tag.object);
  EXPECT_EQ(CArchiveStream::ObjectTag::kNull, in.ReadObjectTag().kind);
}

// In a fresh stream nothing has a number yet, so both object 5 and class 3 (0x8003) refer to
// nothing.
TEST(ArchiveStream, UnknownObjectIndexThrows) {
  for (std::vector<uint8_t> bytes :
       {std::vector<uint8_t>{0x05, 0x00}, std::vector<uint8_t>{0x03, 0x80}}) {
    CArchiveStream in(bytes);
    EXPECT_THROW(in.ReadObjectTag(), CArchiveException);
  }
}

}  // namespace
