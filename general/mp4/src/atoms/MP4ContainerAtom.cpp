/*
 * Reads a container's children in turn, files each through addAtom, and checks that they fill the
 * body.
 */
#include "general/mp4/src/atoms/MP4ContainerAtom.h"

#include "general/mp4/src/atoms/MP4Atoms.h"

void MP4ContainerAtom::readBody(MP4BodyReader& in)
{
    while (in.hasMore()) {
        if (MP4AtomPtr child = MP4Atoms_readChild(in))
            in.check(addAtom(std::move(child)));
    }
    MP4Atoms_finishChildren(in);
}
