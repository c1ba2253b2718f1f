/*
 * Turns bytes into atoms: readHeader takes the size and type, createAtom picks a class, and
 * readBody lets that object read itself and skips what it leaves over. Container and entry list
 * atoms come back here through readChild for their children, so parsing recurses. parseOrSkipAtom
 * differs in that it can pass over a body unread and can accept an atom that the end of the stream
 * cuts short. All of them rely on the stream standing at the start of an atom when called.
 */
#include "general/mp4/src/atoms/MP4Atoms.h"

#include "general/mp4/src/MP4Failure.h"
#include "general/mp4/src/atoms/MediaDataAtom.h"
#include "general/mp4/src/atoms/MovieAtom.h"
#include "general/os/OS_Debug.h"

#include <algorithm>
#include <ctime>

namespace {

constexpr uint32_t kMaxAtomDepth = 32;
constexpr uint32_t kSizeToEndOfFile = 0;
constexpr uint32_t kLargeSizeFollows = 1;
constexpr uint64_t kSecondsFrom1904To1970 = 2082844800;

template <class Kind>
MP4AtomPtr make()
{
    return std::make_unique<Kind>();
}

MP4Status readLargeSize(MP4InputStream& stream, uint32_t& size)
{
    uint32_t upper = 0;
    MP4_TRY(stream.read32(upper));
    // A size is kept in 32 bits, so the upper half must be zero.
    if (upper != 0)
        return MP4_FAIL(kLargeAtomsNotSupported);
    return stream.read32(size);
}

/// With `cutShort`, the atom may run past the end of the stream, which it is then taken to end at, and
/// `cutShort` tells so; the movie atom never may.
MP4Status readHeader(MP4InputStream& stream, MP4AtomHeader& header, bool* cutShort = nullptr)
{
    // Taken before the first read, since the header counts as part of the atom's size and length.
    const uint32_t start = stream.position();
    const uint32_t left = stream.available();
    MP4_TRY(stream.read32(header.size));
    if (header.size == kSizeToEndOfFile)
        return MP4_FAIL(kQuickTimeAtomsNotSupported);
    // A size of 1 is a marker and no length, so it is not measured against the stream.
    const bool runsPast = header.size != kLargeSizeFollows && !stream.holds(start, header.size);
    if (runsPast && !cutShort)
        return MP4_FAIL(kBadData);
    stream.msg("atom size is %u", header.size);
    MP4_TRY(stream.read32(header.type));
    stream.msg("atom type is '%s'", MP4Atoms_typeToText(header.type).c_str());
    // The order is fixed by the format: the large size follows the type, and the UUID follows
    // both.
    if (header.size == kLargeSizeFollows)
        MP4_TRY(readLargeSize(stream, header.size));
    if (header.type == kUUIDAtomType)
        MP4_TRY(stream.readData(header.uuid));
    // 8 for a plain header, 16 with a large size, 24 with a UUID and 32 with both.
    header.length = stream.position() - start;
    if (runsPast) {
        if (header.type == MP4FourCC("moov"))
            return MP4_FAIL(kBadData);
        *cutShort = true;
        // The size becomes what is there, header included: an atom that claims 1000 bytes with 300
        // left is handled as one of 300.
        header.size = left;
    }
    // A size of 4, say, would make the subtraction of the header length from it wrap around to a
    // huge body.
    return header.size < header.length ? MP4_FAIL(kBadData) : MP4Status::kOk;
}

} // namespace

MP4AtomPtr MP4Atoms_createAtom(uint32_t type)
{
    switch (type) {
    case MP4FourCC("moov"): return make<MovieAtom>();
    case MP4FourCC("mvhd"): return make<MovieHeaderAtom>();
    case MP4FourCC("iods"): return make<ObjectDescriptorAtom>();
    case MP4FourCC("mdat"): return make<MediaDataAtom>();
    case MP4FourCC("trak"): return make<TrackAtom>();
    case MP4FourCC("tkhd"): return make<TrackHeaderAtom>();
    case MP4FourCC("tref"): return make<TrackReferenceAtom>();
    case kMP4DependenceReference:
    case kMP4SyncReference:
    case kMP4HintReference:
    // One class serves all four reference types, so it has to be told which one it is.
    case kMP4ObjectDescriptorReference: return std::make_unique<TrackReferenceTypeAtom>(type);
    case MP4FourCC("edts"): return make<EditAtom>();
    case MP4FourCC("elst"): return make<EditListAtom>();
    case MP4FourCC("mdia"): return make<MediaAtom>();
    case MP4FourCC("mdhd"): return make<MediaHeaderAtom>();
    case MP4FourCC("hdlr"): return make<HandlerAtom>();
    case MP4FourCC("minf"): return make<MediaInformationAtom>();
    case MP4FourCC("vmhd"): return make<VideoMediaHeaderAtom>();
    case MP4FourCC("smhd"): return make<SoundMediaHeaderAtom>();
    case MP4FourCC("hmhd"): return make<HintMediaHeaderAtom>();
    case MP4FourCC("nmhd"): return make<MPEGMediaHeaderAtom>();
    case MP4FourCC("odhd"): return make<ObjectDescriptorMediaHeader>();
    case MP4FourCC("crhd"): return make<ClockReferenceMediaHeader>();
    case MP4FourCC("sdhd"): return make<SceneDescriptionMediaHeader>();
    case MP4FourCC("dinf"): return make<DataInformationAtom>();
    case MP4FourCC("dref"): return make<DataReferenceAtom>();
    case MP4FourCC("url "): return make<DataEntryURLAtom>();
    case MP4FourCC("urn "): return make<DataEntryURNAtom>();
    case MP4FourCC("stbl"): return make<SampleTableAtom>();
    case MP4FourCC("stsd"): return make<SampleDescriptionAtom>();
    case MP4FourCC("mp4s"): return make<MPEGSampleEntryAtom>();
    case MP4FourCC("mp4a"): return make<AudioSampleEntryAtom>();
    case MP4FourCC("mp4v"): return make<VisualSampleEntryAtom>();
    case SampleEntryAtom::kDefaultType: return make<GenericSampleEntryAtom>();
    case MP4FourCC("esds"): return make<ESDAtom>();
    case MP4FourCC("stts"): return make<TimeToSampleAtom>();
    case MP4FourCC("ctts"): return make<DecodingOffsetAtom>();
    case MP4FourCC("stsc"): return make<SampleToChunkAtom>();
    case MP4FourCC("stsz"): return make<SampleSizeAtom>();
    case MP4FourCC("stco"): return make<ChunkOffsetAtom>();
    case MP4FourCC("co64"): return make<ChunkLargeOffsetAtom>();
    case MP4FourCC("stss"): return make<SyncSampleAtom>();
    case MP4FourCC("stsh"): return make<ShadowSyncAtom>();
    case MP4FourCC("stdp"): return make<DegradationPriorityAtom>();
    case MP4FourCC("udta"): return make<UserDataAtom>();
    case MP4FourCC("cprt"): return make<CopyrightAtom>();
    case MP4FourCC("free"):
    // Both types make an atom that calls itself 'free' until reading a header gives it the file's
    // type.
    case MP4FourCC("skip"): return make<FreeSpaceAtom>();
    // Types without a case, 'uuid' among them, keep their bytes, so that they can be written back.
    default: return std::make_unique<UnknownAtom>(type);
    }
}

MP4Status MP4Atoms_parseAtom(MP4InputStream& stream, MP4AtomPtr& atom)
{
    // An empty list allows every type, so the default type 0 is not used.
    return MP4Atoms_parseAtomOfTypes(stream, {}, 0, atom);
}

namespace {

/// Reads the body of an atom whose header ends at the stream's position, as the kind for `kind`.
MP4Status readBody(MP4InputStream& stream, const MP4AtomHeader& header, uint32_t start, uint32_t kind,
                   MP4AtomPtr& atom)
{
    // `kind` only picks the class; the header still brings the type from the file.
    MP4AtomPtr created = MP4Atoms_createAtom(kind);
    stream.msg("atom name is '%s'", created->getName());
    MP4_TRY(created->createFromInputStream(header, stream));

    // Writers append what we do not know, such as 'pasp' and 'btrt' behind the 'esds' of a sample entry.
    const uint32_t used = stream.position() - start;
    if (used != header.size)
        stream.msg("##### atom size is %u but parse used %u bytes ####", header.size, used);
    // The next atom is looked for at the declared end: if 80 of 100 bytes were used, 20 are
    // skipped.
    if (used < header.size)
        MP4_TRY(stream.skip(header.size - used));
    // Handed over only on success; after a failure the caller's pointer is as it was.
    atom = std::move(created);
    return MP4Status::kOk;
}

} // namespace

MP4Status MP4Atoms_parseAtomOfTypes(MP4InputStream& stream, MP4Words allowedTypes, uint32_t defaultType,
                                    MP4AtomPtr& atom)
{
    MP4NestingScope scope(stream, stream.nesting.atoms);
    // Each level of nesting is a further round of recursion, so the limit bounds the stack that a
    // file can use. A count of 32 passes, 33 fails.
    if (stream.nesting.atoms > kMaxAtomDepth)
        return MP4_FAIL(kBadData);
    const uint32_t start = stream.position();
    MP4AtomHeader header;
    MP4_TRY(readHeader(stream, header));
    // A type that is not allowed is no error here: its body is read as the default kind.
    const bool allowed = allowedTypes.empty() || std::ranges::count(allowedTypes, header.type) != 0;
    MP4_TRY(readBody(stream, header, start, allowed ? header.type : defaultType, atom));
    scope.succeed();
    return MP4Status::kOk;
}

MP4Status MP4Atoms_parseOrSkipAtom(MP4InputStream& stream, MP4Words keptTypes, bool afterMovie,
                                   MP4AtomPtr& atom)
{
    MP4NestingScope scope(stream, stream.nesting.atoms);
    const uint32_t start = stream.position();
    MP4AtomHeader header;
    bool cutShort = false;
    MP4_TRY(readHeader(stream, header, &cutShort));
    // The media data, or anything after the movie, may end with the file, as an interrupted download
    // leaves it: what is there plays, as far as it goes. Anything else that claims more is no ISO media file.
    if (cutShort && header.type != MP4FourCC("mdat") && !afterMovie)
        return MP4_FAIL(kBadData);
    if (cutShort) {
        OS_LOG_WARNING("mp4",
                       "the file is cut short: it ends %u bytes into an atom '%s' that should have more",
                       header.size, MP4Atoms_typeToText(header.type).c_str());
    }
    // Cleared first, so that an atom passed over gives null and not one left from an earlier call.
    atom.reset();
    if (std::ranges::count(keptTypes, header.type) != 0) {
        MP4_TRY(readBody(stream, header, start, header.type, atom));
    } else {
        stream.msg("atom is passed over unread");
        // The header is already read, so only the body is skipped: 4992 bytes for an atom of 5000
        // with a plain header.
        MP4_TRY(stream.skip(header.size - header.length));
    }
    scope.succeed();
    return MP4Status::kOk;
}

MP4AtomPtr MP4Atoms_readChild(MP4BodyReader& in, MP4Words allowedTypes, uint32_t defaultType)
{
    MP4AtomPtr child;
    // The child's size comes from its header and covers the whole atom, including any bytes that
    // were skipped behind its fields.
    if (in.ok() && in.check(MP4Atoms_parseAtomOfTypes(in.stream(), allowedTypes, defaultType, child)))
        in.countChild(child->size());
    return child;
}

void MP4Atoms_finishChildren(MP4BodyReader& in)
{
    // After a failure the children are incomplete anyway, so the fit is tested only while the
    // reader is ok.
    if (in.ok() && !in.isExactlyRead())
        in.check(MP4_FAIL(kBadData));
}

std::string MP4Atoms_typeToText(uint32_t type)
{
    std::string text;
    // Goes from the top byte down: 0x6D6F6F76 gives "moov".
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto character = static_cast<char>(type >> shift);
        // Bytes from 0x80 up fail this test whether char is signed or not, being either negative
        // or above '~'.
        text += character >= ' ' && character <= '~' ? character : '.';
    }
    return text;
}

uint64_t MP4GetCurrentTime()
{
    // std::time counts from 1970, so its zero becomes 2082844800 here.
    return static_cast<uint64_t>(std::time(nullptr)) + kSecondsFrom1904To1970;
}
