/*
 * Prepares a parser on one input, reads the decoder configuration into the stream's state, and
 * provides the checks used while commands are read. Faults end in `fail`, which marks the input
 * and clears `m_isSound`; the helpers that return null have called it already. Values are read
 * first and judged afterwards by `checkInput`, so a caller tests its result before acting on what
 * was read.
 */
#include "codec/Common/bifs/commands/BI_BinParser.h"

// `m_predictive` is handed `m_budget`, so the budget has to stay declared before it in the class,
// as members are initialised in that order.
BI_BinParser::BI_BinParser(BI_BinIn& in, BI_UpdateState& state)
    : BI_StreamParser(in, state),
      m_nodes(&state.getNodes()),
      m_budget(in.getSize()),
      m_predictive(in, state, m_budget)
{}

void BI_BinParser::fail()
{
    m_in.markError();
    m_isSound = false;
}

bool BI_BinParser::checkInput()
{
    // Testing `m_isSound` first keeps an earlier fault from being logged again as an end of input.
    if (m_isSound && m_in.isEOF())
        BI_FAIL(nullptr, "Unexpected EOF");
    return m_isSound;
}

std::string BI_BinParser::readName(const char* failure)
{
    std::string name;
    while (const uint32_t character = m_in.readValue(8, "char")) {
        if (m_in.isEOF()) {
            OS_LOG_ERROR(nullptr, "Unexpected EOF");
            BI_FAIL(kAssertion, "%s", failure);
            break;
        }
        name += static_cast<char>(character);
    }
    return name;
}

SG_Node* BI_BinParser::requireNode(uint32_t id, const char* unknownId, const char* deadNode)
{
    // The identifier leads to a DEF name and the name to a node, so a known identifier can still
    // lack a node; that case gets the other message.
    const std::string* name = m_nodes->ids.find(id);
    SG_Node* node = name ? m_nodes->defs.get(*name).get() : nullptr;
    // An identifier that is defined anew names a node whose fields are still being read.
    if (std::ranges::find(m_openNodes, node) != m_openNodes.end())
        node = nullptr;
    if (!node)
        BI_FAIL(kAssertion, "%s", name ? deadNode : unknownId);
    return node;
}

const BI_BinaryNodeTemplate* BI_BinParser::requireTemplate(SG_Node* node)
{
    const BI_BinaryNodeTemplate* fields = m_state.getTemplate().getTemplate(node);
    if (!fields)
        BI_FAIL(kAssertion, "Null BinaryTemplate returned");
    return fields;
}

// What follows nodeIDbits may be missing, and then reads as zeros.
bool BI_BinParser::readConfig(int version)
{
    SG_Node& config = *m_state.getConfigNode();
    const auto readFlag = [&](const char* name, std::string_view field) {
        const bool flag = m_in.readBool(name);
        config.getFieldAs<SG_SFBool>(field)->setValue(flag);
        return flag;
    };
    const auto readNumber = [&](int bits, const char* name, std::string_view field) {
        const uint32_t number = m_in.readValue(bits, name);
        config.getFieldAs<SG_SFInt32>(field)->setValue(m_in.isEOF() ? 0 : static_cast<int32_t>(number));
    };

    m_state.setVersion(version);
    const bool isVersion2 = m_state.getVersion() == 2;
    if (isVersion2) {
        readFlag("uses3DMeshCoding", "use3DMeshCoding");
        readFlag("usePredictiveMFField", "usePredictiveMFFields");
    }
    readNumber(5, "nodeIDbits", "nodeIDbits");
    if (!checkInput())
        return false;
    readNumber(5, "routeIDbits", "routeIDbits");
    if (isVersion2)
        readNumber(5, "protoIDbits", "PROTOIDbits");

    if (m_in.readBool("isCommandStream")) {
        readFlag("pixelMetric", "pixelMetric");
        if (readFlag("hasSize", "hasSize")) {
            readNumber(16, "pixelWidth", "pixelWidth");
            readNumber(16, "pixelHeight", "pixelHeight");
        }
        return true;
    }

    readFlag("randomAccess", "randomAccess");
    config.setDEFName("ODX");
    auto mask = std::make_unique<BI_DefNodeTable>();
    const std::span<const uint8_t> rest = m_in.remainingBytes();
    mask->codedBytes.assign(rest.begin(), rest.end());
    // The mask is kept undecoded, so the bit at which it starts inside a byte is needed too. With
    // the configuration at the start of the input, version 1 has read 5 + 5 + 1 + 1 = 12 bits
    // here, which gives bit 4.
    mask->firstCodedBit = static_cast<int>(m_in.getPosition() % 8);
    m_state.setAnimationMask(std::move(mask));
    return true;
}
