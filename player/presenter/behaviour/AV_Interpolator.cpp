/*
 * Computes an output value for a fraction event by linear interpolation between key values.
 * update() refreshes the consistency flag when a list changes and calls step() for a fraction;
 * step() picks the segment and the share t, interpolateSegment() cuts out the two values, and the
 * subclass's interpolate() mixes and sends them. The segment found last is kept as the start of
 * the next search. The init() of a subclass looks up its output and then calls the base, which
 * watches the inputs.
 */
#include "player/presenter/behaviour/AV_Interpolator.h"

#include "general/os/OS_Debug.h"

OS_Status AV_Interpolator::init()
{
    // Both lists are found before either is watched, since checkConsistency() reads the two
    // together. If one is missing, nothing is watched, not even the fraction.
    if (find(m_key, "key") && find(m_keyValue, "keyValue")) {
        observe(m_key, "key");
        observe(m_setFraction, "set_fraction");
        follow(m_keyValue, "keyValue");
    }
    return kOk;
}

void AV_Interpolator::update(SG_Field* field)
{
    if (field == m_keyValue) {
        m_consistent = checkConsistency(true);
        m_segment = 0;
    } else if (field == m_key) {
        m_consistent = checkConsistency(false);
    } else if (field == m_setFraction && getKeyCount() > 0) {
        // Observers hear the value of a new fraction twice, and that of a repeated one once.
        if (std::exchange(m_fraction, m_setFraction->getValue()) != m_setFraction->getValue())
            step();
        step();
    }
}

void AV_Interpolator::fetchSteps(int depth, const SG_Field* output) const
{
    if (!m_setFraction || !m_key || !m_keyValue)
        return;
    if (depth == 1) {
        __builtin_prefetch(m_setFraction);
        __builtin_prefetch(m_key);
        __builtin_prefetch(m_keyValue);
        __builtin_prefetch(output);
        return;
    }
    if (depth == 2) {
        __builtin_prefetch(m_key->getValues().data());
        __builtin_prefetch(m_keyValue->getValues().data());
    }
    if (output)
        output->fetchObservers(depth - 1);
}

void AV_Interpolator::step()
{
    const Floats keys = m_key->getValues();
    if (!m_consistent || keys.empty())
        return;
    if (m_fraction <= keys.front() || keys.size() == 1) {
        m_segment = 0;
        interpolateSegment(0, 0);
    } else if (m_fraction >= keys.back()) {
        m_segment = 0;
        interpolateSegment(keys.size() - 2, 1);
    } else if (const std::optional<size_t> found = findSegment(keys)) {
        m_segment = *found;
        // With keys 0, 0.5 and 1, a fraction of 0.75 lies in segment 1 and t is (0.75 - 0.5) / 0.5
        // = 0.5. The divisor is not 0, because findSegment() wants the end key strictly above the
        // fraction and the start key not above it.
        interpolateSegment(*found, (m_fraction - keys[*found]) / (keys[*found + 1] - keys[*found]));
    }
}

/// Nothing only if the fraction or a key is not a number.
std::optional<size_t> AV_Interpolator::findSegment(Floats keys) const
{
    const size_t count = keys.size() - 1;
    for (size_t tried = 0; tried < count; ++tried) {
        // Wraps round: with 3 segments and a start of 2 the order is 2, 0, 1. The remainder also
        // keeps an old start in range after the keys have shrunk.
        const size_t segment = (m_segment + tried) % count;
        if (keys[segment] <= m_fraction && m_fraction < keys[segment + 1])
            return segment;
    }
    return std::nullopt;
}

void AV_Interpolator::interpolateSegment(size_t segment, float t)
{
    const Floats values = m_keyValue->getValues();
    const size_t size = getFloatsPerKey();
    const size_t next = std::min(segment + 1, getKeyCount() - 1);
    // A key list can grow while the points per key stay settled; a segment that reaches past the
    // values then sends nothing.
    if ((next + 1) * size <= values.size())
        interpolate(values.subspan(segment * size, size), values.subspan(next * size, size), t);
}

template <typename Output, size_t Size>
OS_Status AV_ValueInterpolator<Output, Size>::init()
{
    find(m_output, "value_changed");
    return AV_Interpolator::init();
}

template <typename Output, size_t Size>
bool AV_ValueInterpolator<Output, Size>::checkConsistency(bool /*keyValueChanged*/)
{
    const bool consistent = getKeyCount() == getValueCount();
    if (!consistent && Size > 1)
        OS_LOG_WARNING("interpolator", "%s: checkConsistency PROBLEM", getNode()->getTypeName().c_str());
    return consistent;
}

template <typename Output, size_t Size>
void AV_ValueInterpolator<Output, Size>::interpolate(Floats from, Floats to, float t)
{
    std::array<float, Size> value;
    for (size_t i = 0; i < Size; ++i)
        value[i] = (to[i] - from[i]) * t + from[i];
    if constexpr (Size == 1)
        send(m_output, value[0]);
    else
        send(m_output, value);
}

template class AV_ValueInterpolator<SG_SFFloat, 1>;
template class AV_ValueInterpolator<SG_SFVec2f, 2>;
template class AV_ValueInterpolator<SG_SFColor, 3>;

OS_Status AV_CoordinateInterpolator2D::init()
{
    find(m_output, "value_changed");
    return AV_Interpolator::init();
}

bool AV_CoordinateInterpolator2D::checkConsistency(bool keyValueChanged)
{
    if (getKeyCount() == 0)
        return false;
    const size_t pointsPerKey = getValueCount() / getKeyCount();
    if (!m_pointsPerKey && pointsPerKey > 0)
        m_pointsPerKey = pointsPerKey;
    // Eight points for 2 keys settle 4 points per key; a later keyValue of 10 points gives 5 and
    // is refused. A change of the keys alone is not measured against the settled number.
    return m_pointsPerKey && (!keyValueChanged || pointsPerKey == *m_pointsPerKey);
}

void AV_CoordinateInterpolator2D::interpolate(Floats from, Floats to, float t)
{
    m_points.resize(from.size());
    for (size_t i = 0; i < m_points.size(); ++i)
        m_points[i] = (1 - t) * from[i] + t * to[i];
    sendList(m_output, m_points);
}
