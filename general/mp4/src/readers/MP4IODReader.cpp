/*
 * Produces the bytes of a movie's initial object descriptor with full ES descriptors in place of
 * its track references. The reader makes one descriptor for each reference through a shared
 * MP4ESDescriptorSource, collects them in a temporary record and serialises that, so the stored
 * descriptor is only read. Options have to be added before serialize, which looks them up by track
 * ID.
 */
#include "general/mp4/src/readers/MP4IODReader.h"

#include "general/mp4/src/MP4MovieRecord.h"

namespace {

/// A file's initial object descriptor under the tag it has outside a file, with `streams` for its track IDs.
class DeliveredDescriptor final : public MP4DescriptorRecord {
public:
    explicit DeliveredDescriptor(const MP4InitialObjectDescriptor& stored)
        : MP4DescriptorRecord(kInitialObjectDescrTag, nullptr), m_stored(stored)
    {}

    MP4DescriptorList streams;

private:
    void writeBody(MP4OutputStream& out) override { m_stored.writeWithStreams(out, streams); }

    // Borrowed from the movie, which must stay unchanged while this record is in use.
    const MP4InitialObjectDescriptor& m_stored;
};

} // namespace

MP4Status MP4IODReader::serialize(MP4Handle& bytes) const
{
    if (!m_movie.movieAtom().iods)
        return MP4_FAIL(kBadParameter);
    const MP4InitialObjectDescriptor* const stored = m_movie.movieAtom().initialObjectDescriptor();
    if (!stored)
        return MP4Status::kOk;

    DeliveredDescriptor delivered(*stored);
    MP4ESDescriptorSource source(m_movie, m_options);
    for (const auto& reference : stored->trackReferences) {
        MP4DescriptorPtr stream;
        // Media time 0 selects the sample description in force at the start of the track.
        MP4_TRY(source.make(reference->trackID, 0, stream));
        delivered.streams.append(std::move(stream));
    }
    return delivered.serializeInto(bytes);
}

MP4Status MP4GetMovieIOD(MP4Movie& movie, MP4Handle& bytes)
{
    return MP4GetMovieIODWithSLConfig(movie, nullptr, bytes);
}

MP4Status MP4GetMovieIODWithSLConfig(MP4Movie& movie, const MP4SLConfigSettings* slConfig, MP4Handle& bytes)
{
    return MP4_guarded([&] {
        MP4IODReader reader(movie);
        const MP4InitialObjectDescriptor* const stored = movie.movieAtom().initialObjectDescriptor();
        if (stored && slConfig) {
            // The one configuration is repeated for each referenced track, because options are
            // found by track ID.
            for (const auto& reference : stored->trackReferences)
                reader.addOptions({.trackID = reference->trackID, .slConfig = *slConfig});
        }
        return reader.serialize(bytes);
    });
}
