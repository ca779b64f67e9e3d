// The layout of a pattern file, as the reader walks it.  The reader, the
// count pass, antennes and the generator all take their counts from here;
// the static_asserts tie the counts to one another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace liaison::layout {

// A counting chunk ends after an LF or after this many characters; a
// chunk that is exactly the marker counts as an antenna.
inline constexpr std::string_view kMarker = "ANTENNE";
inline constexpr std::size_t kChunkLength = kMarker.size();

// A line read takes at most this many characters, its LF included, so a
// line takes a single read when it holds at most kLongestLine characters
// before its line end.
inline constexpr std::uint64_t kLineReadLength = 44;
inline constexpr std::uint64_t kLongestLine = kLineReadLength - 1;

// Entries of each table, one a degree.
inline constexpr int kEntries = 360;

// The file's own lines before block 1.
inline constexpr int kFileHeadLines = 1;

// The parts of a block, in lines.
inline constexpr int kLeadingLines = 2;    // skipped; the first holds the marker
inline constexpr int kGainLines = 1;       // "GAIN = value"
inline constexpr int kDescriptionLines = 16;  // skipped
inline constexpr int kHeadingLines = 1;    // passed by a byte move
inline constexpr int kBetweenTablesLines = 1;  // skipped
inline constexpr int kLinesPerBlock = kLeadingLines + kGainLines + kDescriptionLines +
                                      kHeadingLines + kEntries + kBetweenTablesLines +
                                      kHeadingLines + kEntries;
static_assert(kLinesPerBlock == 742);

// Lines of a block, counted from 1.
inline constexpr int kGainLine = kLeadingLines + 1;
inline constexpr int kHorizontalHeadingLine = kGainLine + kGainLines + kDescriptionLines;
inline constexpr int kFirstHorizontalPairLine = kHorizontalHeadingLine + kHeadingLines;
inline constexpr int kVerticalHeadingLine =
    kFirstHorizontalPairLine + kEntries + kBetweenTablesLines;
inline constexpr int kFirstVerticalPairLine = kVerticalHeadingLine + kHeadingLines;
static_assert(kFirstVerticalPairLine + kEntries - 1 == kLinesPerBlock);
static_assert(kGainLine == 3 && kHorizontalHeadingLine == 20 && kVerticalHeadingLine == 382);

// The reader's steps within a block.  After the GAIN scan, line reads up
// to the horizontal heading, the first taking the rest of the GAIN line;
// after the last horizontal pair, line reads up to the vertical heading,
// the first taking the rest of that pair's line.
inline constexpr int kReadsAfterGain = kHorizontalHeadingLine - kGainLine;
inline constexpr int kReadsAfterHorizontalTable =
    kVerticalHeadingLine - (kFirstHorizontalPairLine + kEntries - 1);
static_assert(kReadsAfterGain == 17 && kReadsAfterHorizontalTable == 2);

// The byte moves over the headings, in bytes as stored: a heading is
// exactly this long, its line end included (LF, or CR LF).
inline constexpr std::uint64_t kHorizontalHeadingBytes = 24;
inline constexpr std::uint64_t kVerticalHeadingBytes = 22;
static_assert(kHorizontalHeadingBytes <= kLineReadLength &&
              kVerticalHeadingBytes <= kLineReadLength);

// The headings that the tools write, LF-ended.
inline constexpr std::string_view kHorizontalHeading = "HORIZONTAL 360 degres :";
inline constexpr std::string_view kVerticalHeading = "VERTICAL 360 degres :";
static_assert(kHorizontalHeading.size() + 1 == kHorizontalHeadingBytes);
static_assert(kVerticalHeading.size() + 1 == kVerticalHeadingBytes);

}  // namespace liaison::layout
