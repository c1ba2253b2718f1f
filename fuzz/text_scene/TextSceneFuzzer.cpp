// Parses a text scene, applies it, fires its routes and prints it. The parser traces to standard
// output and standard error, so run this with -close_fd_mask=3, and with -dict=keywords.dict.

#include "general/scenegraph/text/SG_Parser.h"
#include "general/scenegraph/text/SG_XMLPrinterVisitor.h"

namespace {

void fireRoutes(SG_Scene& scene)
{
    scene.nextCascade();
    for (const SG_Route* route = scene.getRoutes(); route; route = route->getNext())
        if (route->isConnected())
            route->getSrcField()->changed();
}

/// As a Conditional does: every command is read before the first one runs.
void playAsFrames(SG_Parser& parser, SG_Scene& scene)
{
    const auto frames = parser.parseUpdateFrames();
    for (SG_Frame* frame = frames.get(); frame; frame = frame->getNext()) {
        frame->apply(scene);
        fireRoutes(scene);
    }
}

/// As a stream does: each command is read into a scene that the earlier ones have changed.
void playOneByOne(SG_Parser& parser, SG_Scene& scene)
{
    while (const auto command = parser.parseUpdate()) {
        SG_PrintVisitor printer;
        SG_PrintVisitor::preprocessUpdate(*command);
        printer.printNode(*command);
        SG_UpdateFrame::processUpdate(*command, scene);
        fireRoutes(scene);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const auto play : {playAsFrames, playOneByOne}) {
        SG_Parser parser;
        SG_Scene scene;
        parser.pushDataInputSource({data, size});
        play(parser, scene);

        SG_PrintVisitor printer;
        scene.accept(printer);
        SG_XMLPrinterVisitor("/dev/null").dumpScene(scene, 0);
    }
    return 0;
}
