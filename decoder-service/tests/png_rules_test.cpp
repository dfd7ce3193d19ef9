// The acceptance rules as the client applies them (rules only) and as ArtDecoder does (rules
// and the complete-stream check), over files that each break one rule.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>

#include "decoder-service/complete_stream.h"
#include "decoder-service/png_rules.h"
#include "decoder-service/test_support/png_writer.h"

namespace orvane::decoder_service {
namespace {

using namespace testing;

// Null width and height pointers: the client asks only whether the rules pass, not for the size.
bool client_accepts(const Bytes& file) {
  return ov_creative_validate_png(file.data(), file.size(), nullptr, nullptr);
}

// The rules run first and read the width and height from IHDR, which the complete-stream check
// needs; `&&` skips that check when the rules refuse, so the zero sizes never reach it.
bool service_accepts(const Bytes& file) {
  std::uint32_t width = 0, height = 0;
  return ov_creative_validate_png(file.data(), file.size(), &width, &height) &&
         ov_creative_complete_zlib(file.data(), file.size(), width, height);
}

// Shared fixtures: a 3 by 2 image, its rows filtered with the listed filter types and compressed
// once, behind a matching IHDR, so each case differs from `valid` in one place.
const Image kImage = random_image(3, 2, 7);
const Bytes kRows = filter_rows(kImage, std::vector<std::uint8_t>{1, 4});
const Bytes kStream = zlib_compress(kRows);
const Bytes kHeader = concat({signature(), ihdr({.width = 3, .height = 2})});

// Appends the chunks after kHeader in the given order, as built, with nothing recomputed.
Bytes with_chunks(std::initializer_list<std::span<const std::uint8_t>> chunks) {
  Bytes file = kHeader;
  for (auto part : chunks) file.insert(file.end(), part.begin(), part.end());
  return file;
}

Bytes with_stream(const Bytes& stream) { return with_chunks({chunk("IDAT", stream), iend()}); }

// Keeps kStream while changing IHDR, so only the header rule is at stake.
Bytes with_header(const Ihdr& header) {
  return concat({signature(), ihdr(header), chunk("IDAT", kStream), iend()});
}

// Drops `drop` bytes from the end of kRows and appends `add` zero bytes before compressing; (1, 0)
// gives a stream that inflates to one byte less than kRows.
Bytes rows_changed(std::size_t drop, std::size_t add) {
  Bytes rows(kRows.begin(), kRows.end() - static_cast<std::ptrdiff_t>(drop));
  rows.insert(rows.end(), add, 0);
  return zlib_compress(rows);
}

// A level-6 stream that needs a preset dictionary (`sizeof` counts the terminating null). The
// buffer from deflateBound lets one Z_FINISH call end the stream, and it is cut back to total_out.
Bytes with_dictionary() {
  static const std::uint8_t kDictionary[] = "orvane";
  z_stream stream{};
  deflateInit(&stream, 6);
  deflateSetDictionary(&stream, kDictionary, sizeof kDictionary);
  Bytes out(deflateBound(&stream, kRows.size()));
  stream.next_in = const_cast<Bytef*>(kRows.data());
  stream.avail_in = static_cast<uInt>(kRows.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// Overwrites bytes at `offset` in a copy; offset plus the count must lie inside the file. No CRC
// is recomputed.
Bytes patched(Bytes file, std::size_t offset, std::initializer_list<std::uint8_t> bytes) {
  std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(offset));
  return file;
}

// A file of exactly `size` bytes that passes every check: a stored stream padded with empty
// stored blocks (5 bytes each) and split into enough IDAT chunks (12 bytes each) to land on it.
Bytes valid_file_of_size(std::size_t size) {
  // Filter type 0 and a stored stream make the file's size follow from the rows alone, with no
  // compression to vary it.
  const Image image = random_image(512, 512, 1);
  const Bytes rows = filter_rows(image, std::vector<std::uint8_t>{0});
  const std::size_t unpadded = png_with_stream(512, 512, zlib_stored(rows)).size();
  // Five tries suffice: each extra chunk lowers `rest` by 12, which is 2 mod 5, so across 0 to 4
  // extra chunks `rest` takes every remainder mod 5 once.
  for (std::size_t extra_chunks = 0; extra_chunks < 5; ++extra_chunks) {
    // `rest` is unsigned, so `size` must exceed `unpadded` by at least the 48 bytes of four extra
    // chunks.
    const std::size_t rest = size - unpadded - 12 * extra_chunks;
    if (rest % 5 != 0) continue;
    const Bytes stream = zlib_stored(rows, rest / 5);
    // A split length one above stream size / (extra_chunks + 1) keeps the count at extra_chunks +
    // 1, so the file grows by exactly the 12 bytes per chunk counted above.
    return png_with_stream(512, 512, stream, stream.size() / (extra_chunks + 1) + 1);
  }
  return {};
}

// The decisions each case expects from the client (rules only) and from the service (rules plus
// complete stream).
struct Case {
  std::string name;
  Bytes file;
  bool client;
  bool service;
};

std::vector<Case> cases() {
  // Two complete zlib streams back to back: the first 5 row bytes, then the rest.
  Bytes two_streams = zlib_compress(std::span(kRows).first(5));
  const Bytes second = zlib_compress(std::span(kRows).subspan(5));
  two_streams.insert(two_streams.end(), second.begin(), second.end());
  Bytes trailing = kStream;
  trailing.push_back(0);
  // zlib ends a stream with its Adler-32 checksum, so flipping the last byte's low bit breaks only
  // the checksum.
  Bytes wrong_adler = kStream;
  wrong_adler.back() ^= 1;
  Bytes bad_idat_crc = with_stream(kStream);
  // The file ends with IDAT's 4-byte CRC and then IEND's 12 bytes, so size - 13 is the last byte
  // of IDAT's CRC.
  bad_idat_crc[bad_idat_crc.size() - 13] ^= 1;
  Bytes junk_after_iend = with_stream(kStream);
  junk_after_iend.push_back(0);
  const Bytes valid = with_stream(kStream);
  // The CRC covers a chunk's type and data, not its length, so only the length field is wrong
  // here.
  const Bytes huge_length =
      with_chunks({patched(chunk("IDAT", kStream), 0, {0xFF, 0xFF, 0xFF, 0xFF}), iend()});
  const Bytes empty_idat = with_chunks({chunk("IDAT", {}), iend()});
  const std::uint8_t iend_data[] = {0};
  const std::uint8_t srgb_data[] = {0};
  const std::uint8_t phys_data[9] = {0, 0, 0x0B, 0x13, 0, 0, 0x0B, 0x13, 1};
  const Bytes split = png_with_stream(3, 2, kStream, 4);

  // Offset 29 is past the 8-byte signature and IHDR's length, type and 13 data bytes, so
  // `bad_ihdr_crc` zeroes IHDR's CRC; cutting 13 bytes removes IEND and the last byte of IDAT's
  // CRC. Cases true for the client and false for the service are those only the complete-stream
  // check catches.
  return {
      {"valid", valid, true, true},
      {"several_idat_chunks_one_stream", split, true, true},
      {"smallest_45_bytes_no_idat", concat({signature(), ihdr({.width = 3, .height = 2}), iend()}),
       false, false},
      {"empty_idat_passes_rules_only", empty_idat, true, false},
      {"srgb_chunk", with_chunks({chunk("sRGB", srgb_data), chunk("IDAT", kStream), iend()}), false,
       false},
      {"phys_chunk", with_chunks({chunk("IDAT", kStream), chunk("pHYs", phys_data), iend()}), false,
       false},
      {"junk_after_iend", junk_after_iend, false, false},
      {"two_iend", with_chunks({chunk("IDAT", kStream), iend(), iend()}), false, false},
      {"iend_first", with_chunks({iend(), chunk("IDAT", kStream)}), false, false},
      {"iend_with_data", with_chunks({chunk("IDAT", kStream), chunk("IEND", iend_data)}), false,
       false},
      {"no_iend", with_chunks({chunk("IDAT", kStream)}), false, false},
      {"length_ffffffff", huge_length, false, false},
      {"truncated_chunk", Bytes(valid.begin(), valid.end() - 13), false, false},
      {"bad_idat_crc", bad_idat_crc, false, false},
      {"bad_ihdr_crc", patched(valid, 29, {0, 0, 0, 0}), false, false},
      {"bad_signature", patched(valid, 0, {0x88}), false, false},
      {"width_513", with_header({.width = 513, .height = 2}), false, false},
      {"height_0", with_header({.width = 3, .height = 0}), false, false},
      {"bit_depth_16", with_header({.width = 3, .height = 2, .bit_depth = 16}), false, false},
      {"colour_type_rgb", with_header({.width = 3, .height = 2, .colour_type = 2}), false, false},
      {"interlaced", with_header({.width = 3, .height = 2, .interlace = 1}), false, false},
      {"exactly_2000000_bytes", valid_file_of_size(2'000'000), true, true},
      {"2000001_bytes", valid_file_of_size(2'000'001), false, false},
      {"wrong_adler32", with_stream(wrong_adler), true, false},
      {"preset_dictionary", with_stream(with_dictionary()), true, false},
      {"two_concatenated_streams", with_stream(two_streams), true, false},
      {"bytes_after_stream_end", with_stream(trailing), true, false},
      {"one_byte_too_few", with_stream(rows_changed(1, 0)), true, false},
      {"one_byte_too_many", with_stream(rows_changed(0, 1)), true, false},
      {"filter_type_5", with_stream(zlib_compress(patched(kRows, 0, {5}))), true, false},
  };
}

// gtest prints each parameter by its name instead of a dump of its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class PngRules : public ::testing::TestWithParam<Case> {};

TEST_P(PngRules, ClientAndServiceDecide) {
  const Case& c = GetParam();
  EXPECT_EQ(client_accepts(c.file), c.client);
  EXPECT_EQ(service_accepts(c.file), c.service);
}

// Test names come from the case names, so these must stay unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Files, PngRules, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

// Checks the helper itself: a file off by even one byte would make the two size cases prove
// nothing about the boundary.
TEST(PngRules, ExactSizeFilesAreExact) {
  EXPECT_EQ(valid_file_of_size(2'000'000).size(), 2'000'000u);
  EXPECT_EQ(valid_file_of_size(2'000'001).size(), 2'000'001u);
}

TEST(PngRules, AcceptedFileGivesItsSize) {
  const Bytes file = with_stream(kStream);
  std::uint32_t width = 0, height = 0;
  // On acceptance the size read from IHDR is written out.
  ASSERT_TRUE(ov_creative_validate_png(file.data(), file.size(), &width, &height));
  EXPECT_EQ(width, 3u);
  EXPECT_EQ(height, 2u);
}

// A refused file leaves both outputs as they were. A null buffer with a nonzero size is also
// refused.
TEST(PngRules, RefusedFileWritesNothing) {
  const Bytes file = with_chunks({chunk("IDAT", kStream)});
  std::uint32_t width = 99, height = 99;
  EXPECT_FALSE(ov_creative_validate_png(file.data(), file.size(), &width, &height));
  EXPECT_EQ(width, 99u);
  EXPECT_EQ(height, 99u);
  EXPECT_FALSE(ov_creative_validate_png(nullptr, 100, &width, &height));
}

TEST(PngRules, Crc32AndBigEndian) {
  const std::uint8_t abc[] = {'a', 'b', 'c'};
  EXPECT_EQ(ov_creative_crc32(abc, 3), 0x352441C2u);
  EXPECT_EQ(ov_creative_crc32(nullptr, 0), 0u);
  const std::uint8_t word[] = {0x12, 0x34, 0x56, 0x78};
  // read_u32 reads big-endian, the byte order PNG uses for its integers.
  EXPECT_EQ(ov_creative_read_u32(word), 0x12345678u);
}

}  // namespace
}  // namespace orvane::decoder_service
