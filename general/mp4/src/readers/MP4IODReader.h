#pragma once

#include "general/mp4/src/readers/MP4ESDescriptorSource.h"

/// Serialises a movie's initial object descriptor as a terminal receives it, leaving the movie's own as it
/// is.
class MP4IODReader {
public:
    explicit MP4IODReader(MP4Movie& movie) : m_movie(movie) {}

    void addOptions(const MP4ESDescriptorOptions& options) { m_options.add(options); }

    /// kBadParameter for a movie without an 'iods' atom; one that holds no descriptor leaves `bytes` alone.
    MP4Status serialize(MP4Handle& bytes) const;

private:
    MP4Movie& m_movie;
    MP4ESDescriptorOptionsList m_options;
};
