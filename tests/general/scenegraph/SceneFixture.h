/*
 * Feeds scene text to a parser, applies the resulting frames and reads the scene back as text, so
 * a test states input and outcome in one notation. parse() only reads, while play() also applies
 * each frame in a new cascade. Watcher counts notifications and runs the test's callbacks.
 */
#pragma once

#include "general/scenegraph/text/SG_Parser.h"
#include "general/scenegraph/text/SG_PrintVisitor.h"
#include "general/util/UT_Text.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

/// An observer that does what the test says.
struct Watcher final : SG_Observer {
    void update(SG_Field* field) override
    {
        // Counting comes first, so a callback can tell its first call by updates == 1.
        ++updates;
        if (onUpdate)
            onUpdate(field);
    }

    void nodeDeleted(SG_Node* node) override
    {
        ++deletions;
        if (onDeleted)
            onDeleted(node);
    }

    void fetch(int depth) const override { deepestFetch = std::max(deepestFetch, depth); }

    std::function<void(SG_Field*)> onUpdate;
    std::function<void(SG_Node*)> onDeleted;
    int updates = 0;
    int deletions = 0;
    mutable int deepestFetch = 0;
};

inline SG_NodeRef create(std::string_view type)
{
    // The returned handle may be the sole keeper: a caller that wants the raw pointer passes it to
    // an owner within the same statement.
    return SG_NodeCreator().createNode(type);
}

inline SG_MFNode& childrenOf(const SG_Node& node)
{
    return *node.getFieldAs<SG_MFNode>("children");
}

/// A field's value as the text format has it, without the line end.
inline std::string textOf(SG_Field* field)
{
    // A wrong field name then shows up as a failed comparison instead of a crash.
    if (!field)
        return "(no field)";
    SG_PrintVisitor printer;
    field->accept(printer);
    return std::string(OS_trim(printer.getText()));
}

inline std::string repeated(std::string_view text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

inline std::string command(const std::string& action, const std::string& what, const std::string& id,
                           const std::string& rest = {})
{
    return "Update { action \"" + action + "\" what \"" + what + "\" ID \"" + id + "\" " + rest + " }\n";
}

/// A scene that is fed with text, as a decoder and a presenter would feed it.
class SceneFixture : public testing::Test {
protected:
    std::unique_ptr<SG_UpdateFrame> parse(const std::string& text)
    {
        parser.pushDataInputSource(UT_asBytes(text));
        auto frames = parser.parseUpdateFrames();
        // Reading may stop before the input is used up; what is left must not run into the next
        // text.
        while (parser.getInputSourceCount() > 0)
            parser.popInputSource();
        return frames;
    }

    /// Applies every frame of the text, each in a cascade of its own.
    bool play(const std::string& text)
    {
        const auto frames = parse(text);
        bool succeeded = frames != nullptr;
        for (SG_Frame* frame = frames.get(); frame; frame = frame->getNext()) {
            scene.nextCascade();
            // The operator does not short-circuit, so later frames are applied even after a
            // failure.
            succeeded &= frame->apply(scene);
        }
        // Lets routes deliver again for a value the test sets itself after play().
        scene.nextCascade();
        return succeeded;
    }

    SG_Node& node(std::string_view name) const
    {
        SG_Node* found = scene.findNode(name);
        if (!found)
            throw std::runtime_error("no node " + std::string(name));
        return *found;
    }

    template <typename F>
    F& field(std::string_view name, std::string_view fieldName) const
    {
        return *node(name).getFieldAs<F>(fieldName);
    }

    std::string value(std::string_view name, std::string_view fieldName) const
    {
        return textOf(node(name).getFieldByName(fieldName));
    }

    std::string print()
    {
        SG_PrintVisitor printer;
        scene.accept(printer);
        return printer.getText();
    }

    // Members are destroyed in reverse order: the scene goes first, then the parser, and the log
    // last.
    LogCapture log;
    SG_Parser parser;
    SG_Scene scene;
};
