#pragma once

#include "codec/Common/bifs/coding/BI_FieldCoding.h"
#include "general/util/UT_BitWriter.h"
#include "tests/support/Files.h"

#include <initializer_list>
#include <optional>

/// Writes BIFS by hand, with names where the stream has numbers:
///
///     BifsWriter().scene().node("Group", 1).field("children").list(1).node("Shape").end().end().bits("0 0")
///
/// Fields are listed, not masked, and lists are counted.
class BifsWriter {
public:
    struct Config {
        int idBits = 10; ///< Of nodes, routes and PROTOs.
        bool usePredictive = false;

        /// As the configuration of a command stream of object type 2.
        [[nodiscard]] Bytes toBytes() const;
    };

    BifsWriter() = default;
    explicit BifsWriter(const Config& config) : m_config(config) {}

    [[nodiscard]] const Bytes& bytes() const { return m_bits.getBytes(); }
    operator std::span<const uint8_t>() const { return bytes(); }

    BifsWriter& value(uint64_t value, int bits);

    /// Zeros and ones; anything else is skipped.
    BifsWriter& bits(std::string_view digits);
    BifsWriter& id(uint32_t id) { return value(id, m_config.idBits); }
    BifsWriter& floats(std::initializer_list<float> values);
    BifsWriter& time(double seconds);
    BifsWriter& name(std::string_view name);
    BifsWriter& string(std::string_view text);

    /// Starts a scene replacement. With `hasProtos`, the first declaration follows, and `top` must.
    BifsWriter& scene(bool hasProtos = false, bool useNames = false);
    BifsWriter& top() { return holding(BI_NDT::kTop); }

    /// Ends a scene without routes, and the access unit.
    BifsWriter& endScene() { return bits("0 0"); }

    /// Starts a command on one of the fields that a node of that type can receive.
    BifsWriter& replaceField(uint32_t nodeId, std::string_view type, std::string_view field);
    BifsWriter& inField(uint32_t nodeId, std::string_view type, std::string_view field);
    BifsWriter& outField(uint32_t nodeId, std::string_view type, std::string_view field);

    /// The node data type of the next node, where no field tells.
    BifsWriter& holding(BI_NDT ndt);

    /// Whether fields have the flag that only those in a PROTO body have.
    BifsWriter& inProto(bool isInProto);

    /// Each of these two is closed by `end`.
    BifsWriter& node(std::string_view type, std::optional<uint32_t> id = {}, std::string_view defName = {});
    BifsWriter& instance(uint32_t protoId, std::optional<uint32_t> id = {});
    BifsWriter& end();
    BifsWriter& use(uint32_t nodeId) { return bits("1").id(nodeId); }

    /// The value follows. A field of an instance goes by its number.
    BifsWriter& field(std::string_view name);
    BifsWriter& field(uint32_t reference, int bits);

    /// Maps a field of the open node to a field of the PROTO.
    BifsWriter& is(std::string_view name, uint32_t protoField, int bits);

    /// That many elements follow.
    BifsWriter& list(uint32_t count);

    /// Arithmetic-codes each symbol with the model of its number. All models start afresh with 2^bits
    /// symbols, but `kSignModel`, which has two and never adapts.
    struct Symbol {
        int value;
        int model = 0;
    };
    static constexpr int kSignModel = -1;
    BifsWriter& arithmetic(int bits, const std::vector<Symbol>& symbols);

private:
    struct OpenNode {
        int type;
        BI_NDT outerNdt;
    };

    BifsWriter& open(int type, std::optional<uint32_t> id, std::string_view defName);

    Config m_config;
    UT_BitWriter m_bits;
    std::vector<OpenNode> m_openNodes;
    BI_NDT m_ndt = BI_NDT::kWorld;
    bool m_isInProto = false;
};
