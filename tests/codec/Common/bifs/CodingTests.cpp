// Bits, numbers, the arithmetic coder and the node coding tables.

#include "codec/Common/bifs/BI_IdMap.h"
#include "codec/Common/bifs/anim/BI_AnimField.h"
#include "codec/Common/bifs/anim/BI_ArithDecoder.h"
#include "codec/Common/bifs/coding/BI_BinaryTemplate.h"
#include "general/scenegraph/SG_NodeTypeTable.h"
#include "tests/codec/Common/bifs/Fixture.h"

#include <random>

namespace {

TEST(BinIn, ReadsAtEveryAlignmentUpToTheLastBit)
{
    for (int skipped = 0; skipped < 80; ++skipped) {
        BifsWriter out;
        out.bits(std::string(static_cast<size_t>(skipped), '1')).value(0x8BADF00D, 32);
        BI_BinIn in(out.bytes());
        for (int i = 0; i < skipped; ++i)
            ASSERT_TRUE(in.readBit());
        EXPECT_EQ(in.readBits(32), 0x8BADF00D);
        EXPECT_EQ(in.readBits(static_cast<int>(in.getBitsLeft())), 0U);
        EXPECT_FALSE(in.isEOF());
        EXPECT_EQ(in.readBits(1), BI_BinIn::kEndValue);
        EXPECT_TRUE(in.isEOF());
        EXPECT_FALSE(in.readBit());
        EXPECT_EQ(in.readDouble(), -1.0);
    }
}

TEST(BinIn, TracesFieldsAndRewinds)
{
    const TempDir folder;
    const Bytes data = fromHex("12 34 56  3FF8000000000000  0000000000000000");
    {
        const LogCapture log;
        BI_BinIn in(data, folder.path("trace"));
        EXPECT_EQ(in.readBits(33), BI_BinIn::kEndValue);
        EXPECT_TRUE(log.contains("attempting to read more than 32 bits in a row"));
        EXPECT_EQ(in.readValue(12, "length"), 0x123U);
        EXPECT_FALSE(in.rewind(9));
        EXPECT_TRUE(in.rewind(2));
        in.setTag(42);
        EXPECT_EQ(in.readBits(23), 0x123456U >> 1);
        EXPECT_FALSE(in.readBool("mask"));
        EXPECT_EQ(in.readDouble(), 1.5);
        EXPECT_EQ(in.readDouble(), 0.0);
    }
    EXPECT_EQ(readText(folder.path("trace")),
              "BIFS <>  ( 12,        12)   length                                        123  291\n"
              "# REWIND 12 BITS\n"
              "BIFS  42 (  1,        24)   mask                                            0  FALSE\n"
              "BIFS  42 ( 64,        88)   value                            3FF8000000000000  1.5   \n"
              "BIFS  42 ( 64,       152)   value                                           0  0     \n");
}

TEST(BinIn, ReadsEfficientFloats)
{
    const std::pair<const char*, uint32_t> cases[] = {
        {"0000", 0},
        {"0001 000 0", 0x3F800000},
        {"0010 010 1 1 0 1", 0xC1000200},
        {"1111 001 0 10000000000000 1", 0x3F400000},
    };
    for (const auto& [digits, expected] : cases) {
        const Bytes data = BifsWriter().bits(digits).bits("101").bytes();
        BI_BinIn in(data);
        EXPECT_EQ(std::bit_cast<uint32_t>(in.readEfficientFloat()), expected) << digits;
        EXPECT_EQ(in.readBits(3), 5U) << digits;
    }
}

TEST(IdMap, CountsOnFromTheHighestIdentifier)
{
    BI_IdMap ids;
    ids.add("A", 5);
    EXPECT_EQ(ids.add("B"), 6U);
    ids.add("C", 5);
    EXPECT_EQ(*ids.find(5), "C");
    EXPECT_EQ(ids.find(4), nullptr);
}

// The long runs pass the total at which the counts are halved, and need markers.
TEST(ArithDecoder, DecodesWhatAPlainEncoderWrote)
{
    std::mt19937 random(1);
    for (const auto& [bits, count] : {std::pair{0, 5}, {1, 40'000}, {4, 40'000}, {9, 20'000}, {13, 3'000}}) {
        const int size = 1 << bits;
        std::geometric_distribution<int> distance(0.2);
        std::vector<BifsWriter::Symbol> symbols(12, {size - 1});
        while (std::ssize(symbols) < count)
            symbols.push_back({(size / 2 + distance(random) * (random() % 50 == 0 ? 97 : 1)) % size});
        const Bytes data = BifsWriter().bits("101").arithmetic(bits, symbols).value(0xABC, 12).bytes();

        BI_BinIn in(data);
        in.readBits(3);
        BI_ArithDecoder decoder(in);
        BI_ArithModel model;
        model.setSize(size);
        ASSERT_TRUE(decoder.start());
        for (const BifsWriter::Symbol& symbol : symbols)
            ASSERT_EQ(decoder.decode(model), symbol.value) << bits << " bits";
        decoder.finish();
        EXPECT_EQ(in.readBits(12), 0xABCU) << bits << " bits";
    }
}

TEST(ArithDecoder, WantsAMarkerAfter23ZerosUnlessTheInputHasEnded)
{
    const auto decodes = [](const char* hex, int symbols) {
        const Bytes data = fromHex(hex);
        BI_BinIn in(data);
        BI_ArithDecoder decoder(in);
        BI_ArithModel model;
        model.setSize(2);
        bool isSound = decoder.start();
        for (int i = 0; i < symbols && isSound; ++i)
            isSound = decoder.decodeSymbol(model).has_value();
        return isSound;
    };
    const LogCapture log;
    EXPECT_TRUE(decodes("00 00 01 FF", 10));
    EXPECT_TRUE(decodes("00 00", 14));
    EXPECT_EQ(log.text(), "");
    EXPECT_FALSE(decodes("00 00", 15));
    EXPECT_FALSE(decodes("00 00 00 FF", 10));
    EXPECT_EQ(log.count("MARKER BIT error"), 1U);
}

TEST(CodingTables, HaveTheStandardsMemberCounts)
{
    const LogCapture log;
    const std::pair<BI_NDT, std::array<uint32_t, 4>> cases[] = {
        {BI_NDT::kWorld, {100, 12, 3, 5}},  {BI_NDT::k3D, {52, 3, 3, 5}},
        {BI_NDT::k2D, {31, 2, 3, 5}},       {BI_NDT::kAudio, {7, 0, 0, 0}},
        {BI_NDT::kGeometry, {17, 1, 0, 0}}, {BI_NDT::kTexture, {5, 0, 0, 1}},
        {BI_NDT::kMaterial, {2, 2, 0, 0}},  {BI_NDT::kBAP, {0, 1, 0, 0}},
        {BI_NDT::kTemporal, {0, 0, 2, 0}},
    };
    for (const auto& [ndt, members] : cases) {
        for (int version = 1; version <= 4; ++version) {
            const uint32_t protoCodes = version == 2 ? 1 : 0;
            EXPECT_EQ(BI_BinaryTemplate::getLocalNodeTypeCount(ndt, version),
                      members[version - 1] + protoCodes);
        }
    }
    EXPECT_EQ(BI_BinaryTemplate::getLocalNodeTypeBits(BI_NDT::kBAP, 1), 0);
    EXPECT_EQ(BI_BinaryTemplate::getLocalNodeTypeBits(BI_NDT::k2D, 5), -1);
    EXPECT_EQ(BI_BinaryTemplate::getNodeName(BI_BinaryTemplate::getNodeType(BI_NDT::kTop, 1, 2)), "Layer2D");
    EXPECT_EQ(BI_BinaryTemplate::getNodeName(BI_BinaryTemplate::getNodeType(BI_NDT::k2D, 2, 3)), "Body");
    EXPECT_EQ(log.text(), "") << "a row names what does not exist";
}

TEST(CodingTables, ListMembersInTheOrderOfTheirNumbers)
{
    for (int number = 0; number <= static_cast<int>(BI_NDT::kTemporal); ++number) {
        const auto ndt = static_cast<BI_NDT>(number);
        int previous = -1;
        for (int version = 1; version <= 4; ++version) {
            const uint32_t lastCode = BI_BinaryTemplate::getLocalNodeTypeCount(ndt, version);
            for (uint32_t code = version == 2 ? 2 : 1; code <= lastCode; ++code) {
                const int type = BI_BinaryTemplate::getNodeType(ndt, version, code);
                EXPECT_GT(type, std::exchange(previous, type)) << "set " << number;
            }
        }
        EXPECT_NE(previous, -1) << "set " << number << " is empty";
    }
}

TEST(CodingTables, FitTheTypeOfEveryField)
{
    for (int type = 0; type < BI_BinaryTemplate::kNodeTypeCount; ++type) {
        int index = 0;
        for (const SG_FieldDeclaration& field :
             SG_NodeTypeTable::getTypes()[static_cast<size_t>(type)].fields) {
            SCOPED_TRACE(std::string(BI_BinaryTemplate::getNodeName(type)) + "." + std::string(field.name));
            const BI_FieldCoding coding = BI_BinaryTemplate::getBuiltinTemplate(type).getCoding(index++);
            const bool holdsNodes = field.type == SG_Type::kSFNode || field.type == SG_Type::kMFNode;
            EXPECT_EQ(coding.ndt != BI_NDT::kWorld, holdsNodes && field.name != "viewport");
            for (const BI_Category category : {coding.quantCategory, coding.animCategory})
                EXPECT_TRUE(category == BI_Category::kNone
                            || BI_AnimField(field.type, category).fitsCategory());
            if (coding.animCategory != BI_Category::kNone) {
                EXPECT_TRUE(SG_hasValue(field.scope));
            }
        }
    }
}

TEST(BinaryTemplate, NamesScriptsAndKnowsNoPseudoNodes)
{
    const SG_NodeCreator creator;
    BI_BinaryTemplate templates(creator);
    const SG_NodeRef first = creator.createNode("Script");
    const SG_NodeRef second = creator.createNode("Script");
    EXPECT_NE(templates.getTemplate(first.get()), templates.getTemplate(second.get()));
    EXPECT_THAT((std::array{first->getDEFName(), second->getDEFName()}),
                testing::UnorderedElementsAre("Script0", "Script1"));

    const LogCapture log;
    EXPECT_EQ(templates.findTemplate(*creator.createNode("BIFSConfig")), nullptr);
    EXPECT_TRUE(log.contains("BinaryTemplate : Can't find node BIFSConfig"));
}

} // namespace
