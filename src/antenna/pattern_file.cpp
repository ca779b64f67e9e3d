#include "antenna/pattern_file.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace liaison {

namespace {

constexpr char kMarker[] = "ANTENNE";
constexpr std::size_t kMarkerLength = 7;  // also the length of a counting chunk
constexpr std::uint64_t kLineReadLength = 44;  // LF included

// Markers among the counting chunks of a stretch of one line that starts
// on a chunk boundary and holds no LF.
std::int64_t markersIn(const char* text, std::size_t length) {
  std::int64_t markers = 0;
  for (std::size_t at = 0; at + kMarkerLength <= length; at += kMarkerLength)
    if (text[at] == 'A' && std::memcmp(text + at, kMarker, kMarkerLength) == 0) ++markers;
  return markers;
}

void scanPairs(TextReader& reader, Pattern& pattern) {
  for (PatternEntry& entry : pattern)
    if (reader.scanNumber(entry.angle)) reader.scanNumber(entry.attenuation);
}

}  // namespace

std::optional<PatternFile> PatternFile::open(const std::string& name) {
  std::optional<RawFile> file = RawFile::openRegular(name);
  if (!file) return std::nullopt;
  return PatternFile(std::move(*file));
}

void PatternFile::noteBlockStart(std::uint64_t block, std::uint64_t offset) {
  if (block % spacing_ != 0) return;
  blockStarts_.push_back(offset);
  if (blockStarts_.size() < maxBlockStarts_) return;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < blockStarts_.size(); i += 2) blockStarts_[kept++] = blockStarts_[i];
  blockStarts_.resize(kept);
  spacing_ *= 2;
}

std::int64_t PatternFile::countAntennas(std::size_t maxBlockStarts) {
  constexpr std::size_t kBufferSize = 256 * 1024;
  const auto buffer = std::make_unique<char[]>(kBufferSize);
  blockStarts_.clear();
  spacing_ = 1;
  maxBlockStarts_ = std::max<std::size_t>(maxBlockStarts, 1);

  std::int64_t markers = 0;
  std::uint64_t bufferOffset = 0;  // raw offset of buffer[0]
  std::size_t carried = 0;         // bytes of the current line kept at the front
  std::uint64_t lineStart = 0;     // raw offset of the current line
  std::uint64_t lineDone = 0;      // its characters already counted, a multiple of 7
  std::uint64_t lineReads = 0;     // line reads before the current line
  std::uint64_t nextBlock = 0;
  // Block k begins after k x 742 + 1 line reads.
  std::uint64_t nextBlockReads = 1;

  // The current line takes `reads` line reads; note the blocks whose
  // first line read is one of them.
  auto finishLine = [&](std::uint64_t reads) {
    while (nextBlockReads < lineReads + reads) {
      noteBlockStart(nextBlock, lineStart + kLineReadLength * (nextBlockReads - lineReads));
      ++nextBlock;
      nextBlockReads += kLinesPerBlock;
    }
    lineReads += reads;
  };

  for (;;) {
    std::size_t got = file_.readAt(bufferOffset + carried, buffer.get() + carried,
                                   kBufferSize - carried);
    bool atEnd = got < kBufferSize - carried;
    if (const void* stop = std::memchr(buffer.get() + carried, kEndOfTextFile, got)) {
      got = static_cast<std::size_t>(static_cast<const char*>(stop) - (buffer.get() + carried));
      atEnd = true;
    }
    const std::size_t available = carried + got;
    const char* const data = buffer.get();
    std::size_t at = 0;
    while (const void* found = std::memchr(data + at, '\n', available - at)) {
      const auto lf = static_cast<std::size_t>(static_cast<const char*>(found) - data);
      std::size_t length = lf - at;
      if (length > 0 && data[lf - 1] == '\r') --length;  // read as text, CR LF is one LF
      markers += markersIn(data + at, length);
      const std::uint64_t lineLength = lineDone + length;
      finishLine((lineLength + 1 + kLineReadLength - 1) / kLineReadLength);
      at = lf + 1;
      lineStart = bufferOffset + at;
      lineDone = 0;
    }
    std::size_t rest = available - at;
    if (atEnd) {
      // A last line without LF; a CR there is an ordinary character.
      markers += markersIn(data + at, rest);
      const std::uint64_t lineLength = lineDone + rest;
      if (lineLength > 0)
        finishLine((lineLength + kLineReadLength - 1) / kLineReadLength);
      end_ = bufferOffset + available;
      break;
    }
    if (rest > kBufferSize / 2) {
      // A long line: count whole chunks now, keeping its last byte, which
      // may be a CR whose LF is still unread.
      const std::size_t counted = (rest - 1) / kMarkerLength * kMarkerLength;
      markers += markersIn(data + at, counted);
      lineDone += counted;
      at += counted;
      rest -= counted;
    }
    std::memmove(buffer.get(), data + at, rest);
    bufferOffset += at;
    carried = rest;
  }
  return markers;
}

void PatternFile::readBlock(std::int64_t n, Antenna& antenna) {
  const auto block = static_cast<std::uint64_t>(n - 1);
  const std::uint64_t kept = block / spacing_;
  std::uint64_t start = end_;  // a block that begins past the end reads nothing
  std::uint64_t linesToSkip = 0;
  if (kept < blockStarts_.size()) {
    start = blockStarts_[kept];
    linesToSkip = (block - kept * spacing_) * kLinesPerBlock;
  }
  auto reader = std::make_unique<TextReader>(file_, end_, start);
  for (std::uint64_t i = 0; i < linesToSkip; ++i) reader->readLine();

  reader->readLine();
  reader->readLine();
  if (reader->scanLiteral("GAIN")) {
    reader->skipSpace();
    if (reader->scanLiteral("=")) reader->scanNumber(antenna.gain);
  }
  for (int i = 0; i < 17; ++i) reader->readLine();
  reader->seek(reader->position() + 24);
  scanPairs(*reader, antenna.horizontalPattern);
  reader->readLine();
  reader->readLine();
  reader->seek(reader->position() + 22);
  scanPairs(*reader, antenna.verticalPattern);
}

}  // namespace liaison
