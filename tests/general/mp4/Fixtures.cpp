/*
 * Builds the hexadecimal texts, small movie files and shortcuts that the MP4 tests share. Atoms
 * and descriptors are composed as text from the inside out, with sizes computed from the decoded
 * body, and become bytes only at the end. SmallFile::bytes joins its replaceable pieces into a
 * whole file. The remaining helpers wrap MP4 calls in must, so a failed setup step throws at once
 * instead of handing a test an unusable object.
 */
#include "tests/general/mp4/Fixtures.h"

#include "general/util/UT_Text.h"

#include <array>
#include <stdexcept>

// The header's default arguments take the file and line of the caller, so the message points at
// the failed call in the test and not here.
void must(MP4Status status, const char* file, int line)
{
    if (status != MP4Status::kOk)
        throw std::runtime_error(UT_format("%s:%d: status %d", file, line, static_cast<int>(status)));
}

// Writes each value as eight digits, which is a big-endian 32-bit field. The spaces only separate,
// and fromHex skips them.
std::string words(std::initializer_list<uint32_t> values)
{
    std::string text;
    for (const uint32_t value : values)
        text += UT_format(" %08X ", value);
    return text;
}

// Takes a number of bytes, not digits, hence twice as many characters.
std::string zeros(size_t bytes)
{
    return std::string(2 * bytes, '0');
}

std::string normalised(const std::string& hex)
{
    return toHex(fromHex(hex));
}

std::string atom(std::string_view type, const std::string& body)
{
    // The size counts the 8 header bytes and the decoded body, not its characters, so spacing in
    // the text does no harm. An empty body gives size 8.
    return words({static_cast<uint32_t>(8 + fromHex(body).size())}) + toHex(UT_asBytes(type)) + body;
}

std::string fullAtom(std::string_view type, const std::string& body)
{
    // The extra word is version 0 with no flags. Atoms that need flags, such as an enabled 'tkhd',
    // are built with atom and write this word themselves.
    return atom(type, words({0}) + body);
}

std::string descriptor(uint8_t tag, const std::string& body)
{
    size_t length = fromHex(body).size();
    // The size is written in groups of seven bits, the lowest last, and all but the last have the
    // top bit set. For 128 the last group is 00, then 128 >> 7 leaves 1, which goes in front as
    // 81: 81 00.
    std::string size = UT_format("%02zX", length & 0x7F);
    while ((length >>= 7) != 0)
        size.insert(0, UT_format("%02zX", 0x80 | (length & 0x7F)));
    return UT_format("%02X", tag) + size + body;
}

std::string serialised(MP4Record& record)
{
    MP4Handle bytes;
    must(record.serializeInto(bytes));
    return toHex(bytes);
}

void SmallFile::setEdits(std::initializer_list<std::pair<uint32_t, int32_t>> edits)
{
    std::string list = words({static_cast<uint32_t>(edits.size())});
    for (const auto& [duration, mediaTime] : edits)
        list += words({duration, static_cast<uint32_t>(mediaTime), 0x10000});
    // This replaces the track extras, so anything set there before is lost.
    trackExtras = atom("edts", fullAtom("elst", list));
}

Bytes SmallFile::bytes() const
{
    const std::string entry = atom("mp4a", zeros(6) + "0001" + zeros(20) + fullAtom("esds", esDescriptor));
    const std::string stbl =
        atom("stbl", fullAtom("stsd", words({1}) + entry) + stts + stsc + stsz + stco + tableExtras);
    const std::string dinf = atom("dinf", fullAtom("dref", words({1}) + dataEntry));
    const std::string mdia = atom("mdia", fullAtom("mdhd", words({0, 0, 10, 60, 0}))
                                              + fullAtom("hdlr", words({0, kMP4AudioHandler, 0, 0, 0}))
                                              + atom("minf", dinf + stbl));
    const std::string tkhd = atom("tkhd", words({1, 0, 0, 1}) + zeros(68));
    const std::string mvhd = fullAtom("mvhd", words({0, 0, movieTimeScale}) + zeros(80) + words({2}));
    // The media data goes first because the default 'stco' points at offset 8, just past the
    // 'mdat' header. Extra tracks placed in iods come before track 1, which tests of the track
    // search rely on.
    return fromHex(mediaData + atom("moov", mvhd + iods + atom("trak", tkhd + trackExtras + mdia)));
}

MP4MoviePtr openFile(const std::string& path)
{
    MP4MoviePtr movie;
    must(MP4OpenMovieFile(movie, path));
    return movie;
}

// Finds the track by its ID and not by its index. It remains the movie's, as the media given by
// mediaOf does.
MP4Track& trackOf(MP4Movie& movie, uint32_t trackID)
{
    MP4Track* track = nullptr;
    must(MP4GetMovieTrack(movie, trackID, track));
    return *track;
}

MP4Media& mediaOf(MP4Movie& movie, uint32_t trackID)
{
    MP4Media* media = nullptr;
    must(MP4GetTrackMedia(trackOf(movie, trackID), media));
    return *media;
}

MP4TrackReaderPtr readerOf(MP4Movie& movie, uint32_t trackID)
{
    MP4TrackReaderPtr reader;
    must(MP4TrackReader_create(trackOf(movie, trackID), reader));
    return reader;
}

int64_t seekBack(MP4TrackReader& reader, uint64_t time)
{
    int64_t reached = 0;
    must(MP4TrackReader_seek(reader, time, MP4Direction::kBackward, reached));
    return reached;
}

std::vector<Unit> readAll(MP4TrackReader& reader)
{
    std::vector<Unit> units;
    Unit unit;
    // Only kEndOfFile ends the loop. Any other failure throws through must, so a damaged track
    // cannot pass for a short one.
    for (MP4Status status;
         (status = MP4TrackReader_getNextAccessUnit(reader, &unit.data, unit)) != MP4Status::kEndOfFile;) {
        must(status);
        EXPECT_EQ(unit.size, unit.data.size());
        // The unit is stored as a copy, because the next read reuses its data buffer.
        units.push_back(unit);
    }
    // Reading once more checks that the end is stable and that no size is left over from the last
    // unit.
    EXPECT_EQ(MP4TrackReader_getNextAccessUnit(reader, &unit.data, unit), MP4Status::kEndOfFile);
    EXPECT_EQ(unit.size, 0U);
    return units;
}

MP4Track& addODTrack(MP4Movie& movie, uint32_t trackID, const std::string& accessUnit,
                     std::initializer_list<uint32_t> tracks, uint32_t timeScale)
{
    MP4Track* track = nullptr;
    MP4Media* media = nullptr;
    MP4Handle entry;
    const Bytes data = fromHex(accessUnit);
    must(MP4NewMovieTrack(movie, MP4TrackKind::kOther, trackID, track));
    // The media has to exist before the sample description is made, and the samples need both.
    must(MP4NewTrackMedia(*track, media, kMP4ObjectDescriptorHandler, timeScale));
    must(MP4BeginMediaEdits(*media));
    must(MP4NewSampleDescription(*track, entry, 1, {.objectTypeIndication = 0xFF, .streamType = 1}));
    must(MP4AddMediaSamples(
        *media, data, {1, std::array{0U, 0U, 1000U}, std::array{static_cast<uint32_t>(data.size())}, entry}));
    must(MP4EndMediaEdits(*media));
    // References are added in the order given, since a reference is looked up by its place in the
    // list.
    for (const uint32_t referenced : tracks)
        must(MP4AddTrackReference(*track, referenced, kMP4ObjectDescriptorReference));
    return *track;
}
