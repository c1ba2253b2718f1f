/*
 * Stands in for an MPEG-J application: the constructor fills a table of callbacks, loads the test
 * library and hands it that table. The callbacks write the player's calls into one string, in
 * order, which tests take and compare. In the other direction, find() and read() call the player
 * through the scene table copied at start or close, so they work only after one of these.
 */
#include "tests/player/media/MPEGJDecoder/Application.h"

#include "general/os/OS_Library.h"
#include "general/util/UT_Text.h"
#include "tests/support/Files.h"

#include <stdexcept>

namespace {

// The callbacks are plain function pointers and can capture nothing, so they reach the object
// through this.
Application* g_application = nullptr;

std::string contentsOf(const MPJValue& value)
{
    if (value.isMultiple) {
        std::string text;
        for (const MPJValue& element : std::span(value.elements, value.count)) {
            // An element must have the list's kind, a count of 1 and no list of its own. Anything
            // else prints as "malformed", which makes the test's comparison fail.
            const bool isSingle = element.kind == value.kind && element.count == 1 && !element.isMultiple;
            text += (text.empty() ? "" : ",") + (isSingle ? contentsOf(element) : "malformed");
        }
        return "[" + text + "]";
    }
    const float* f = value.floats;
    switch (value.kind) {
    case kMPJFloat: return UT_format("%g", f[0]);
    case kMPJVec2f: return UT_format("%g %g", f[0], f[1]);
    case kMPJColor:
    case kMPJVec3f: return UT_format("%g %g %g", f[0], f[1], f[2]);
    case kMPJRotation: return UT_format("%g %g %g %g", f[0], f[1], f[2], f[3]);
    case kMPJTime: return UT_format("%g", value.time);
    case kMPJString: return value.text ? value.text : "null";
    case kMPJNode: return value.node.handle ? std::to_string(value.node.id) : "null";
    default: return std::to_string(value.integer);
    }
}

} // namespace

std::string toText(const MPJValue& value)
{
    return std::to_string(value.kind) + ":" + contentsOf(value);
}

Application::Application() : m_path("path", buildPath("tests/mpegj"))
{
    g_application = this;
    functions.terminal = {
        .init =
            [](MPJTerminal* block) {
                g_application->terminal = block;
                note(block->magic == 12345 ? "init" : "init without the magic");
                return g_application->initResult;
            },
        .close =
            [](MPJTerminal* block) {
                // Runs before the table is copied and the call noted, so the hook still works with
                // the table from start.
                if (g_application->onClose)
                    g_application->onClose();
                g_application->scene = block->scene;
                return note("close");
            },
        .decode =
            [](MPJTerminal*, int64_t dts, int64_t cts, const uint8_t* data, uint32_t length) {
                return note(UT_format("decode %ld %ld ", dts, cts) + std::string(data, data + length));
            },
        .start =
            [](MPJTerminal* block) {
                g_application->scene = block->scene;
                return note("start");
            },
        .stop = [](MPJTerminal*) { return note("stop"); },
    };
    functions.scene.sceneEventNotification = [](MPJTerminal*, int32_t event) {
        return note(UT_format("scene %d", event));
    };
    functions.scene.eventOutNotification = [](MPJTerminal*, MPJNodeHandle, int32_t outID,
                                              const MPJValue* value) {
        // Runs before the event is noted, so calls that the hook provokes stand ahead of the event
        // in the log.
        if (g_application->onEventOut)
            g_application->onEventOut();
        return note(UT_format("event %d ", outID) + toText(*value));
    };
    functions.scene.getNewFieldValue = [](MPJTerminal*, void*, void* source, int32_t index, MPJValue* value) {
        // A test that sends a new node must set describeNode first, since calling an empty
        // std::function throws.
        return g_application->describeNode(source, index, *value);
    };

    OS_Library library;
    void (*setBehaviour)(const MPJTerminal*, const MPJStatus*) = nullptr;
    if (OS_loadLibrary("lmsmp4mpegjlib", library) != kOk
        || OS_getSymbol(library, "SetBehaviour", setBehaviour) != kOk)
        throw std::runtime_error("the test's MPEG-J library does not load");
    // The results go by address, so a test can still change them after construction, before it
    // opens a decoder.
    setBehaviour(&functions, exchangeResults);
}

MPJStatus Application::note(const std::string& call)
{
    std::string& calls = g_application->m_calls;
    calls += (calls.empty() ? "" : "; ") + call;
    return kMPJOk;
}

MPJNodeHandle Application::find(const char* name) const
{
    // Both start at 0, so an unknown name gives the handle 0.
    int32_t id = 0;
    MPJNodeHandle node = 0;
    if (scene.getNodeIDFromName(terminal, name, &id) == kMPJOk)
        scene.findNode(scene.context, id, &node);
    return node;
}

std::string Application::read(MPJNodeHandle node, int outID) const
{
    MPJValue value{};
    const std::string text = scene.readEventOut(node, outID, &value) == kMPJOk ? toText(value) : "";
    // Released only after the text has been made from it. The zeroed start gives the release
    // defined contents even when the read has failed.
    MPJReleaseValue(&value);
    return text;
}
