#pragma once

#include "general/mp4/src/descriptors/MP4DescriptorRecord.h"

/// Reads one descriptor as the kind that its tag names. Object descriptors get the tags that they have in a
/// file, 0x10 and 0x11, also when they were written with 2 and 1.
MP4Status MP4Descriptors_parseDescriptor(MP4InputStream& stream, MP4DescriptorPtr& descriptor);

/// The next descriptor inside a body; null once the reader has failed.
MP4DescriptorPtr MP4Descriptors_readChild(MP4BodyReader& in);

/// Hands each descriptor up to the end of the body to `take`.
template <class Take>
void MP4Descriptors_readChildren(MP4BodyReader& in, Take take)
{
    while (in.hasMore()) {
        if (MP4DescriptorPtr child = MP4Descriptors_readChild(in))
            take(std::move(child));
    }
}
