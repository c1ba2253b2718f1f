/*
 * Decodes a list field whose first element is coded in full and whose further elements are coded
 * as arithmetic-coded differences from the one before. decode sets up an animation state with a
 * single value, reads the header into its parameters, and lets readElements gather the components
 * of all elements in one flat float list. store then converts that list to the type of the field.
 * The field is changed only after every element has been read, so a failure leaves its old
 * contents.
 */
#include "codec/Common/bifs/commands/BI_PredictiveMFDecoder.h"

#include "general/os/OS_Debug.h"
#include "general/scenegraph/SG_Fields.h"

namespace {

void store(std::span<const float> floats, SG_MField& field)
{
    // Float vectors take the flat list as it is, while integers are converted one by one with
    // saturation.
    if (auto* vectors = SG_fieldCast<SG_MFFltVector>(&field)) {
        vectors->setValues(floats);
    } else if (auto* integers = SG_fieldCast<SG_MFInt32>(&field)) {
        std::vector<int32_t> values(floats.size());
        std::ranges::transform(floats, values.begin(), UT_saturate<int32_t>);
        integers->setValues(values);
    } else if (field.getType() != SG_Type::kMFTime) {
        OS_LOG_WARNING(nullptr, "invalid field type");
    }
}

} // namespace

BI_PredictiveMFDecoder::BI_PredictiveMFDecoder(BI_BinIn& in, const BI_UpdateState& state,
                                               BI_ElementBudget& budget)
    : m_in(in), m_budget(budget), m_decoder(in, state)
{}

bool BI_PredictiveMFDecoder::decode(SG_MField& field, const BI_FieldCoding& coding,
                                    const BI_QuantizationParameter& parameters)
{
    BI_AnimField state(field.getType(), coding.quantCategory);
    const std::optional<BI_Quantizer> quantizer = parameters.getQuantizer(coding);
    // The difference offsets have one bit more than the values.
    if (!quantizer || quantizer->bits >= BI_BinIn::kMaxBits || !state.fitsCategory()) {
        OS_LOG_WARNING(nullptr, "Quantization error in predictive encoding");
        return false;
    }
    // readElements works on this one value, so it has to exist before the first element is read.
    state.addValue(0);
    state.getParameters().intra = *quantizer;
    state.getParameters().setDefaultDifferences();

    const uint32_t count = m_in.readSizedValue(5, "nbBits", "numberOfFields");
    const IPPolicy policy{m_in.readValue(2, "IPPolicy")};
    readHeader(state, policy);
    if (m_in.isEOF()) {
        OS_LOG_ERROR(nullptr, "Unexpected EOF");
        return false;
    }
    state.keepParameters();

    std::vector<float> floats;
    // The count matters only for kFirstOnly: 5 gives five elements, and 0 still gives one. With
    // any other policy one element is read.
    if (!readElements(state, policy == IPPolicy::kFirstOnly ? std::max(count, 1U) : 1, floats))
        return false;
    field.clear();
    store(floats, field);
    return true;
}

void BI_PredictiveMFDecoder::readHeader(BI_AnimField& state, IPPolicy policy)
{
    if (policy >= IPPolicy::kReserved)
        return;
    // The interval is read only to get past its bits; the value is dropped.
    if (policy == IPPolicy::kAtIntervals)
        m_in.readSizedValue(5, "nbBits", "intraInterval");
    BI_AnimParameters& parameters = state.getParameters();
    parameters.differenceBits = static_cast<int>(m_in.readValue(5, "compNbBits"));
    m_decoder.readDifferenceOffsets(parameters, m_decoder.isDeprecatedStream() ? state.getCodedCount()
                                                                               : state.getBoundCount());
}

bool BI_PredictiveMFDecoder::readElements(BI_AnimField& state, uint32_t count, std::vector<float>& floats)
{
    // The budget is charged before the list can grow. The first element is read before the
    // arithmetic decoder starts.
    if (!m_budget.spend(count) || !m_decoder.readIntra(state) || !m_decoder.startArith())
        return false;

    // A view into the state, not a copy: each readPredictive updates the value behind it, and the
    // insert below picks up the new components. Three components and a count of 4 give 12 floats.
    const auto element = std::span(state.getValues().front().floats).first(state.getComponentCount());
    floats.assign(element.begin(), element.end());
    for (uint32_t i = 1; i < count; ++i) {
        if (!m_decoder.readPredictive(state)) {
            OS_LOG_ERROR("PredictiveDecoder", "error while reading Pvalues");
            return false;
        }
        floats.insert(floats.end(), element.begin(), element.end());
    }
    m_decoder.finishArith();
    return true;
}
