/*
 * Turns the animation mask and the frames of a stream into new values for scene fields. The mask
 * is decoded from bytes held in the update state, again for each frame until that succeeds, and
 * binds every animated field to its coding, its elements and its first parameters. A frame then
 * has an optional start code, an intra flag, an active bit for each node of the mask, timing and
 * values. Parameters, models and last values live in the mask's entries, not in the parser, and
 * carry over to the next frame, so predictive frames depend on the order of reading.
 */
#include "codec/Common/bifs/anim/BI_AnimParser.h"

#include "general/os/OS_Debug.h"

#include <unordered_map>
#include <unordered_set>

namespace {

constexpr float kFullTurn = 6.2831855F;

/// With a few bits a mask can animate every element of a list, the same list many times over, or an element
/// so far beyond the end that the list grows by megabytes.
constexpr size_t kMaxMaskValues = 1 << 18;

constexpr int kStartCodePrefixBits = 23;
constexpr uint32_t kMoreSkippedFrames = 15;

/// These have frame formats of their own.
bool needsOwnCodec(const SG_Node& node)
{
    const std::string& type = node.getTypeName();
    return type == "Face" || type == "Body" || type == "IndexedFaceSet2D";
}

/// Finds the nodes of a mask by their identifiers. In a scene with names of its own that takes a walk through
/// the tree, which is made only once.
class NodeFinder {
public:
    explicit NodeFinder(const SG_Scene& scene) : m_scene(scene) {}

    [[nodiscard]] const SG_Node* find(uint32_t id)
    {
        if (const SG_Node* named = m_scene.findNode(BI_IdMap::makeNodeName(id)))
            return named;
        // An empty set of visited nodes means that the walk has not been made yet.
        if (m_visited.empty() && m_scene.getRootNode())
            visit(*m_scene.getRootNode());
        const auto found = m_byId.find(static_cast<int>(id));
        return found != m_byId.end() ? found->second : nullptr;
    }

private:
    void visit(const SG_Node& node)
    {
        // A node can be reached by more than one path; stopping at the second visit also ends the
        // walk in a graph with cycles.
        if (!m_visited.insert(&node).second)
            return;
        // If several nodes have the same identifier, the first one in the walk is found.
        m_byId.try_emplace(node.getNodeId(), &node);
        node.forEachChild([this](const SG_Node& child) { visit(child); });
    }

    const SG_Scene& m_scene;
    std::unordered_set<const SG_Node*> m_visited;
    std::unordered_map<int, const SG_Node*> m_byId;
};

// Puts back the parameters that the mask gave, with fresh models. The last values stay as they
// are.
void restartFields(BI_DefNodeTable& mask)
{
    for (BI_DefNodeTable::NodeEntry& node : mask.nodes) {
        for (BI_DefNodeTable::FieldEntry& entry : node.fields)
            entry.state.useReceivedParameters();
    }
}

} // namespace

BI_AnimParser::BI_AnimParser(BI_BinIn& in, BI_UpdateState& state)
    : BI_StreamParser(in, state), m_decoder(in, state)
{}

bool BI_AnimParser::checkInput() const
{
    if (m_in.isEOF())
        OS_LOG_ERROR(nullptr, "Unexpected EOF");
    return !m_in.isEOF();
}

bool BI_AnimParser::readMask(SG_Scene& scene)
{
    BI_DefNodeTable& mask = *m_state.getAnimationMask();
    mask.nodes.clear();
    // The PROTOs of the animated instances were declared in another stream.
    m_state.setSceneProtos(scene.getProtoTable());

    // The mask has an input and a parser of its own, so the position in the current frame is
    // untouched and the count of mask values starts at 0.
    BI_BinIn codedMask(mask.codedBytes);
    // The mask may begin anywhere in the kept bytes; this skips what stands before it.
    codedMask.readBits(mask.firstCodedBit);
    const MaskResult result = BI_AnimParser(codedMask, m_state).readMaskEntries(mask, scene);
    if (result == MaskResult::kDamaged)
        mask.nodes.clear();
    // After a missing node the entries stay but the mask does not count as read, so the next frame
    // clears them and starts over.
    mask.isRead = result == MaskResult::kRead;
    return mask.isRead;
}

BI_AnimParser::MaskResult BI_AnimParser::readMaskEntries(BI_DefNodeTable& mask, const SG_Scene& scene)
{
    NodeFinder nodes(scene);
    std::unordered_map<const SG_Node*, size_t> entryOfNode;
    while (m_in.readBool("moreMasks")) {
        const uint32_t id = m_in.readValue(m_config.nodeIDbits, "nodeID");
        if (!checkInput())
            return MaskResult::kDamaged;
        const SG_Node* node = nodes.find(id);
        if (!node) {
            OS_LOG_ERROR("animMask", "node ID %d unknown", static_cast<int>(id));
            return MaskResult::kNodeMissing;
        }
        if (needsOwnCodec(*node)) {
            OS_LOG_WARNING(nullptr, "Anim Mask : %s node not implemented", node->getTypeName().c_str());
            break;
        }
        // A mask can name a node more than once. Its fields then gather in one entry, and the node
        // has one active bit in a frame, at the place where it was first named.
        const auto [place, isNew] = entryOfNode.try_emplace(node, mask.nodes.size());
        if (isNew)
            mask.nodes.emplace_back();
        if (!readAnimatedFields(*node, mask.nodes[place->second]))
            return MaskResult::kDamaged;
    }
    return MaskResult::kRead;
}

bool BI_AnimParser::readAnimatedFields(const SG_Node& node, NodeEntry& entry)
{
    const BI_BinaryNodeTemplate* fields = m_state.getTemplate().findTemplate(node);
    if (!fields)
        return false;

    // Fields from an earlier mention of the node already have their elements and parameters, and
    // must not read them again.
    const size_t firstNew = entry.fields.size();
    for (const int index : fields->getDyn().getFields()) {
        if (!m_in.readBool("isAnimField"))
            continue;
        SG_Field* field = node.getField(index);
        const BI_FieldCoding coding = fields->getCoding(index);
        if (field)
            entry.fields.push_back({field, coding, BI_AnimField(field->getType(), coding.animCategory)});
        // The check comes before any values are read, because the decoder relies on a field that
        // fits its category.
        if (!field || !entry.fields.back().state.fitsCategory()) {
            OS_LOG_ERROR("animMask", "field %d of %s does not fit animation category %d", index,
                         node.getTypeName().c_str(), static_cast<int>(coding.animCategory));
            return false;
        }
    }
    // The flags of all fields come first in the stream, then the elements and parameters field by
    // field. Elements go first because the models are made for the values that exist when the
    // parameters are kept.
    return std::ranges::all_of(std::span(entry.fields).subspan(firstNew), [this](FieldEntry& field) {
        return readElements(field) && readInitialParameters(field);
    });
}

bool BI_AnimParser::readElements(FieldEntry& entry)
{
    const auto* list = SG_fieldCast<SG_MField>(entry.field.get());
    // A field that is no list has a single value, at element 0.
    if (!list)
        return addValue(entry, 0);

    if (m_in.readBool("isTotal")) {
        for (int element = 0; element < list->getCount(); ++element) {
            if (!addValue(entry, static_cast<uint32_t>(element)))
                return false;
        }
        return true;
    }
    // At most 31 bits, so an index fits an int and adding 1 to it cannot overflow.
    const int bits = readWidth(5, "nbBits");
    auto length = static_cast<uint32_t>(list->getCount());
    do {
        const uint32_t element = m_in.readValue(bits, "indexList");
        // In a list of 3, element 5 needs 2 new elements before it, so padding is 2 and the length
        // becomes 6. Element 1 needs none.
        const uint32_t padding = element - std::min(element, length);
        if (!checkInput() || !addValue(entry, element, padding))
            return false;
        length = std::max(length, element + 1);
    } while (m_in.readBool("moreIndices"));
    return true;
}

/// `padding` is the number of elements that the list has to gain before that one.
bool BI_AnimParser::addValue(FieldEntry& entry, uint32_t element, uint32_t padding)
{
    // Counts over all fields of the mask, and includes the elements that a list would have to
    // gain, so one far index uses up the limit as fast as many near ones.
    m_maskValueCount += size_t{padding} + 1;
    if (m_maskValueCount > kMaxMaskValues) {
        OS_LOG_ERROR("animMask", "too many animated elements");
        return false;
    }
    entry.state.addValue(static_cast<int>(element));
    return true;
}

bool BI_AnimParser::readInitialParameters(FieldEntry& entry)
{
    BI_AnimParameters& parameters = entry.state.getParameters();
    readFieldParameters(entry);
    // Has to be known before the offsets are read, since their width follows from it.
    parameters.intra.bits = readWidth(5, "INbBits");
    m_decoder.readDifferenceOffsets(parameters, entry.state.getBoundCount());
    parameters.differenceBits = readWidth(4, "PNbBits");
    // Comes after the difference bits, which set the size of the models. Later restarts return to
    // what is kept here.
    entry.state.keepParameters();
    // The reads above do not report a cut, so it is looked for once at the end.
    return checkInput();
}

/// The type and the bounds.
void BI_AnimParser::readFieldParameters(FieldEntry& entry)
{
    const auto type = static_cast<BI_Category>(m_in.readValue(4, "type"));
    if (m_in.isEOF())
        return;
    // Only a warning: the coded type still decides which bits follow, while the number of bounds
    // goes by the category in the template.
    if (type != entry.state.getCategory())
        OS_LOG_WARNING(nullptr, "Anim : coded type is different from type in the template");

    BI_Quantizer& range = entry.state.getParameters().intra;
    switch (type) {
    case BI_Category::kPosition3D:
    case BI_Category::kPosition2D:
    case BI_Category::kFloat:
    case BI_Category::kSize3D:
    case BI_Category::kSize2D: readBounds(entry.state); break;
    case BI_Category::kColor:
    case BI_Category::kBoundedFloat:
        if (m_in.readBool("useDefault"))
            range.setBounds(entry.coding.min, entry.coding.max);
        else
            readBounds(entry.state);
        break;
    case BI_Category::kAngle: range.setBounds(0.0F, kFullTurn); break;
    case BI_Category::kNormal:
    case BI_Category::kRotation: range.setBounds(0.0F, 1.0F); break;
    case BI_Category::kLinear:
        // The 32 bits are taken as a signed number, so that all ones give -1. The maximum is left
        // alone.
        range.min.fill(static_cast<float>(static_cast<int32_t>(m_in.readValue(32, "IMinInt"))));
        break;
    default: OS_LOG_WARNING(nullptr, "Animation type not yet supported");
    }
}

void BI_AnimParser::readBounds(BI_AnimField& state)
{
    BI_Quantizer& range = state.getParameters().intra;
    // All the minima come before the first maximum. The flag for the float's format stands in
    // front of each number.
    for (BI_Floats* bound : {&range.min, &range.max}) {
        for (size_t i = 0; i < state.getBoundCount(); ++i)
            (*bound)[i] = m_in.readFloat(m_in.readBool("useEfficientCoding"));
        // One coded bound serves every component, so it is copied to all places.
        if (!state.isPosition())
            bound->fill(bound->front());
    }
}

/// 0 past the end, since a width outlives the frame that was cut short.
int BI_AnimParser::readWidth(int bits, const char* name)
{
    const uint32_t width = m_in.readValue(bits, name);
    return m_in.isEOF() ? 0 : static_cast<int>(width);
}

bool BI_AnimParser::readFrame(std::unique_ptr<SG_Frame>& frames, double time, SG_Scene* scene)
{
    BI_DefNodeTable* mask = m_state.getAnimationMask();
    if (!mask)
        return false;
    if (!mask->isRead) {
        if (!scene) {
            OS_LOG_ERROR("AnimationMask", "Null scene given as parameter");
            return false;
        }
        // The result needs no check here: a damaged mask leaves no nodes, and the test for an
        // empty mask below ends the frame.
        readMask(*scene);
    }
    // Time has gone back, so the stream is being played again from an earlier point, where
    // parameters changed since then do not hold. An equal time restarts nothing.
    if (time < m_state.getLastAnimationTime())
        restartFields(*mask);
    m_state.setLastAnimationTime(time);

    auto& frame = addFrame<BI_AnimationFrame>(frames, time);
    readStartCode(frame.getHeader());
    frame.getHeader().isIntra = m_in.readBool("isIntra");
    if (mask->nodes.empty()) {
        OS_LOG_WARNING(nullptr, "empty Animation Mask");
        return false;
    }
    // The active bits of all nodes come in mask order, before the timing and the values, so the
    // choice has to be remembered.
    std::vector<NodeEntry*> activeNodes;
    for (NodeEntry& node : mask->nodes) {
        if (m_in.readBool("isActive"))
            activeNodes.push_back(&node);
    }
    readTiming(frame.getHeader());

    // Without the input check, values would be decoded under a header that was cut short.
    if (checkInput() && readValues(activeNodes, frame))
        return true;
    m_in.markError();
    return false;
}

/// The start code is optional: no frame without one begins with 23 zeros.
void BI_AnimParser::readStartCode(BI_AnimationFrame::Header& header)
{
    if (m_in.readValue(kStartCodePrefixBits, "next") == 0) {
        // The 23 zeros and these 9 bits make up a start code of 32 bits; only the last 9 are kept.
        header.startCode = m_in.readValue(9, "animationStartCode");
    } else {
        // One more bit makes 24, exactly the 3 bytes to go back, so a frame that begins at a byte
        // boundary is read again from its first bit.
        m_in.readBit();
        m_in.rewind(3);
    }
}

void BI_AnimParser::readTiming(BI_AnimationFrame::Header& header)
{
    // Only intra frames carry a frame rate and a time code; in a predictive frame the skip flag
    // follows at once.
    if (header.isIntra) {
        header.isFrameRate = m_in.readBool("isFrameRate");
        if (header.isFrameRate) {
            // Rate and seconds are read only to get past them.
            m_in.readValue(8, "frameRate");
            m_in.readValue(4, "seconds");
            header.frequencyOffset = m_in.readBool("frequencyOffset");
        }
        header.isTimecode = m_in.readBool("isTimecode");
        if (header.isTimecode)
            header.timeCode = m_in.readValue(18, "timeCode");
    }
    header.hasSkipFrames = m_in.readBool("hasSkipFrames");
    // A count of 15 says that another follows: 15, 15 and 3 make 33 skipped frames, and exactly 15
    // is coded as 15 and 0.
    for (bool more = header.hasSkipFrames; more;) {
        const uint32_t count = m_in.readValue(4, "nbFrames");
        header.skippedFrames += count;
        more = count == kMoreSkippedFrames;
    }
}

bool BI_AnimParser::readValues(std::span<NodeEntry* const> activeNodes, BI_AnimationFrame& frame)
{
    const bool isIntra = frame.getHeader().isIntra;
    // One run of the arithmetic decoder spans all the fields of a predictive frame, so it starts
    // before the first and finishes after the last.
    if (!isIntra && !m_decoder.startArith())
        return false;
    for (NodeEntry* node : activeNodes) {
        for (FieldEntry& entry : node->fields) {
            if (!(isIntra ? readIntraField(entry) : m_decoder.readPredictive(entry.state)))
                return false;
            // The frame gets the values now, because the next frame changes the same state. When a
            // later field fails, those of the earlier ones are already in the frame.
            frame.addValues(entry.field, entry.state.getValues());
        }
    }
    if (!isIntra)
        m_decoder.finishArith();
    return true;
}

bool BI_AnimParser::readIntraField(FieldEntry& entry)
{
    BI_AnimField& state = entry.state;
    // With random access an intra frame must not depend on parameters that earlier frames changed.
    if (m_config.randomAccess)
        state.useReceivedParameters();
    // New parameters replace those in use but not those kept from the mask, so they hold until the
    // next change or restart.
    if (m_in.readBool("hasQP")) {
        BI_AnimParameters& parameters = state.getParameters();
        if (m_in.readBool("IMinMax"))
            readFieldParameters(entry);
        // Comes before the offsets, whose width depends on the intra bits in use.
        if (m_in.readBool("INbBits"))
            parameters.intra.bits = readWidth(5, "INbBits");
        if (m_in.readBool("PMinMax"))
            m_decoder.readDifferenceOffsets(parameters, state.getBoundCount());
        if (m_in.readBool("PNbBits"))
            parameters.differenceBits = readWidth(4, "PNbBits");
        // The old models may have the wrong size for the new difference bits, and their counts
        // belong to the old parameters.
        state.makeFreshModels();
    }
    return m_decoder.readIntra(state);
}
