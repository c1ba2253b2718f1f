// Both decoders through their tables, with streams that were not written by our own encoder.

#include "general/util/UT_Text.h"
#include "tests/codec/Common/bifs/Fixture.h"

namespace {

constexpr const char* kConfig320x240 = "52 B8 0A 00 07 80";

constexpr const char* kRectangleUnit = "C010104000000000000000003F800000980097040A0081FC00000000000000000000"
                                       "01E9E10B20000109C00003AA124000021100000700";
constexpr const char* kTurnGreenUnit = "9004000000003F8000000000000000";

// The same scene and change as the two binary units. Here both commands are in one unit, and the
// time of 1000 ms does what queueing the second binary unit at 1 s does.
constexpr std::string_view kRectangleText = R"(
Update {
    action "SCENEREPLACE"
    node OrderedGroup { children [
        Background2D { backColor 0 0 1 }
        Transform2D {
            children [ Shape {
                appearance Appearance { material DEF ID_1 Material2D { emissiveColor 1 0 0 filled TRUE } }
                geometry Rectangle { size 100 60 }
            } ]
            translation 50 40
        }
    ] }
}
Update { action "REPLACE" what "FIELD" time 1000 absoluteTime TRUE ID "ID_1.emissiveColor" value "0 1 0" }
)";

// One unit that replaces the whole scene, the configuration it needs, and the exact text that the
// scene must print afterwards.
struct KnownScene {
    uint32_t objectType;
    const char* config;
    const char* unit;
    const char* text;
};

constexpr KnownScene kKnownScenes[] = {
    {1, kConfig320x240, "C0 11 A4 CD 54 11 40 3D 04 94 08 85 50 13 C0",
     R"(OrderedGroup { children [ Shape { appearance Appearance { texture MovieTexture { url [ "od:3" ] } } )"
     R"(geometry Bitmap { } } Sound2D { source AudioClip { url [ "od:4" ] } } ] })"},
    {2, "00 00 40", "C0 10 12 81 30 2A 05 7C",
     R"(OrderedGroup { children [ Sound2D { source AudioSource { url [ "od:10" ] } } ] })"},
    {2, "00 00 40", "C0 10 12 61 04 88 50 45 05 3F 00",
     R"(OrderedGroup { children [ Shape { appearance Appearance { texture MovieTexture { url [ "od:20" ] } } )"
     R"(geometry Bitmap { } } ] })"},
    {2, "00 00 40", "C0 10 12 81 30 2A 05 72 61 04 88 50 45 05 3F 00",
     R"(OrderedGroup { children [ Sound2D { source AudioSource { url [ "od:10" ] } } )"
     R"(Shape { appearance Appearance { texture MovieTexture { url [ "od:20" ] } } geometry Bitmap { } } ] })"},
    {1, kConfig320x240, "C004225005C0", "Group { children [ DEF ID_1 Inline { } ] }"},
    {1, kConfig320x240, "C0042464C024000E00",
     "Group { children [ QuantizationParameter { } Transform2D { rotationAngle 1.57082 } ] }"},
};

SceneStream openText(std::string_view config = "")
{
    return SceneStream(UT_asBytes(config), {.setup = ML_WRLDecoder_Setup});
}

// A result without a frame counts as no commands, so callers can compare the number without
// checking the status first.
size_t countCommands(const SceneStream::Result& result)
{
    return result.frame ? static_cast<SG_UpdateFrame&>(*result.frame).getUpdates().size() : 0;
}

// T must have the property's exact size, as the size reported back is compared with it. A failed
// read is recorded and still returns zero, so the test goes on.
template <typename T>
T getProperty(SceneStream& stream, uint32_t id)
{
    T value{};
    uint32_t size = 0;
    EXPECT_EQ(stream.table()->getProperty(stream.table(), id, &value, sizeof value, &size), kOk);
    EXPECT_EQ(size, sizeof value);
    return value;
}

TEST(BifsDecoder, DecodesKnownScenes)
{
    const LogCapture log;
    for (const KnownScene& known : kKnownScenes) {
        SceneStream stream(fromHex(known.config), {.objectType = known.objectType});
        EXPECT_EQ(stream.play(fromHex(known.unit)), kOk);
        EXPECT_EQ(stream.print(), known.text);
    }
    EXPECT_EQ(log.text(), "");
}

TEST(BifsDecoder, AgreesWithTheTextDecoder)
{
    SceneStream binary(fromHex(kConfig320x240));
    binary.queue(fromHex(kRectangleUnit), 0.0);
    binary.queue(fromHex(kTurnGreenUnit), 1.0);
    SceneStream text = openText();
    text.queue(UT_asBytes(kRectangleText), 0.0);

    // The colour stays red until the second command falls due at 1 s. At 0.5 s there is nothing to
    // hand out yet, which differs from the end of the stream at 2 s, when no command is left.
    const std::tuple<double, OS_Status, const char*> steps[] = {
        {0.0, kOk, "1 0 0"}, {0.5, kNoData, "1 0 0"}, {1.0, kOk, "0 1 0"}, {2.0, kEndOfStream, "0 1 0"}};
    for (const auto& [time, status, colour] : steps) {
        for (SceneStream* stream : {&binary, &text}) {
            const SceneStream::Result result = stream->decode(time);
            ASSERT_EQ(result.status, status) << time;
            EXPECT_EQ(countCommands(result), status == kOk ? 1U : 0U);
            EXPECT_TRUE(!result.frame || result.frame->apply(stream->scene()));
        }
        EXPECT_FALSE(binary.isUnitOnLoan());
        EXPECT_THAT(binary.print(), HasSubstr(std::string("emissiveColor ") + colour));
        EXPECT_EQ(binary.print(), text.print());
    }
}

TEST(BifsDecoder, RefusesACommandOnADeletedNode)
{
    SceneStream stream(fromHex(kConfig320x240));
    ASSERT_EQ(stream.play(fromHex("C004225005C0")), kOk);
    // The unit that sets the url is played twice, before and after the deletion of node 1.
    // Identical bytes must then be refused, because the identifier no longer leads to a node.
    ASSERT_EQ(stream.play(fromHex("90054078")), kOk);
    EXPECT_EQ(stream.print(), R"(Group { children [ DEF ID_1 Inline { url [ "od:7" ] } ] })");
    ASSERT_EQ(stream.play(fromHex("4004")), kOk);
    EXPECT_TRUE(refuses(stream, fromHex("90054078"), "invalid Node ID in update Node"));
}

TEST(BifsDecoder, SurvivesEveryTruncationAndBitFlip)
{
    std::vector<KnownScene> scenes(std::begin(kKnownScenes), std::end(kKnownScenes));
    // The text can stay empty, since this test compares with what the undamaged unit printed and
    // not with the table.
    scenes.push_back({1, kConfig320x240, kRectangleUnit, ""});
    for (const KnownScene& known : scenes) {
        SceneStream stream(fromHex(known.config), {.objectType = known.objectType});
        const Bytes unit = fromHex(known.unit);
        ASSERT_EQ(stream.play(unit), kOk);
        const std::string expected = stream.print();

        // Damage may still leave a readable unit, so a frame is accepted and applied, whatever it
        // does to the scene. Without a frame there must be an error and a logged reason. Playing
        // the whole unit then has to restore the scene completely, which works because it replaces
        // the scene.
        const auto tryDamaged = [&](const Bytes& damaged) {
            const LogCapture log;
            stream.queue(damaged, 0.0);
            const SceneStream::Result result = stream.decode(0.0);
            if (result.frame)
                result.frame->apply(stream.scene());
            else
                EXPECT_TRUE(result.status == kDecoderError && !log.text().empty()) << toHex(damaged);
            EXPECT_EQ(stream.play(unit), kOk) << toHex(damaged);
            EXPECT_EQ(stream.print(), expected);
        };
        for (size_t bit = 0; bit < unit.size() * 8; ++bit) {
            Bytes flipped = unit;
            // Bits are counted from the top of each byte: bit 9 is in byte 1, with the mask 0x80
            // >> 1 = 0x40.
            flipped[bit / 8] ^= static_cast<uint8_t>(0x80 >> bit % 8);
            tryDamaged(flipped);
        }
        // Starts with an empty unit and stops one byte short of the whole one.
        for (auto end = unit.begin(); end != unit.end(); ++end)
            tryDamaged(Bytes(unit.begin(), end));
    }
}

TEST(SceneDecoders, GiveTheirConfigurationAsReadOnlyProperties)
{
    SceneStream binary(fromHex(kConfig320x240));
    SceneStream text =
        openText("BIFSConfig { pixelMetric TRUE hasSize TRUE pixelWidth 320 pixelHeight 240 }");
    for (SceneStream* stream : {&binary, &text}) {
        EXPECT_EQ(getProperty<uint16_t>(*stream, kPropertyPixelMetric), 1);
        EXPECT_EQ(getProperty<uint16_t>(*stream, kPropertyHasSize), 1);
        EXPECT_EQ(getProperty<int32_t>(*stream, kPropertySceneWidth), 320);
        EXPECT_EQ(getProperty<int32_t>(*stream, kPropertySceneHeight), 240);

        ML_DecoderSetupTable* table = stream->table();
        uint16_t small = 0;
        uint32_t size = 0;
        // The width takes 4 bytes. A buffer of 2 is refused, but the size needed is still
        // reported, so a caller can ask again with enough room.
        EXPECT_EQ(table->getProperty(table, kPropertySceneWidth, &small, 2, &size), kBadPropertyLength);
        EXPECT_EQ(size, 4U);
        EXPECT_EQ(table->getProperty(table, 8, &small, 2, &size), kUnknownProperty);
        EXPECT_EQ(table->setProperty(table, kPropertyHasSize, &small, 2), kPropertyReadOnly);
        EXPECT_EQ(table->setProperty(table, 8, &small, 2), kUnknownProperty);
    }

    // An empty configuration keeps the binary decoder from opening, while one that is cut short
    // opens with a height of 0. The text decoder below also falls back to 0, and does not take the
    // pixelWidth of another node for the scene's.
    EXPECT_EQ(SceneStream(Bytes()).getOpenStatus(), kBadDecoderSpecificInfo);
    SceneStream cutShort(fromHex("52 B8 0A 07"));
    EXPECT_EQ(getProperty<int32_t>(cutShort, kPropertySceneHeight), 0);
    for (const char* config : {"", "}{", "CompositeTexture2D { pixelWidth 9 }"}) {
        SceneStream other = openText(config);
        EXPECT_EQ(getProperty<int32_t>(other, kPropertySceneWidth), 0) << config;
    }
}

TEST(BifsDecoder, WritesItsTraces)
{
    const TempDir folder;
    // Both settings must be in place before the stream is created, because the first trace begins
    // with the configuration that is read at that point.
    const ScopedConfig bits("dump.output", folder.path("bits"));
    const ScopedConfig updates("updatedump.output", folder.path("updates"));
    CommandStream stream;

    // A buffer with two commands, and one that holds the Conditional that it belongs to.
    BifsWriter twoCommands;
    twoCommands.replaceField(1, "Switch", "whichChoice").value(3, 32).bits("1  01 00").id(1).bits("0");
    BifsWriter endless;
    // This buffer inserts Conditional 3, the very node that holds it. Printing the node prints its
    // buffer, which prints the node again, so the dump would never end without a limit on nesting.
    // The limit is logged once.
    endless.bits("00 00").id(0).bits("11").use(3).bits("0");
    BifsWriter scene = groupOf(4);
    scene.node("Switch", 1).end();
    scene.node("Conditional", 2).field("buffer").string(UT_asText(twoCommands)).end();
    scene.node("Conditional").field("buffer").string("Update { }").end();
    scene.node("Conditional", 3).field("buffer").string(UT_asText(endless)).end();

    const LogCapture log;
    stream.queue(close(scene), 2.5);
    // The result carries the unit's own time, not the time asked for. No frame is applied in this
    // test, so both traces come from decoding alone.
    EXPECT_EQ(stream.decode(3.0).time, 2.5);
    stream.queue(fromHex("10"), 3.0);
    EXPECT_EQ(stream.decode(3.0).status, kDecoderError);

    const std::string trace = squeeze(readText(folder.path("bits")));
    EXPECT_THAT(trace, testing::StartsWith("# ES 7: BIFSConfig BIFS 7 ( 1, 1) uses3DMeshCoding 0 FALSE"));
    EXPECT_THAT(trace, HasSubstr("# ES 7: AU timeStamp=2.5 randomAccess=1 BIFS 7 ( 2, 2) code 3 3"));
    EXPECT_THAT(trace,
                testing::EndsWith("parameterType 1 1 BIFS 7 ( 0, 4) -------------ERROR---------------- 0 0"));

    const std::string dump = squeeze(readText(folder.path("updates")));
    EXPECT_THAT(dump, testing::StartsWith(R"(# Update 2.500000 Update { action "SCENEREPLACE" time 2500)"));
    EXPECT_THAT(dump, HasSubstr(R"(ID \"ID_1.whichChoice\" value \"3\" } Update { action \"DELETE\")"));
    EXPECT_THAT(dump, HasSubstr(R"(buffer "Update { }")"));
    EXPECT_EQ(log.count("command buffers are nested too deeply"), 1U);
}

// The tests below decode these commands but do not apply them, so the scene needs no route R.
std::string routeDeletion(std::string_view timing)
{
    return R"(Update { action "DELETE" what "ROUTE" ID "R" )" + std::string(timing) + " }\n";
}

TEST(TextDecoder, HandsOutCommandsAsTheyFallDue)
{
    SceneStream stream = openText();
    // Absolute times count from the unit's 10 s: 100 ms gives 10.1, 500 ms gives 10.5, and a
    // timeStamp of 1.5 s gives 11.5. The last command counts from the one before it, so it falls
    // due at 12.5.
    const std::string unit = routeDeletion("time 100 absoluteTime TRUE")
                             + routeDeletion("time 500 absoluteTime TRUE")
                             + routeDeletion("timeStamp 1.5 absoluteTime TRUE") + routeDeletion("time 1000");
    stream.queue(UT_asBytes(unit), 10.0);

    EXPECT_EQ(stream.decode(10.0).status, kNoData);
    // The decoder reads a copy of the text, so that the channel can go on, and a pause can pass.
    EXPECT_FALSE(stream.isUnitOnLoan());
    // While commands are waiting, the reported time is that of the next one: 11.5 after the first
    // two are handed out. The last step has none waiting and reports the time of its own command.
    const std::tuple<double, size_t, double> steps[] = {{10.6, 2, 11.5}, {11.5, 1, 12.5}, {13.0, 1, 12.5}};
    for (const auto& [time, commands, reported] : steps) {
        const SceneStream::Result result = stream.decode(time);
        EXPECT_EQ(countCommands(result), commands) << time;
        EXPECT_DOUBLE_EQ(result.time, reported);
        // A Conditional can run between two steps.
        EXPECT_EQ(countCommands(stream.decodeBuffer(UT_asBytes(routeDeletion("")))), 1U);
    }
    EXPECT_FALSE(stream.isUnitOnLoan());
    EXPECT_EQ(stream.decodeBuffer(UT_asBytes("# nothing")).status, kDecoderError);
}

TEST(TextDecoder, ForgetsAUnitWhollyAtStopAndAtAnError)
{
    const TempDir folder;
    const std::string file = folder.write("scene.wrl", "Group { }\n" + routeDeletion("time 9000"));
    // Each unit yields one command by 1 s. The first two still have commands waiting, due at 9 s
    // or later; in the second, the file's own command comes before the rest of the unit. The third
    // breaks off at an error, and the fourth has nothing left.
    const std::string units[] = {
        routeDeletion("time 100") + routeDeletion("time 9000") + routeDeletion(""),
        R"(Update { action "SCENEREPLACE" url ")" + file + "\" }\n" + routeDeletion(""),
        routeDeletion("") + "Update { nonsense 1 }" + routeDeletion(""),
        "Group { }",
    };
    for (const std::string& unit : units) {
        SceneStream stream = openText();
        stream.queue(UT_asBytes(unit), 0.0);
        EXPECT_EQ(countCommands(stream.decode(1.0)), 1U) << unit;
        EXPECT_EQ(stream.table()->stop(stream.table()), kOk);
        EXPECT_FALSE(stream.isUnitOnLoan());

        stream.queue(UT_asBytes(routeDeletion("time 2000")), 0.0);
        // By 20 s anything left over from the old unit would be due as well and raise the count
        // above 1. The time of 2.0 shows that the new unit counts from its own start.
        const SceneStream::Result result = stream.decode(20.0);
        EXPECT_EQ(countCommands(result), 1U) << unit;
        EXPECT_EQ(result.time, 2.0);
        EXPECT_EQ(stream.decode(20.0).status, kEndOfStream);
    }
}

} // namespace
