/*
 * Turns a decoder failure or a damaged MP4 file into a sentence that a user can act on. One path
 * starts from a line of the library's log, which is parsed into a stream record and then worded
 * together with a remedy. The other starts from a file: its moov atom is read into one string and
 * split level by level into atoms, and the tracks are checked for foreign codecs or for tables
 * that claim too many entries. The atoms are views into that string, so it has to outlive them.
 */
#include "host/DecoderAdvice.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <regex>
#include <string_view>
#include <vector>

namespace {

constexpr uint32_t kVisualStream = 4;
constexpr uint32_t kAudioStream = 5;
constexpr uint32_t kMPEG4Visual = 0x20;
constexpr uint32_t kPNG = 0x6D;

/// The object types of ISO/IEC 14496-1 and its registration authority that a user meets, by their
/// common names.
struct ObjectType {
    uint32_t first;
    uint32_t last;
    std::string_view name;
};

constexpr std::array<ObjectType, 13> kObjectTypes = {{
    {0x21, 0x21, "H.264 / AVC"},
    {0x23, 0x23, "H.265 / HEVC"},
    {0x60, 0x65, "MPEG-2"},
    {0x66, 0x68, "MPEG-2 AAC"},
    {0x69, 0x69, "MP3 or MP2"},
    {0x6A, 0x6A, "MPEG-1"},
    {0x6B, 0x6B, "MP3 or MP2"},
    {0xA5, 0xA5, "AC-3"},
    {0xA6, 0xA6, "E-AC-3"},
    {0xA9, 0xA9, "DTS"},
    {0xC0, 0xC0, "H.263"},
    {0xC2, 0xC2, "H.263"},
    {0xE1, 0xE1, "QCELP"},
}};

constexpr std::string_view kConversion = "ffmpeg -i INPUT -c:v mpeg4 -q:v 3 -c:a aac -skip_iods 0 OUTPUT.mp4";

// Writes the low eight bits alone, as two digits: 0x5 gives 0x05. That is enough for the object
// types parsed from the log, which have exactly two hexadecimal digits.
std::string hexadecimal(uint32_t value)
{
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    return std::string("0x") + kDigits[value >> 4 & 0xF] + kDigits[value & 0xF];
}

/// "H.264 / AVC video", or "video of object type 0x99".
std::string nameOf(const UndecodableStream& stream, std::string_view medium)
{
    const auto known = std::ranges::find_if(kObjectTypes, [&](const ObjectType& type) {
        return stream.objectType >= type.first && stream.objectType <= type.last;
    });
    if (known == kObjectTypes.end())
        return std::string(medium) + " of object type " + hexadecimal(stream.objectType);
    return std::string(known->name) + " " + std::string(medium);
}

/// The sample entries of ISO media files that carry no MPEG-4 decoder configuration, by what ffmpeg writes.
struct SampleEntry {
    std::string_view type;
    std::string_view name;
};

constexpr std::array<SampleEntry, 17> kOtherSampleEntries = {{
    {"avc1", "H.264 / AVC video"},
    {"avc3", "H.264 / AVC video"},
    {"hvc1", "H.265 / HEVC video"},
    {"hev1", "H.265 / HEVC video"},
    {"av01", "AV1 video"},
    {"vp08", "VP8 video"},
    {"vp09", "VP9 video"},
    {"s263", "H.263 video"},
    {"ac-3", "AC-3 sound"},
    {"ec-3", "E-AC-3 sound"},
    {"Opus", "Opus sound"},
    {"fLaC", "FLAC sound"},
    {"alac", "ALAC sound"},
    {".mp3", "MP3 sound"},
    {"tx3g", "timed text"},
    {"wvtt", "WebVTT text"},
    {"text", "QuickTime text"},
}};

/// One atom of a buffer: its type and its body.
struct Atom {
    // Both views borrow from the buffer that was split, and are valid only as long as it is.
    std::string_view type;
    std::string_view body;
};

/// The atoms that follow each other in a buffer, as far as they are whole.
std::vector<Atom> atomsIn(std::string_view bytes)
{
    constexpr size_t kHeaderBytes = 8;
    const auto word = [&](size_t at) {
        uint64_t value = 0;
        for (size_t i = 0; i < 4; ++i)
            value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    std::vector<Atom> atoms;
    while (bytes.size() >= kHeaderBytes) {
        uint64_t size = word(0);
        size_t header = kHeaderBytes;
        // A size of 1 says that the real size follows the type in eight bytes. With fewer than 16
        // bytes left the size stays 1, and the check below ends the walk.
        if (size == 1 && bytes.size() >= 2 * kHeaderBytes) {
            size = word(kHeaderBytes) << 32 | word(kHeaderBytes + 4);
            header = 2 * kHeaderBytes;
        } else if (size == 0) {
            size = bytes.size();
        }
        // A size below that of the header would make the subtraction wrap, and one beyond the
        // buffer belongs to an atom that is cut off; the atoms before it are still returned. What
        // passes is at least 8, so each turn shortens the buffer and the loop ends.
        if (size < header || size > bytes.size())
            break;
        atoms.push_back({bytes.substr(4, 4), bytes.substr(header, size - header)});
        bytes.remove_prefix(size);
    }
    return atoms;
}

// The body of the first atom of that type, or an empty view when there is none. An empty view
// splits into no atoms, so nested calls pass a missing level through without a check at each step.
std::string_view childOf(std::string_view body, std::string_view type)
{
    for (const Atom& atom : atomsIn(body)) {
        if (atom.type == type)
            return atom.body;
    }
    return {};
}

/// The movie atom of a file, which is small beside the media; none beyond this size.
std::string readMovieAtom(const std::filesystem::path& path)
{
    // The size is the file's own claim, so it is held against this bound of 64 MiB before a string
    // of that size is allocated.
    constexpr uint64_t kMostBytes = 64 << 20;
    constexpr int kAtomsLooked = 64;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return {};
    std::ifstream file(path, std::ios::binary);
    uint64_t offset = 0;
    for (int looked = 0; looked < kAtomsLooked; ++looked) {
        const auto header = readAtomHeader(file, offset);
        // A size below the header's own length could not move the offset past the header. The test
        // also ends the search at an atom of size 0, which runs to the end of the file.
        if (!header || header->size < header->headerBytes)
            return {};
        if (header->type == "moov") {
            if (header->size - header->headerBytes > kMostBytes)
                return {};
            std::string body(header->size - header->headerBytes, '\0');
            // readAtomHeader leaves the stream just after the header, be it 8 or 16 bytes, so the
            // body comes next without another seek.
            file.read(body.data(), static_cast<std::streamsize>(body.size()));
            body.resize(static_cast<size_t>(std::max<std::streamsize>(file.gcount(), 0)));
            return body;
        }
        offset += header->size;
    }
    return {};
}

} // namespace

// Checks no more than that the header could be read. The size is passed on as found, 0 included,
// so callers compare it with headerBytes before they subtract or skip.
std::optional<AtomHeader> readAtomHeader(std::istream& file, uint64_t offset)
{
    constexpr size_t kSizeBytes = 4;
    constexpr size_t kTypeBytes = 4;
    constexpr uint64_t kHeaderBytes = kSizeBytes + kTypeBytes;
    std::array<char, kHeaderBytes> bytes{};
    const auto number = [&](size_t count) {
        uint64_t value = 0;
        for (size_t i = 0; i < count; ++i)
            value = value << 8 | static_cast<unsigned char>(bytes[i]);
        return value;
    };
    // An earlier read past the end leaves the fail bit set, with which seekg would fail.
    file.clear();
    if (!file.seekg(static_cast<std::streamoff>(offset)) || !file.read(bytes.data(), kHeaderBytes))
        return std::nullopt;
    AtomHeader header{.type = std::string(bytes.data() + kSizeBytes, kTypeBytes),
                      .size = number(kSizeBytes),
                      .headerBytes = kHeaderBytes};
    if (header.size == 1) { // a 64-bit size follows
        if (!file.read(bytes.data(), sizeof(uint64_t)))
            return std::nullopt;
        header.size = number(sizeof(uint64_t));
        header.headerBytes += sizeof(uint64_t);
    }
    return header;
}

// The whole line has to match, apart from an optional last group in parentheses, such as the time.
// The sample line below gives esId 3, streamType 4 and objectType 0x21.
std::optional<UndecodableStream> findUndecodableStream(const std::string& line)
{
    // ML_StreamChooser.cpp(88) : [error:Decoder] ES 3 cannot be decoded: no decoder for object type (ML)
    // (stream type 4, object type 0x21) (Tue Dec 29 ...)
    static const std::regex kLine(
        R"(^ML_StreamChooser\.cpp\(\d+\) : \[error:[^\]]*\] ES (\d+) cannot be decoded: .* \(stream type (\d+), object type 0x([0-9A-F]{2})\)(?: \([^()]*\))?$)");
    constexpr std::string_view kSource = "ML_StreamChooser.cpp(";
    std::smatch parts;
    if (!line.starts_with(kSource) || !std::regex_match(line, parts, kLine))
        return std::nullopt;
    constexpr int kHexadecimal = 16;
    return UndecodableStream{.esId = static_cast<uint32_t>(std::stoul(parts[1])),
                             .streamType = static_cast<uint32_t>(std::stoul(parts[2])),
                             .objectType =
                                 static_cast<uint32_t>(std::stoul(parts[3], nullptr, kHexadecimal))};
}

std::string explainUndecodable(const UndecodableStream& stream)
{
    std::string line;
    constexpr std::string_view kCannot = ", which the player cannot decode; ";
    switch (stream.streamType) {
    case kVisualStream:
        if (stream.objectType == kPNG)
            return line.append("a PNG picture")
                .append(kCannot)
                .append("it reads JPEG: make one with: ffmpeg -i INPUT OUTPUT.jpg");
        // kMPEG4Visual is not in kObjectTypes, so nameOf would show it as a bare number. Calling
        // it plain video would also contradict the advice that follows, to make MPEG-4 video.
        line += stream.objectType == kMPEG4Visual ? "MPEG-4 visual of another kind than video"
                                                  : nameOf(stream, "video");
        return line.append(kCannot).append("it decodes MPEG-4 video, as written by: ").append(kConversion);
    case kAudioStream:
        return line.append(nameOf(stream, "sound"))
            .append(kCannot)
            .append("it decodes AAC, as written by: ")
            .append(kConversion);
    default:
        return line.append("of stream type ")
            .append(std::to_string(stream.streamType))
            .append(" and object type ")
            .append(hexadecimal(stream.objectType))
            .append(", which the player cannot decode");
    }
}

namespace {

/// The tables of a track whose entry count a damaged file may overstate, with the size of an entry and where
/// the count lies in the body.
struct Table {
    std::string_view type;
    std::string_view name;
    size_t entryBytes;
    // An offset of 4 skips the version and flags; stsz has 8, because a common sample size comes
    // in between.
    size_t countAt;
};

constexpr std::array<Table, 6> kTables = {{
    {"stco", "chunk offsets", 4, 4},
    {"co64", "chunk offsets", 8, 4},
    {"stsz", "sample sizes", 4, 8},
    {"stsc", "sample-to-chunk", 12, 4},
    {"stts", "decoding times", 8, 4},
    {"stss", "sync samples", 4, 4},
}};

uint32_t wordAt(std::string_view bytes, size_t at)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

/// "the sample sizes (stsz) say 100025 entries, and it holds 25", or empty when the table is whole.
std::string overstatedCount(const Table& table, std::string_view body)
{
    // The length is tested first, since for stsz it covers the word at 4 as well as the count at
    // 8.
    if (body.size() < table.countAt + 4 || (table.type == "stsz" && wordAt(body, 4) != 0))
        return {}; // one size for all samples: no table follows
    const uint64_t count = wordAt(body, table.countAt);
    // The whole entries that fit after the count. An stco body of 12 bytes holds (12 - 4 - 4) / 4
    // = 1, so a count of 100001 is reported; spare bytes after the counted entries are no fault.
    const uint64_t held = (body.size() - table.countAt - 4) / table.entryBytes;
    if (count <= held)
        return {};
    return std::string("its ")
        .append(table.name)
        .append(" (")
        .append(table.type)
        .append(") say ")
        .append(std::to_string(count))
        .append(" entries and hold ")
        .append(std::to_string(held));
}

} // namespace

// Goes down from trak through mdia and minf to stbl, and returns at the first overstated table in
// file order, so later ones go unnamed.
std::string nameDamagedTable(const std::filesystem::path& path)
{
    const std::string movie = readMovieAtom(path);
    for (const Atom& track : atomsIn(movie)) {
        if (track.type != "trak")
            continue;
        const std::string_view samples = childOf(childOf(childOf(track.body, "mdia"), "minf"), "stbl");
        for (const Atom& atom : atomsIn(samples)) {
            const auto table = std::ranges::find(kTables, atom.type, &Table::type);
            if (table == kTables.end())
                continue;
            if (std::string fault = overstatedCount(*table, atom.body); !fault.empty())
                return "a track of the file is damaged: " + fault;
        }
    }
    return {};
}

std::string nameTracksOfOtherCodecs(const std::filesystem::path& path)
{
    constexpr size_t kFullAtomBytes = 4;
    constexpr size_t kTrackIdAt = kFullAtomBytes + 8; // after the creation and modification times
    constexpr size_t kLongTimesBytes = 8;
    constexpr size_t kEntriesAt = kFullAtomBytes + 4; // after the entry count
    std::string named;
    const std::string movie = readMovieAtom(path);
    for (const Atom& track : atomsIn(movie)) {
        const std::string_view header = childOf(track.body, "tkhd");
        // The length demanded, 12 + 8 + 4 = 24 bytes, suffices for both header versions and is
        // tested before header[3] is read. Bit 0 of that byte is the enabled flag.
        if (track.type != "trak" || header.size() < kTrackIdAt + kLongTimesBytes + 4 || (header[3] & 1) == 0)
            continue; // a disabled track is not played
        // Version 1 stores the two times in 8 bytes each instead of 4, which moves the track id
        // from 12 to 20.
        const size_t idAt = header[0] == 1 ? kTrackIdAt + kLongTimesBytes : kTrackIdAt;
        uint32_t id = 0;
        for (size_t i = 0; i < 4; ++i)
            id = id << 8 | static_cast<unsigned char>(header[idAt + i]);
        const std::string_view descriptions =
            childOf(childOf(childOf(childOf(track.body, "mdia"), "minf"), "stbl"), "stsd");
        if (descriptions.size() <= kEntriesAt)
            continue;
        const std::vector<Atom> entries = atomsIn(descriptions.substr(kEntriesAt));
        if (entries.empty())
            continue;
        // The first sample entry speaks for the track. A type that is not in the table, such as
        // mp4v, is passed over without a word.
        const auto other = std::ranges::find(kOtherSampleEntries, entries.front().type, &SampleEntry::type);
        if (other == kOtherSampleEntries.end())
            continue;
        named += named.empty() ? "its track " : ", track ";
        named.append(std::to_string(id)).append(" is ").append(other->name).append(" (");
        named.append(other->type).append(")");
    }
    return named;
}
