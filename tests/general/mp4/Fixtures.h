#pragma once

#include "general/mp4/src/MP4MovieRecord.h"
#include "tests/support/Files.h"

#include <gmock/gmock.h>

#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

inline void PrintTo(MP4Status status, std::ostream* out)
{
    *out << static_cast<int>(status);
}

/// Throws, which fails the test, unless a call succeeded.
void must(MP4Status status, const char* file = __builtin_FILE(), int line = __builtin_LINE());

/// The hexadecimal text of an atom, or of a descriptor, around the hexadecimal text of its body.
std::string atom(std::string_view type, const std::string& body = "");
std::string fullAtom(std::string_view type, const std::string& body = "");
std::string descriptor(uint8_t tag, const std::string& body);
std::string words(std::initializer_list<uint32_t> values);
std::string zeros(size_t bytes);

/// The same text in the form that toHex gives.
std::string normalised(const std::string& hex);

/// A decoder configuration and an SL configuration, as an ES descriptor needs them.
inline const std::string kDecoderConfig = "04 0D 40 15 001800 0001F400 0000FA00";
inline const std::string kSLConfig = "06 01 02";

std::string serialised(MP4Record& record);

template <class Kind>
std::unique_ptr<Kind> parseAs(const std::string& hex)
{
    const Bytes bytes = fromHex(hex);
    MP4MemoryInputStream stream(bytes);
    MP4AtomPtr parsed;
    must(MP4Atoms_parseAtom(stream, parsed));
    return MP4_takeAs<Kind>(parsed);
}

/// The pieces of a file with one audio track of six one-byte samples, 1 to 6, that last ten ticks each; both
/// time scales are 10. A test replaces the piece that it is about.
struct SmallFile {
    std::string mediaData = atom("mdat", "01 02 03 04 05 06");
    uint32_t movieTimeScale = 10;
    std::string iods = fullAtom("iods", descriptor(0x10, "004F FFFFFFFFFF 0E04 00000001"));
    std::string trackExtras;
    std::string dataEntry = atom("url ", words({1}));
    std::string esDescriptor = descriptor(3, "0000 00" + kDecoderConfig + kSLConfig);
    std::string stts = fullAtom("stts", words({1, 6, 10}));
    std::string stsc = fullAtom("stsc", words({1, 1, 6, 1}));
    std::string stsz = fullAtom("stsz", words({1, 6}));
    std::string stco = fullAtom("stco", words({1, 8}));
    std::string tableExtras;

    /// Pairs of duration and media time.
    void setEdits(std::initializer_list<std::pair<uint32_t, int32_t>> edits);

    [[nodiscard]] Bytes bytes() const;
};

/// A movie opened from memory, with the bytes that it reads.
class MemoryMovie {
public:
    explicit MemoryMovie(const SmallFile& file) : m_bytes(file.bytes())
    {
        must(MP4NewMovieFromHandle(m_movie, m_bytes));
    }

    MP4Movie& operator*() const { return *m_movie; }

private:
    Bytes m_bytes;
    MP4MoviePtr m_movie;
};

MP4MoviePtr openFile(const std::string& path);
MP4Track& trackOf(MP4Movie& movie, uint32_t trackID);
MP4Media& mediaOf(MP4Movie& movie, uint32_t trackID);
MP4TrackReaderPtr readerOf(MP4Movie& movie, uint32_t trackID);
int64_t seekBack(MP4TrackReader& reader, uint64_t time);

struct Unit : MP4AccessUnit {
    Bytes data;
};

/// Everything up to the end of the track, which must then stay ended.
std::vector<Unit> readAll(MP4TrackReader& reader);

/// Adds an object descriptor track that holds one access unit and refers to `tracks`.
MP4Track& addODTrack(MP4Movie& movie, uint32_t trackID, const std::string& accessUnit,
                     std::initializer_list<uint32_t> tracks, uint32_t timeScale = 1000);
