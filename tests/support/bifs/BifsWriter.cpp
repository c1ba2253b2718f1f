/*
 * Turns a chain of calls that use names for node types and fields into the bits of a BIFS stream.
 * The names are looked up in the node type table, and the binary templates then give the number to
 * write and its width. The node data type in m_ndt links the calls: a field sets it, the next node
 * is coded in it, and closing that node brings back the outer one. Calls must therefore come in
 * stream order, and a named field needs its node to be open.
 */
#include "tests/support/bifs/BifsWriter.h"

#include "codec/Common/bifs/coding/BI_BinaryTemplate.h"
#include "general/scenegraph/SG_NodeTypeTable.h"
#include "general/util/UT_Text.h"

#include <map>
#include <numeric>
#include <stdexcept>

namespace {

int findType(std::string_view name)
{
    return SG_NodeTypeTable::find(name).value();
}

std::span<const SG_FieldDeclaration> getFields(int type)
{
    return SG_NodeTypeTable::getTypes()[static_cast<size_t>(type)].fields;
}

// A name that is not found gives the number of fields, one past the last index, and findReference
// then throws for want of a match.
int findField(int type, std::string_view name)
{
    const auto fields = getFields(type);
    return static_cast<int>(std::ranges::find(fields, name, &SG_FieldDeclaration::name) - fields.begin());
}

// The stream numbers a field by its place within a subset, not by its index in the node: in a
// subset of 1, 3 and 4, index 3 is written as 1.
uint32_t findReference(const BI_FieldSubset& subset, int index)
{
    const auto fields = subset.getFields();
    const auto field = std::ranges::find(fields, index);
    if (field == fields.end())
        throw std::invalid_argument("no such field");
    return static_cast<uint32_t>(field - fields.begin());
}

/// The encoder of ISO/IEC 14496-1 over plain arrays of counts, which shares nothing with the decoder.
class ArithEncoder {
public:
    explicit ArithEncoder(UT_BitWriter& out) : m_out(out) {}

    // Narrows the interval to the symbol's share, with higher symbols lying lower. With counts of
    // 1 and 1, symbol 0 takes 0x8000 to 0xFFFF: a 1 goes out, and doubling makes the range full
    // again.
    void encode(const std::vector<uint64_t>& counts, int symbol)
    {
        const uint64_t total = std::reduce(counts.begin(), counts.end());
        const uint64_t above = std::reduce(counts.begin() + symbol + 1, counts.end());
        const uint64_t range = m_high - m_low + 1;
        // The upper bound is set first because it is measured from the old m_low.
        m_high = m_low + range * (above + counts[static_cast<size_t>(symbol)]) / total - 1;
        m_low += range * above / total;
        for (;;) {
            uint64_t base = 0;
            if (m_high < 0x8000) {
                emit(false);
            } else if (m_low >= 0x8000) {
                emit(true);
                base = 0x8000;
            } else if (m_low >= 0x4000 && m_high < 0xC000) {
                // The interval lies around the middle, so the next bit is not settled yet. It is
                // only counted here; emit writes it later as the opposite of the bit that settles
                // it.
                ++m_pendingBits;
                base = 0x4000;
            } else {
                return;
            }
            m_low = 2 * (m_low - base);
            m_high = 2 * (m_high - base) + 1;
        }
    }

    // Writes 01 if m_low is below 0x4000 and 10 otherwise, with any pending bits in between.
    // Either names a quarter that lies wholly inside the interval.
    void finish()
    {
        ++m_pendingBits;
        emit(m_low >= 0x4000);
    }

private:
    void emit(bool bit)
    {
        write(bit);
        for (; m_pendingBits > 0; --m_pendingBits)
            write(!bit);
    }

    void write(bool bit)
    {
        m_out.writeBit(bit);
        m_zeros = bit ? 0 : m_zeros + 1;
        // Breaks up long runs of zeros with an extra 1, which also resets the count and so ends
        // the recursion.
        if (m_zeros == 23)
            write(true);
    }

    UT_BitWriter& m_out;
    uint64_t m_low = 0;
    uint64_t m_high = 0xFFFF;
    int m_pendingBits = 0;
    int m_zeros = 0;
};

// Halving rounds up, so 5 becomes 3 and 1 stays 1. A count of zero would leave its symbol without
// an interval.
void adapt(std::vector<uint64_t>& counts, int symbol)
{
    if (std::reduce(counts.begin(), counts.end()) == 16384) {
        for (uint64_t& count : counts)
            count = (count + 1) / 2;
    }
    ++counts[static_cast<size_t>(symbol)];
}

} // namespace

Bytes BifsWriter::Config::toBytes() const
{
    // One width serves nodes, routes and PROTOs, and it must fit in five bits. The defaults give
    // 00, then 01010 three times, then 110.
    const auto width = static_cast<uint64_t>(idBits);
    return BifsWriter()
        .value(usePredictive, 2)
        .value(width, 5)
        .value(width, 5)
        .value(width, 5)
        .bits("1 1 0")
        .bytes();
}

BifsWriter& BifsWriter::value(uint64_t value, int bits)
{
    m_bits.writeBits(value, static_cast<uint32_t>(bits));
    return *this;
}

BifsWriter& BifsWriter::bits(std::string_view digits)
{
    for (const char digit : digits) {
        if (digit == '0' || digit == '1')
            m_bits.writeBit(digit == '1');
    }
    return *this;
}

BifsWriter& BifsWriter::floats(std::initializer_list<float> values)
{
    for (const float number : values)
        value(std::bit_cast<uint32_t>(number), 32);
    return *this;
}

BifsWriter& BifsWriter::time(double seconds)
{
    return value(std::bit_cast<uint64_t>(seconds), 64);
}

// A zero byte ends the name, so the name itself must not contain one.
BifsWriter& BifsWriter::name(std::string_view name)
{
    m_bits.writeBytes(UT_asBytes(name));
    return value(0, 8);
}

// The length goes first, preceded by its own width in five bits, so the text needs no terminator.
BifsWriter& BifsWriter::string(std::string_view text)
{
    const int width = BI_BinIn::bitsNeeded(std::ssize(text));
    value(static_cast<uint64_t>(width), 5).value(text.size(), width);
    m_bits.writeBytes(UT_asBytes(text));
    return *this;
}

BifsWriter& BifsWriter::scene(bool hasProtos, bool useNames)
{
    return bits("11 000000")
        .value(useNames, 1)
        .value(hasProtos, 1)
        .holding(hasProtos ? BI_NDT::kWorld : BI_NDT::kTop);
}

BifsWriter& BifsWriter::replaceField(uint32_t nodeId, std::string_view type, std::string_view field)
{
    return bits("10 01").inField(nodeId, type, field);
}

// Leaves m_ndt at the type of the field, so that a node can follow as its value.
BifsWriter& BifsWriter::inField(uint32_t nodeId, std::string_view type, std::string_view field)
{
    const BI_BinaryNodeTemplate& fields = BI_BinaryTemplate::getBuiltinTemplate(findType(type));
    const int index = findField(findType(type), field);
    return id(nodeId)
        .value(findReference(fields.getIn(), index), fields.getIn().getBits())
        .holding(fields.getNDT(index));
}

BifsWriter& BifsWriter::outField(uint32_t nodeId, std::string_view type, std::string_view field)
{
    const BI_FieldSubset& fields = BI_BinaryTemplate::getBuiltinTemplate(findType(type)).getOut();
    return id(nodeId).value(findReference(fields, findField(findType(type), field)), fields.getBits());
}

BifsWriter& BifsWriter::holding(BI_NDT ndt)
{
    m_ndt = ndt;
    return *this;
}

BifsWriter& BifsWriter::inProto(bool isInProto)
{
    m_isInProto = isInProto;
    return *this;
}

// Tries the node type tables version by version. Code 0 means that the type is not in this
// version, so a type found in version 2 is preceded by as many zeros as version 1 has bits.
BifsWriter& BifsWriter::node(std::string_view type, std::optional<uint32_t> id, std::string_view defName)
{
    const int number = findType(type);
    bits("0");
    for (int version = 1; version <= BI_BinaryTemplate::kMaxVersion; ++version) {
        const int width = BI_BinaryTemplate::getLocalNodeTypeBits(m_ndt, version);
        const uint32_t lastCode = BI_BinaryTemplate::getLocalNodeTypeCount(m_ndt, version);
        // Code 1 of the PROTO version is taken by instances, as `instance` writes it.
        for (uint32_t code = version == BI_BinaryTemplate::kProtoVersion ? 2 : 1; code <= lastCode; ++code) {
            if (BI_BinaryTemplate::getNodeType(m_ndt, version, code) == number)
                return value(code, width).open(number, id, defName);
        }
        value(0, width);
    }
    throw std::invalid_argument("the field cannot hold that node");
}

// The type -1 has no entry in the node type table, so fields of an instance must be written by
// number.
BifsWriter& BifsWriter::instance(uint32_t protoId, std::optional<uint32_t> nodeId)
{
    bits("0").value(0, BI_BinaryTemplate::getLocalNodeTypeBits(m_ndt, 1));
    return value(1, BI_BinaryTemplate::getLocalNodeTypeBits(m_ndt, 2)).id(protoId).open(-1, nodeId, {});
}

BifsWriter& BifsWriter::open(int type, std::optional<uint32_t> nodeId, std::string_view defName)
{
    // The outer type is saved before any field can change m_ndt, so that after `end` a sibling in
    // the same list is coded like this node.
    m_openNodes.push_back({type, m_ndt});
    value(nodeId.has_value(), 1);
    if (nodeId)
        id(*nodeId);
    if (!defName.empty())
        name(defName);
    return bits("0");
}

BifsWriter& BifsWriter::end()
{
    m_ndt = m_openNodes.back().outerNdt;
    m_openNodes.pop_back();
    return bits("1");
}

BifsWriter& BifsWriter::field(std::string_view name)
{
    const int type = m_openNodes.back().type;
    const BI_BinaryNodeTemplate& fields = BI_BinaryTemplate::getBuiltinTemplate(type);
    const int index = findField(type, name);
    return field(findReference(fields.getDef(), index), fields.getDef().getBits())
        .holding(fields.getNDT(index));
}

// The leading 0 announces another field, where `end` writes 1. In a PROTO body a second 0 says
// that a value follows, where `is` writes 1.
BifsWriter& BifsWriter::field(uint32_t reference, int width)
{
    return bits(m_isInProto ? "0 0" : "0").value(reference, width).holding(BI_NDT::kWorld);
}

// Here the number is the index among all fields of the node, not a place in a subset. The flag is
// written whatever `inProto` was told.
BifsWriter& BifsWriter::is(std::string_view name, uint32_t protoField, int width)
{
    const int type = m_openNodes.back().type;
    const int indexBits = BI_BinIn::bitsNeeded(std::ssize(getFields(type)) - 1);
    return bits("0 1")
        .value(static_cast<uint64_t>(findField(type, name)), indexBits)
        .value(protoField, width);
}

BifsWriter& BifsWriter::list(uint32_t count)
{
    const int width = BI_BinIn::bitsNeeded(count);
    return bits(m_config.usePredictive ? "0 00" : "00")
        .value(static_cast<uint64_t>(width), 5)
        .value(count, width);
}

// Each model is made with counts of 1 when its first symbol turns up. Values index the counts, so
// they must lie between 0 and 2^width - 1, or be 0 or 1 for the sign model.
BifsWriter& BifsWriter::arithmetic(int width, const std::vector<Symbol>& symbols)
{
    ArithEncoder encoder(m_bits);
    std::map<int, std::vector<uint64_t>> models = {{kSignModel, {1, 1}}};
    for (const Symbol& symbol : symbols) {
        auto& counts = models.try_emplace(symbol.model, size_t{1} << width, 1).first->second;
        // The symbol is coded before its count goes up, since a decoder can only adapt to what it
        // has already decoded.
        encoder.encode(counts, symbol.value);
        if (symbol.model != kSignModel)
            adapt(counts, symbol.value);
    }
    encoder.finish();
    return *this;
}
