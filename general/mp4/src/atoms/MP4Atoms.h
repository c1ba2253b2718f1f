#pragma once

#include "general/mp4/src/atoms/MP4AtomRecord.h"

#include <cstdint>
#include <string>

/// An empty atom of the kind for `type`; an UnknownAtom if there is none.
[[nodiscard]] MP4AtomPtr MP4Atoms_createAtom(uint32_t type);

/// Reads one atom and leaves the stream at or behind its end.
MP4Status MP4Atoms_parseAtom(MP4InputStream& stream, MP4AtomPtr& atom);

/// The same, but a type outside a list that is not empty is read as the kind for `defaultType`. The atom
/// keeps the type of the file all the same.
MP4Status MP4Atoms_parseAtomOfTypes(MP4InputStream& stream, MP4Words allowedTypes, uint32_t defaultType,
                                    MP4AtomPtr& atom);

/// Reads one atom of the kept types; any other is passed over unread and gives null.
MP4Status MP4Atoms_parseOrSkipAtom(MP4InputStream& stream, MP4Words keptTypes, bool afterMovie,
                                   MP4AtomPtr& atom);

/// The next atom inside a body; null once the reader has failed.
MP4AtomPtr MP4Atoms_readChild(MP4BodyReader& in, MP4Words allowedTypes = {}, uint32_t defaultType = 0);

/// Fails with kBadData unless the children that were read fill the body exactly.
void MP4Atoms_finishChildren(MP4BodyReader& in);

/// The four characters, with "." for one that cannot be printed.
[[nodiscard]] std::string MP4Atoms_typeToText(uint32_t type);

/// Seconds since the start of 1904 (UTC), the epoch of the file format.
[[nodiscard]] uint64_t MP4GetCurrentTime();
