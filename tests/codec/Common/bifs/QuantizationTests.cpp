// Quantised values, predictive lists and BIFS-Anim.

#include "codec/Common/bifs/anim/BI_AnimationFrame.h"
#include "tests/codec/Common/bifs/Fixture.h"

#include <cmath>
#include <numbers>

namespace {

// A test that uses this configuration gives it to both its BifsWriter and its CommandStream,
// because the setting decides how the bits of a list are laid out and the two sides have to agree.
constexpr BifsWriter::Config kPredictive{.usePredictive = true};
// The length of x and of z in the unit vector along (1, 0, 1).
constexpr float kRootHalf = std::numbers::sqrt2_v<float> / 2;
constexpr float kPi = std::numbers::pi_v<float>;

/// Opens a QuantizationParameter under which 2D positions have 8 bits, in steps of 1 and of 2.
BifsWriter& quantizePositions(BifsWriter& out, std::optional<uint32_t> id = {})
{
    // The node is left open, so that a caller can add further fields, such as isLocal, and then
    // has to end it.
    out.node("QuantizationParameter", id)
        .field("position2DQuant")
        .bits("1")
        .field("position2DNbBits")
        .value(8, 32);
    // Eight bits give codes from 0 to 255, so the step is (max - min) / 255: 1 for x and 2 for y.
    // Code 128 on both axes stands for (128, 256).
    return out.field("position2DMin").floats({0, 0}).field("position2DMax").floats({255, 510});
}

// Puts one QuantizationParameter in front of eight siblings whose fields fall into different
// categories. The codes are chosen so that the expected values can be worked out by hand, and the
// log has to stay empty.
TEST(Quantization, CoversEveryCategory)
{
    BifsWriter out = groupOf(9);
    // Efficient coding concerns the floats that remain unquantised; the ScalarInterpolator below
    // relies on it.
    quantizePositions(out).field("useEfficientCoding").bits("1").field("position3DQuant").bits("1");
    out.field("position3DMin").floats({-1, -2, -3}).field("position3DMax").floats({1, 2, 3});
    // A range of 255 over 8 bits makes these three categories count in steps of 1 from 10. The
    // draw order code 5 becomes 15, and the scale codes 1, 2 and 3 become 11, 12 and 13.
    for (const std::string prefix : {"drawOrder", "scale", "size"}) {
        out.field(prefix + "Quant").bits("1").field(prefix + "Min").floats({10});
        out.field(prefix + "Max").floats({265});
    }
    // With 3 bits for a component of a normal or a rotation, code 4 is zero and code 7 is the far
    // end, an angle of pi/4.
    out.field("normalNbBits").value(3, 32).end();

    // No width was set for 3D positions, so the default of 16 bits holds. Code 0 gives the minimum
    // of its axis and 65535 the maximum, hence (-1, 2, -3).
    out.node("Transform", 1).field("translation").value(0, 16).value(65535, 16).value(0, 16);
    // A rotation is coded as a quaternion: two bits name the largest component, here w, and the
    // other three follow as angles whose tangents are their ratios to it. The codes 4, 4, 7 give
    // (1, 0, 0, 1) before scaling, a turn of pi/2 about z.
    out.field("scale").value(1, 8).value(2, 8).value(3, 8).field("rotation").bits("00 100 100 111");
    out.field("scaleOrientation").bits("00 100 100 100").end();
    out.node("Transform2D", 2).field("translation").value(128, 8).value(128, 8).end();
    out.node("OrderedGroup", 3).field("order").list(1).value(5, 8).end();
    // Keys and colours are quantised although the parameter did not ask for it, because that is
    // their default. Code 51 is 51 / 255 = 0.2, and so is the green byte 0x33.
    out.node("ColorInterpolator", 4)
        .field("key")
        .list(1)
        .value(51, 8)
        .field("keyValue")
        .list(1)
        .value(0xFF3300, 24)
        .end();
    // A normal has a sign bit, two bits for the largest component and then codes for the two axes
    // that follow it cyclically. In the third element z is largest, x has the code 7 for a ratio
    // of 1 and y is zero, which gives (1, 0, 1) / sqrt(2).
    out.node("NormalInterpolator", 5)
        .field("keyValue")
        .list(3)
        .bits("0 00 100 100  1 00 100 100  0 10 111 100")
        .end();
    // The ten bits count from -1, so code 0 means that no choice is shown.
    out.node("Switch", 6).field("whichChoice").value(0, 10).end();
    // In the efficient float form a mantissa length of 0000 is the whole value 0. The second float
    // has one mantissa bit, no exponent and a set sign bit, which makes -1.
    out.node("ScalarInterpolator", 7).field("keyValue").list(2).bits("0000  0001 000 1").end();
    out.node("Shape").field("geometry").node("IndexedFaceSet2D", 8);
    // The points have to come before coordIndex, because their number sets the width of an index.
    // Their values do not matter: three points of two 8-bit codes fill the 48 bits.
    out.field("coord").node("Coordinate2D").field("point").list(3).value(0, 48).end();
    out.field("texCoord").node("TextureCoordinate", 9).field("point").list(1).value(0xFFFF0000, 32).end();
    // Indexes are stored plus one, so that 000 can be -1, the end of a face. Three points lead to
    // indexes of 3 bits, and the single texture coordinate to indexes of 2 bits.
    out.field("coordIndex").list(3).bits("001 011 000").field("texCoordIndex").list(1).bits("01").end().end();

    CommandStream stream;
    const LogCapture log;
    ASSERT_EQ(stream.play(close(out)), kOk) << log.text();
    EXPECT_THAT(stream.get<SG_SFVec3f>(1, "translation").getValue(), isNear({-1, 2, -3}));
    EXPECT_THAT(stream.get<SG_SFVec3f>(1, "scale").getValue(), isNear({11, 12, 13}));
    EXPECT_THAT(stream.get<SG_SFRotation>(1, "rotation").getValue(), isNear({0, 0, 1, kPi / 2}));
    EXPECT_THAT(stream.get<SG_SFRotation>(1, "scaleOrientation").getValue(), isNear({0, 0, 0, 0}));
    EXPECT_THAT(stream.get<SG_SFVec2f>(2, "translation").getValue(), isNear({128, 256}));
    EXPECT_THAT(stream.values<SG_MFFloat>(3, "order"), isNear({15}));
    EXPECT_THAT(stream.values<SG_MFFloat>(4, "key"), isNear({0.2F}));
    EXPECT_THAT(stream.values<SG_MFColor>(4, "keyValue"), isNear({1, 0.2F, 0}));
    EXPECT_THAT(stream.values<SG_MFVec3f>(5, "keyValue"),
                isNear({1, 0, 0, -1, 0, 0, kRootHalf, 0, kRootHalf}));
    EXPECT_EQ(stream.get<SG_SFInt32>(6, "whichChoice").getValue(), -1);
    EXPECT_THAT(stream.values<SG_MFFloat>(7, "keyValue"), isNear({0, -1}));
    EXPECT_THAT(stream.values<SG_MFVec2f>(9, "point"), isNear({1, 0}));
    EXPECT_THAT(stream.values<SG_MFInt32>(8, "coordIndex"), ElementsAre(0, 2, -1));
    EXPECT_THAT(stream.values<SG_MFInt32>(8, "texCoordIndex"), ElementsAre(0));
    EXPECT_EQ(log.text(), "");
}

// Mixes quantised and plain translations that all mean (3, 4). If a parameter held for one node
// too many or too few, the decoder would take the wrong number of bits and everything behind that
// node would shift.
TEST(Quantization, HoldsToTheEndOfItsListOrForOneSibling)
{
    uint32_t transforms = 0;
    BifsWriter out = groupOf(8);
    // The codes 3 and 2 under steps of 1 and 2 mean the same as the plain floats 3 and 4, so one
    // expectation serves both forms.
    const auto add = [&](bool isQuantized) {
        out.node("Transform2D", ++transforms).field("translation");
        (isQuantized ? out.value(3, 8).value(2, 8) : out.floats({3, 4})).end();
    };
    out.node("Group").field("children").list(3);
    // Without isLocal the parameter holds for the rest of the inner list and ends with it; the
    // sibling after the Group is plain again.
    quantizePositions(out).end();
    add(true);
    add(true);
    out.end();
    add(false);
    // With isLocal it holds for the next sibling, here a whole Group with both of its children.
    quantizePositions(out, 99).field("isLocal").bits("1").end();
    out.node("Group").field("children").list(2);
    add(true);
    add(true);
    out.end();
    add(false);
    // Using the node again by its identifier starts its effect afresh, also for just one sibling.
    out.use(99);
    add(true);
    add(false);

    CommandStream stream;
    ASSERT_EQ(stream.play(close(out)), kOk);
    for (uint32_t id = 1; id <= transforms; ++id)
        EXPECT_THAT(stream.get<SG_SFVec2f>(id, "translation").getValue(), isNear({3, 4})) << id;
}

/// A scene whose PROTO 0 has one exposed field of that type and category, in a Group that is left open.
BifsWriter declareCoded(SG_Type type, int category, uint32_t children)
{
    // The default value in the declaration has to match the type: a single bit for a boolean, an
    // empty list for the list types.
    BifsWriter out(kPredictive);
    out.scene(true).id(0).bits("1 01").value(static_cast<uint64_t>(type), 6);
    type == SG_Type::kSFBool ? out.bits("0") : out.list(0);
    out.bits("0  0 0").inProto(true).node("Group").end().inProto(false).bits("0 0  1 1");
    // The category is written twice, for quantisation and for animation. Category 13 also needs a
    // width, and 00100 makes its values 4 bits wide.
    out.value(category, 4).bits(category == 13 ? "00100 0" : "0").bits("1").value(category, 4).bits("0");
    return out.top().node("Group", 0).field("children").list(children);
}

// Sends units whose values cannot be turned back into numbers, one after the other into the same
// stream, and expects the reason for each in the log. Most of them stop short right where the
// decoder has to give up.
TEST(Quantization, RefusesWhatCannotBeDequantised)
{
    // Puts a parameter with default settings in front of the tested node, so the enclosing list
    // needs room for two children.
    const auto under = [](BifsWriter out) { return out.node("QuantizationParameter").end(); };
    const auto plain = [&] { return under(groupOf(2, kPredictive)); };
    const auto keys = [&] { return plain().node("ScalarInterpolator").field("key").bits("1"); };
    // The first normal names 11 as its largest component, but a normal has just the components 0
    // to 2. The predictive headers at the end hold, in this order, the width of the count, the
    // count, the policy and the width of a difference. The last one promises 127 elements and has
    // 20 bits behind it.
    const std::pair<BifsWriter, const char*> cases[] = {
        {plain().node("NormalInterpolator").field("keyValue").list(1).bits("0 11").value(0, 16),
         "Bad orientation"},
        {plain().node("Shape").field("geometry").node("IndexedFaceSet2D").field("coordIndex").list(1),
         "no field associated with field coordIndex"},
        {under(declareCoded(SG_Type::kMFInt32, 14, 2)).instance(0).field(0, 0).list(1),
         "Bad field name PROTOfield1"},
        {under(declareCoded(SG_Type::kMFFloat, 10, 2)).instance(0).field(0, 0).list(1),
         "Bad quantization of field"},
        {under(declareCoded(SG_Type::kMFFloat, 9, 2)).instance(0).field(0, 0).bits("1"),
         "failed in predictive"},
        {groupOf(1, kPredictive).node("ScalarInterpolator").field("key").bits("1"), "without a QP"},
        {keys().bits("00010 10 00 10001").value(0x1FFFFFFFF, 48), "differences of 17 bits are too wide"},
        {keys().value(31, 5).value(0x7FFFFFFF, 31).bits("00 00000").value(0, 40), "too many list elements"},
        {keys().bits("00111 1111111 00 01000").value(0x15555, 20), "error while reading Pvalues"},
    };
    CommandStream stream(kPredictive);
    for (const auto& [unit, message] : cases)
        EXPECT_TRUE(refuses(stream, unit, message));
}

// Both lists have two elements, so a warning for each element would be counted twice. The values
// still come through: as 4-bit codes under category 13 and as plain floats under the reserved
// category 15.
TEST(Quantization, WarnsOnceForAWholeList)
{
    BifsWriter integers = declareCoded(SG_Type::kMFInt32, 13, 2);
    integers.node("QuantizationParameter").end().instance(0, 1).field(0, 0).list(2).bits("0001 0010").end();
    BifsWriter reserved = declareCoded(SG_Type::kMFFloat, 15, 2);
    reserved.node("QuantizationParameter").end().instance(0, 1).field(0, 0).list(2).floats({1, 2}).end();

    CommandStream stream(kPredictive);
    const LogCapture log;
    ASSERT_EQ(stream.play(close(integers)), kOk);
    EXPECT_THAT(stream.values<SG_MFInt32>(1, "PROTOfield1"), ElementsAre(1, 2));
    ASSERT_EQ(stream.play(close(reserved)), kOk);
    EXPECT_THAT(stream.values<SG_MFFloat>(1, "PROTOfield1"), ElementsAre(1, 2));
    EXPECT_EQ(log.count("outside template range"), 1U);
    EXPECT_EQ(log.count("Bad quantization type 15"), 1U);
}

/// The start of a predictive list under policy 0, for values of `bits` whose differences are centred.
BifsWriter& predict(BifsWriter& out, uint32_t count, int bits, int differenceBits, int offsets)
{
    // The header is the flag for predictive coding, a count width of 4 with the count, policy 0
    // and the width of a difference. The first value and the symbols are left to the caller.
    out.bits("1 00100").value(count, 4).bits("00").value(differenceBits, 5);
    // An offset is stored with 2^bits added, to keep it positive in bits + 1 bits. For 8-bit
    // values and 3-bit differences it is 256 - 4 = 252, which means -4, so the symbols 0 to 7
    // stand for -4 to 3.
    for (int i = 0; i < offsets; ++i)
        out.value((1 << bits) - (1 << (differenceBits - 1)), bits + 1);
    return out;
}

// Puts several arithmetic-coded lists directly behind each other. The arithmetic decoder looks at
// bits beyond its own list and has to give them back, or the field after it would start at the
// wrong bit.
TEST(PredictiveLists, ReplaceTheirFieldAndReturnWhatTheyReadAhead)
{
    BifsWriter out = groupOf(5, kPredictive);
    quantizePositions(out).end();
    out.node("CoordinateInterpolator2D", 1).field("keyValue");
    // From the codes (10, 20) the symbols 5 and 4 mean +1 and 0, then 0 and 7 mean -4 and +3. That
    // gives (11, 20) and (7, 23), and a step of 2 in y makes them (11, 40) and (7, 46). The second
    // number of a symbol picks the model, one for each axis.
    predict(out, 3, 8, 3, 2).value(10, 8).value(20, 8).arithmetic(3, {{5, 0}, {4, 1}, {0, 0}, {7, 1}});
    out.field("key");
    predict(out, 3, 8, 9, 1).value(0, 8).arithmetic(9, {{256 + 51}, {256 + 204}}).end();
    out.node("Form", 2).field("groups");
    // The codes count from -1. They run 2, 3, 1 with the differences +1 and -2, which are the
    // groups 1, 2, 0.
    predict(out, 3, 10, 2, 1).value(2, 10).arithmetic(2, {{3}, {0}}).end();
    // skyColor has an element by default. Policy 1 gives one element, whatever the count.
    out.node("Background", 3).field("skyColor").bits("1 00011 101 01 00010 11 11111").value(0, 9);
    // The one colour is read as a plain value and no symbols follow. An append instead of a
    // replacement would leave the default colour in front of it.
    out.value(0xFF0033, 24).arithmetic(0, {}).end();
    // This plain field stands behind the last predictive list; it comes out as 7 if the decoder
    // resumes at the right bit.
    out.node("Switch", 4).field("whichChoice").value(8, 10).end();

    CommandStream stream(kPredictive);
    ASSERT_EQ(stream.play(close(out)), kOk);
    EXPECT_THAT(stream.values<SG_MFVec2f>(1, "keyValue"), isNear({10, 40, 11, 40, 7, 46}));
    EXPECT_THAT(stream.values<SG_MFFloat>(1, "key"), isNear({0, 0.2F, 1}));
    EXPECT_THAT(stream.values<SG_MFInt32>(2, "groups"), ElementsAre(1, 2, 0));
    EXPECT_THAT(stream.values<SG_MFColor>(3, "skyColor"), isNear({1, 0, 0.2F}));
    EXPECT_EQ(stream.get<SG_SFInt32>(4, "whichChoice").getValue(), 7);
}

TEST(PredictiveLists, FromEarlyEncodersHaveAModelForEachComponent)
{
    for (const int early : {0, 1}) {
        BifsWriter out = groupOf(2, kPredictive);
        out.node("QuantizationParameter").end().node("ColorInterpolator", 1).field("keyValue");
        std::vector<BifsWriter::Symbol> symbols;
        // In a step red rises by 51, green stays and blue falls by 51. Five steps take 0x0033FF to
        // 0xFF3300. For an early encoder the components use the models 0, 1 and 2, otherwise they
        // share model 0.
        for (int i = 0; i < 5; ++i)
            symbols.insert(symbols.end(), {{256 + 51, 0}, {256, early}, {256 - 51, 2 * early}});
        // The number of offsets in the header goes with the number of models: three for an early
        // encoder, otherwise one.
        predict(out, 6, 8, 9, early ? 3 : 1).value(0x0033FF, 24).arithmetic(9, symbols).end();

        CommandStream stream(kPredictive, early ? kEarlyEncoder : 3 << 11);
        ASSERT_EQ(stream.play(close(out)), kOk);
        EXPECT_THAT(stream.get<SG_MFColor>(1, "keyValue").getElement(5), isNear({1, 0.2F, 0}));
    }
}

// Steps of equal codes are steps of equal angles, also where another component becomes the largest.
TEST(PredictiveLists, TurnNormalsAndRotationsSmoothly)
{
    constexpr int kSign = BifsWriter::kSignModel;
    // With 8 bits, code 128 is zero and 127 codes lead from there to pi/4.
    constexpr float kStep = kPi / 4 / 127;
    BifsWriter out = groupOf(3, kPredictive);
    out.node("QuantizationParameter").end().node("NormalInterpolator", 1).field("keyValue");
    predict(out, 3, 8, 9, 1).bits("0 00").value(128 + 100, 8).value(128, 8);
    // The second normal goes from 100 to 150 steps. That is beyond the 127 steps of its axis, so y
    // takes over as the largest component. The third keeps its angle and has its sign flipped
    // through the sign model.
    out.arithmetic(9, {{0, kSign}, {256 + 50}, {256}, {1, kSign}, {256}, {256}}).end();
    out.node("OrientationInterpolator", 2).field("keyValue");
    predict(out, 2, 8, 9, 1).bits("00").value(128, 8).value(128 + 100, 8).value(128, 8);
    // The code is half of the turn, as in a quaternion: 100 and 150 steps become rotations by 200
    // and 300 steps.
    out.arithmetic(9, {{256}, {256 + 50}, {256}}).end();

    CommandStream stream(kPredictive);
    ASSERT_EQ(stream.play(close(out)), kOk);
    const float x = std::cos(150 * kStep);
    const float y = std::sin(150 * kStep);
    EXPECT_THAT(stream.values<SG_MFVec3f>(1, "keyValue"),
                isNear({std::cos(100 * kStep), std::sin(100 * kStep), 0, x, y, 0, -x, -y, 0}));
    EXPECT_THAT(stream.values<SG_MFRotation>(2, "keyValue"),
                isNear({0, 1, 0, 200 * kStep, 0, 1, 0, 300 * kStep}));
}

class Animation : public testing::Test {
protected:
    void SetUp() override
    {
        // A frame changes nodes that exist already, so the scene holds a Transform2D, a Face and a
        // Color with two black entries before a mask is read.
        BifsWriter out = groupOf(3);
        out.node("Transform2D", 1).end().node("Face", 4).end().node("Shape");
        out.field("geometry").node("PointSet2D").field("color").node("Color", 2).field("color").list(2);
        out.floats({0, 0, 0, 0, 0, 0}).end().end().end();
        ASSERT_EQ(m_commands.play(close(out)), kOk);
    }

    static BifsWriter startMask(bool randomAccess = false)
    {
        return BifsWriter().bits("01010 01010 0").value(randomAccess, 1);
    }

    /// Adds the translation of a Transform2D, in steps of 1 and 2, with differences from -2 to 1.
    static BifsWriter& maskTranslation(BifsWriter& out, uint32_t id)
    {
        out.bits("1").id(id).bits("00001  0010");
        for (const float bound : {0.0F, 0.0F, 255.0F, 510.0F})
            out.bits("0").floats({bound});
        // These are 8 bits for a full value, an offset of 254 - 256 = -2 for each axis and 2 bits
        // for a difference.
        return out.value(8, 5).value(254, 9).value(254, 9).value(2, 4);
    }

    static BifsWriter intraTranslation(uint32_t x, uint32_t y)
    {
        // The bits say that this is an intra frame, that the one node of the mask is active, that
        // rate, time code and skipped frames are absent, and that the parameters stay as they are.
        return BifsWriter().bits("1 1 0 0 0  0").value(x, 8).value(y, 8);
    }

    SceneStream open(const BifsWriter& mask)
    {
        return SceneStream(mask, {.animatedScene = &m_commands.scene()});
    }
    auto translation(uint32_t id = 1) { return m_commands.get<SG_SFVec2f>(id, "translation").getValue(); }

    CommandStream m_commands;
};

TEST_F(Animation, AddsDifferencesToTheLastFrame)
{
    BifsWriter mask = startMask();
    SceneStream stream = open(maskTranslation(mask, 1));

    BifsWriter first;
    first.value(0x1C7, 32).bits("1 1  1").value(25, 8).bits("0000 1  1").value(77, 18);
    // The skipped frames come in groups of four bits that add up until one is not 1111: 15 + 15 +
    // 15 + 3 = 48.
    first.bits("1 1111 1111 1111 0011  0").value(10, 8).value(20, 8);
    const SceneStream::Result result = stream.decodeBuffer(first, 1.0);
    ASSERT_EQ(result.status, kOk);
    const auto& header = static_cast<BI_AnimationFrame&>(*result.frame).getHeader();
    EXPECT_THAT((std::array{header.startCode, header.timeCode, header.skippedFrames}),
                ElementsAre(0x1C7, 77, 48));
    // Decoding a frame and applying it are separate steps; here the header is examined in between.
    EXPECT_TRUE(result.frame->apply(m_commands.scene()));
    EXPECT_THAT(translation(), isNear({10, 40}));

    // The symbols 2 and 3 mean 0 and +1, so y goes from code 20 to 21, which is 42.
    const BifsWriter step = BifsWriter().bits("0 1 0").arithmetic(2, {{2, 0}, {3, 1}});
    ASSERT_EQ(stream.play(step, 5.0), kOk);
    EXPECT_THAT(translation(), isNear({10, 42}));
    ASSERT_EQ(stream.play(BifsWriter().bits("0 0 0").arithmetic(2, {}), 6.0), kOk);
    EXPECT_THAT(translation(), isNear({10, 42}));

    // Only fresh models decode these, and going back in time makes them.
    for (const double time : {4.0, 3.0, 2.0, 1.0})
        ASSERT_EQ(stream.play(BifsWriter().bits("0 1 0").arithmetic(2, {{0, 0}, {1, 1}}), time), kOk);
    // Four frames with differences of -2 and -1 take the codes (10, 21) to (2, 17).
    EXPECT_THAT(translation(), isNear({2, 34}));

    EXPECT_TRUE(refuses(stream, BifsWriter().bits("1 1 0 0 0  0").value(1, 8), "Unexpected EOF"));
    EXPECT_TRUE(refuses(stream, BifsWriter().bits("0 1 1 0000 0"), "Unexpected EOF"));
}

TEST_F(Animation, KeepsNewParametersUnlessTheStreamIsRandomAccess)
{
    for (const bool randomAccess : {false, true}) {
        BifsWriter mask = startMask(randomAccess);
        SceneStream stream = open(maskTranslation(mask, 1));
        // The frame lowers the width to 4 bits, so a step becomes 255 / 15 = 17 in x and 34 in y.
        // The next frame brings no parameters: 0x22 is then either two codes of 4 bits, (34, 68),
        // or, back at the width of the mask, one of 8 bits, (34, 0).
        ASSERT_EQ(stream.play(BifsWriter().bits("1 1 0 0 0  1 0 1 00100 0 0  0001 0001")), kOk);
        EXPECT_THAT(translation(), isNear({17, 34}));
        ASSERT_EQ(stream.play(intraTranslation(0x22, 0)), kOk);
        EXPECT_THAT(translation(), randomAccess ? isNear({34, 0}) : isNear({34, 68}));
    }
}

TEST_F(Animation, SetsAllOrSomeElementsOfAList)
{
    const auto openColors = [&](std::string_view elements) {
        return open(startMask().bits("1").id(2).bits("1").bits(elements).bits("0100 1  00001 00 0001"));
    };
    const BifsWriter frame = BifsWriter().bits("1 1 0 0 0  0  100 011");
    ASSERT_EQ(openColors("1").play(frame), kOk);
    EXPECT_THAT(m_commands.values<SG_MFColor>(2, "color"), isNear({1, 0, 0, 0, 1, 1}));
    // The mask lists the indexes 3 and 0, in 2 bits each. The first colour of the frame goes to
    // element 3, the second to element 0. The list grows to four elements, element 1 keeps its
    // colour and the new element 2 is black.
    ASSERT_EQ(openColors("0 00010 11 1 00 0").play(frame), kOk);
    EXPECT_THAT(m_commands.values<SG_MFColor>(2, "color"), isNear({0, 1, 1, 0, 1, 1, 0, 0, 0, 1, 0, 0}));

    SceneStream farAway = openColors("0 11111 1111111111111111111111111111111 0");
    EXPECT_TRUE(refuses(farAway, frame, "too many animated elements"));
}

TEST_F(Animation, CannotBlowUpManyListsWithOneIndexEach)
{
    constexpr uint32_t kLists = 20;
    BifsWriter scene = groupOf(kLists);
    BifsWriter mask = startMask();
    for (uint32_t id = 1; id <= kLists; ++id) {
        scene.node("Shape").field("geometry").node("PointSet2D").field("color").node("Color", id);
        scene.end().end().end();
        // One index of 100000 asks for a list of 100001 elements, so the 20 lists together would
        // need about two million. A colour component has 0 bits here, so the frame has nothing to
        // read for them.
        mask.bits("1").id(id).bits("1 0").value(17, 5).value(100000, 17).bits("0  0100 1  00000 0 0000");
    }
    ASSERT_EQ(m_commands.play(close(scene)), kOk);
    SceneStream stream = open(mask);
    const BifsWriter frame = BifsWriter().bits("1").value(0xFFFFF, kLists).bits("0 0 0").value(0, kLists);
    EXPECT_TRUE(refuses(stream, frame, "too many animated elements"));
}

TEST_F(Animation, FindsTheNodesOfASceneWithNamesByTheirIdentifiers)
{
    BifsWriter scene = BifsWriter().scene(false, true).node("Group").field("children").list(3);
    scene.node("Group", 2, "Shared").field("children").list(1).node("Transform2D", 1, "Mover").end().end();
    scene.use(2).node("Transform2D", 3, "Other").end();
    ASSERT_EQ(m_commands.play(close(scene)), kOk);

    BifsWriter mask = startMask();
    // The frame gives its values in the order of the mask, not of the scene: 0x0102 is for node 3
    // and 0x0304 for node 1.
    SceneStream stream = open(maskTranslation(maskTranslation(mask, 3), 1));
    ASSERT_EQ(stream.play(BifsWriter().bits("1 11 0 0 0  0").value(0x0102, 16).bits("0").value(0x0304, 16)),
              kOk);
    EXPECT_THAT(translation(3), isNear({1, 4}));
    EXPECT_THAT(translation(1), isNear({3, 8}));
}

TEST_F(Animation, WaitsForMissingNodesAndOutlivesDeletedOnes)
{
    BifsWriter mask = startMask();
    maskTranslation(maskTranslation(mask, 1), 3).bits("1").id(4);
    SceneStream stream = open(mask);
    const LogCapture log;
    // A node missing from the scene is logged but is no error for the frame, since a later command
    // may still insert it.
    ASSERT_EQ(stream.play(intraTranslation(1, 1)), kOk);
    EXPECT_TRUE(log.contains("node ID 3 unknown"));

    BifsWriter insertion;
    ASSERT_EQ(m_commands.play(
                  insertion.bits("00 00").id(0).bits("11").holding(BI_NDT::k3D).node("Transform2D", 3).end()),
              kOk);
    const auto both = [](uint32_t x) {
        return BifsWriter().bits("1 11 0 0 0  0").value(5, 16).bits("0").value(x, 8).value(0, 8);
    };
    ASSERT_EQ(stream.play(both(6)), kOk);
    EXPECT_TRUE(log.contains("Anim Mask : Face node not implemented"));
    EXPECT_THAT(translation(1), isNear({0, 10}));
    EXPECT_THAT(translation(3), isNear({6, 0}));

    // Node 1 goes away, but the frame still carries its 16 bits. They have to be read past for
    // node 3 to get the right value.
    ASSERT_EQ(m_commands.play(BifsWriter().bits("01 00").id(1)), kOk);
    ASSERT_EQ(stream.play(both(7)), kOk);
    EXPECT_THAT(translation(3), isNear({7, 0}));
}

TEST_F(Animation, NeedsASceneAndAMask)
{
    BifsWriter mask = startMask();
    SceneStream withoutScene(maskTranslation(mask, 1));
    EXPECT_TRUE(refuses(withoutScene, intraTranslation(0, 0), "Null scene given as parameter"));
    SceneStream empty = open(startMask());
    EXPECT_TRUE(refuses(empty, intraTranslation(0, 0), "empty Animation Mask"));
    // The mask ends before the bounds of the translation. The fault is reported when a frame is
    // played.
    SceneStream cutShort = open(startMask().bits("1").id(1).bits("00001  0010"));
    EXPECT_TRUE(refuses(cutShort, intraTranslation(0, 0), "Unexpected EOF"));
}

TEST(AnimatedProtos, FollowTheirAnnotations)
{
    const auto animate = [](CommandStream& commands, SG_Type type, int category, const BifsWriter& field) {
        // Declares a PROTO with one instance, then plays a mask and an intra frame whose value
        // bits are 11 against it.
        BifsWriter scene = declareCoded(type, category, 1);
        EXPECT_EQ(commands.play(close(scene.instance(0, 1).end())), kOk);
        return SceneStream(field, {.animatedScene = &commands.scene()})
            .play(BifsWriter().bits("1 1 0 0 0  0  11"));
    };
    const auto mask = [] { return BifsWriter().bits("01010 01010 0 0  1").id(1).bits("1"); };
    CommandStream commands(kPredictive);
    const LogCapture log;

    // The mask picks element 0 with an index of no bits. The codes count from -5 in 2 bits, so 11
    // gives -5 + 3 = -2, in a list that was empty before.
    const BifsWriter integers =
        mask().bits("0 00000 0  1101").value(static_cast<uint32_t>(-5), 32).bits("00010 000 0001");
    EXPECT_EQ(animate(commands, SG_Type::kMFInt32, 13, integers), kOk);
    EXPECT_THAT(commands.values<SG_MFInt32>(1, "PROTOfield1"), ElementsAre(-2));

    EXPECT_EQ(animate(commands, SG_Type::kSFBool, 6, mask().bits("0110  00010 000 0001")), kInternalError);
    EXPECT_TRUE(log.contains("Animation Frame : invalid field type"));
    EXPECT_EQ(animate(commands, SG_Type::kMFFloat, 1, mask()), kDecoderError);
    EXPECT_TRUE(log.contains("does not fit animation category 1"));
}

} // namespace
