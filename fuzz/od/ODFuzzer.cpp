// The input is decoded both as one object descriptor and as an access unit of commands.

#include "general/util/UT_BitReader.h"
#include "player/media/od/OD_Dump.h"
#include "player/media/od/OD_ESDGraph.h"
#include "player/media/od/OD_ODDecoder.h"
#include "player/media/od/OD_ODSet.h"

#include <cstdlib>

namespace {

void inspect(const OD_ODSet& set)
{
    OD_Dump dump;
    dump.writeODSet(set);
    for (const auto mode : {OD_ESDGraph::Mode::kStreamDependence, OD_ESDGraph::Mode::kOCRDependence}) {
        OD_ESDGraph graph(mode);
        for (size_t i = 0; const OD_ObjectDescriptor* od = set.getOD(i); ++i) {
            for (const OD_ESDescriptor& esd : od->getESDs())
                graph.add(esd);
        }
        graph.linkSceneToOD();
        graph.dump(dump);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OD_ODSet set;
    if (OD_ObjectDescriptor od; OD_ODDecoder::parseObjectDescriptor({data, size}, od) == kOk) {
        // Otherwise a repeated update would replace a descriptor that has not changed.
        OD_ObjectDescriptor copy;
        od.copyTo(copy);
        if (!copy.equals(od))
            std::abort();
        set.addOD(std::move(copy));
    }

    UT_BitReader reader({data, size});
    if (OD_ODCommandList commands; OD_ODDecoder::parseCommands(reader, size, commands) == kOk) {
        commands.execute(set);
        commands.execute(set);
    }
    inspect(set);
    return 0;
}
