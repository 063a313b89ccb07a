#include "core/exchange/ColourMatch.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace quill {

namespace {

constexpr double kPi = std::numbers::pi;

constexpr double radians(double degrees)
{
    return degrees * kPi / 180.0;
}

// sRGB components are gamma-encoded; Lab starts from light intensities.
double linearComponent(int component)
{
    static const std::array<double, 256> table = [] {
        std::array<double, 256> values{};
        for (int c = 0; c < 256; ++c) {
            const double v = c / 255.0;
            values[size_t(c)] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        }
        return values;
    }();
    return table[size_t(std::clamp(component, 0, 255))];
}

double labCurve(double t)
{
    constexpr double delta = 6.0 / 29.0;
    return t > delta * delta * delta ? std::cbrt(t) : t / (3 * delta * delta) + 4.0 / 29.0;
}

// Hue angle in radians, 0 to 2 pi; a neutral colour has hue 0.
double hueAngle(double b, double a)
{
    if (a == 0 && b == 0)
        return 0;
    const double h = std::atan2(b, a);
    return h < 0 ? h + 2 * kPi : h;
}

// Weight that pulls the a axis out for greyish colours (the "G" of the formula).
double chromaWeight(double meanChroma)
{
    constexpr double kTwentyFiveToTheSeventh = 6103515625.0;
    const double c2 = meanChroma * meanChroma;
    const double c7 = c2 * c2 * c2 * meanChroma;
    return std::sqrt(c7 / (c7 + kTwentyFiveToTheSeventh));
}

// A cheap floor under colourDifference, to skip the full formula for
// colours that cannot win. The rotation term takes at most
// sin(60 degrees) = 0.866 of c^2 + h^2 away; c^2 + h^2 is at least the a*b*
// step squared over SC squared (the a axis is only ever stretched, and SH
// never exceeds SC); and SC is at most 1 + 0.045 times 1.5 times the mean chroma.
double lowerBound(const Lab& first, double firstChroma, const Lab& second, double secondChroma)
{
    const double meanL = (first.l + second.l) / 2;
    const double lightOffset = (meanL - 50) * (meanL - 50);
    const double l = (second.l - first.l) / (1 + 0.015 * lightOffset / std::sqrt(20 + lightOffset));
    const double sc = 1 + 0.045 * 1.5 * (firstChroma + secondChroma) / 2;
    const double da = second.a - first.a;
    const double db = second.b - first.b;
    return std::sqrt(l * l + (1 - 0.8661) * (da * da + db * db) / (sc * sc));
}

quint32 pack(int red, int green, int blue)
{
    return quint32(red) << 16 | quint32(green) << 8 | quint32(blue);
}

int redOf(quint32 colour) { return int(colour >> 16 & 0xFF); }
int greenOf(quint32 colour) { return int(colour >> 8 & 0xFF); }
int blueOf(quint32 colour) { return int(colour & 0xFF); }

// The palette side of the matching, with the answers kept: a picture has far
// fewer distinct colours than pixels.
class PaletteMatcher {
public:
    // `reserved` (or -1) is never a nearest colour, only an exact one.
    explicit PaletteMatcher(QByteArrayView table, int reserved = -1);

    bool isEmpty() const { return m_candidates.empty(); }
    quint32 colour(int index) const { return m_colours[size_t(index)]; }
    // -1 when the palette does not hold the colour.
    int exactIndex(quint32 wanted) const { return m_exact.value(wanted, -1); }
    int nearestIndex(quint32 wanted);

private:
    std::array<quint32, 256> m_colours{};
    std::array<Lab, 256> m_labs{};
    std::array<double, 256> m_chromas{};
    std::vector<int> m_candidates; // the lowest index of each distinct colour, the reserved one aside, ascending
    std::vector<std::pair<double, int>> m_byLightness; // (L*, index) of the candidates, darkest first
    QHash<quint32, int> m_exact;
    QHash<quint32, int> m_nearest;
};

PaletteMatcher::PaletteMatcher(QByteArrayView table, int reserved)
{
    const int count = int(std::min<qsizetype>(table.size() / 4, 256));
    QSet<quint32> offered;
    auto offer = [&](int k) {
        m_candidates.push_back(k);
        m_byLightness.emplace_back(m_labs[size_t(k)].l, k);
    };
    for (int k = 0; k < count; ++k) {
        auto component = [&](int at) { return int(static_cast<unsigned char>(table[4 * k + at])); };
        const quint32 colour = pack(component(2), component(1), component(0));
        m_colours[size_t(k)] = colour;
        m_labs[size_t(k)] = labFromRgb(component(2), component(1), component(0));
        m_chromas[size_t(k)] = std::hypot(m_labs[size_t(k)].a, m_labs[size_t(k)].b);
        if (!m_exact.contains(colour))
            m_exact.insert(colour, k);
        // A later entry of the reserved entry's colour still offers that colour.
        if (k != reserved && !offered.contains(colour)) {
            offered.insert(colour);
            offer(k);
        }
    }
    // A palette of nothing but the reserved colour has no other to give.
    if (m_candidates.empty() && reserved >= 0 && reserved < count)
        offer(reserved);
    std::sort(m_byLightness.begin(), m_byLightness.end());
}

int PaletteMatcher::nearestIndex(quint32 wanted)
{
    if (const auto known = m_nearest.constFind(wanted); known != m_nearest.cend())
        return *known;
    const Lab lab = labFromRgb(redOf(wanted), greenOf(wanted), blueOf(wanted));
    int best = m_candidates.front();
    double bestDifference = std::numeric_limits<double>::infinity();
    const double chroma = std::hypot(lab.a, lab.b);
    auto consider = [&](int k) {
        const Lab& other = m_labs[size_t(k)];
        if (lowerBound(lab, chroma, other, m_chromas[size_t(k)]) > bestDifference * (1 + 1e-9))
            return;
        const double difference = colourDifference(lab, other);
        if (difference < bestDifference || (difference == bestDifference && k < best)) {
            best = k;
            bestDifference = difference;
        }
    };
    // The search walks out from the wanted lightness and stops where the
    // lightness step alone is larger than the best difference found: the
    // CIEDE2000 difference is never below |dL| / SL, and SL never exceeds
    // 1 + 0.015 * 50^2 / sqrt(20 + 50^2) < 1.75 for lightnesses 0 to 100.
    constexpr double kLargestLightnessWeight = 1.75;
    const auto split = std::lower_bound(m_byLightness.cbegin(), m_byLightness.cend(), std::pair(lab.l, -1));
    auto darker = std::make_reverse_iterator(split);
    auto lighter = split;
    for (;;) {
        const double down = darker != m_byLightness.crend() ? lab.l - darker->first : std::numeric_limits<double>::infinity();
        const double up = lighter != m_byLightness.cend() ? lighter->first - lab.l : std::numeric_limits<double>::infinity();
        const double step = std::min(down, up);
        if (step == std::numeric_limits<double>::infinity() || step / kLargestLightnessWeight > bestDifference)
            break;
        consider(down <= up ? (darker++)->second : (lighter++)->second);
    }
    m_nearest.insert(wanted, best);
    return best;
}

quint32 sourceColour(const RgbImage& picture, qint64 pixel)
{
    const auto* rgb = reinterpret_cast<const unsigned char*>(picture.rgb.constData()) + 3 * pixel;
    return pack(rgb[0], rgb[1], rgb[2]);
}

// Null when no pixel is transparent.
class TransparentPixels {
public:
    TransparentPixels(const Transparency& transparency, qint64 pixelCount)
        : m_mask(transparency.mask.size() == pixelCount && transparency.mask.count('\0') < pixelCount
                     ? transparency.mask.constData() : nullptr),
          m_index(static_cast<char>(std::clamp(transparency.index, 0, 255)))
    {
    }

    explicit operator bool() const { return m_mask != nullptr; }
    int reservedIndex() const { return m_mask ? static_cast<unsigned char>(m_index) : -1; }
    // Gives a transparent pixel its index and counts it.
    bool take(qint64 pixel, ColourMatch& result) const
    {
        if (!m_mask || m_mask[pixel] == 0)
            return false;
        result.image.pixels[pixel] = m_index;
        ++result.transparent;
        return true;
    }

private:
    const char* m_mask;
    char m_index;
};

void matchPlain(const RgbImage& picture, PaletteMatcher& matcher, const TransparentPixels& holes, ColourMatch& result)
{
    for (qint64 p = 0; p < picture.pixelCount(); ++p) {
        if (holes.take(p, result))
            continue;
        const quint32 own = sourceColour(picture, p);
        int index = matcher.exactIndex(own);
        if (index >= 0) {
            ++result.exact;
        } else {
            index = matcher.nearestIndex(own);
            ++result.approximated;
        }
        result.image.pixels[p] = static_cast<char>(index);
    }
}

using Error3 = std::array<double, 3>;

void spread(Error3& target, const Error3& miss, double share)
{
    for (size_t c = 0; c < 3; ++c)
        target[c] += miss[c] * share;
}

// Floyd-Steinberg, left to right on every row. The error rows are one pixel
// wider on each side so the neighbours of the edge pixels need no test.
void matchDithered(const RgbImage& picture, PaletteMatcher& matcher, const TransparentPixels& holes, ColourMatch& result)
{
    const int width = picture.width;
    std::vector<Error3> current(size_t(width) + 2, Error3{}), below(size_t(width) + 2, Error3{});
    for (int y = 0; y < picture.height; ++y) {
        std::fill(below.begin(), below.end(), Error3{});
        for (int x = 0; x < width; ++x) {
            const qint64 p = qint64(y) * width + x;
            if (holes.take(p, result))
                continue;
            const quint32 own = sourceColour(picture, p);
            if (const int exact = matcher.exactIndex(own); exact >= 0) {
                result.image.pixels[p] = static_cast<char>(exact);
                ++result.exact;
                continue;
            }
            const Error3& carried = current[size_t(x) + 1];
            const Error3 wanted{std::clamp(redOf(own) + carried[0], 0.0, 255.0), std::clamp(greenOf(own) + carried[1], 0.0, 255.0),
                                std::clamp(blueOf(own) + carried[2], 0.0, 255.0)};
            const int index = matcher.nearestIndex(pack(int(std::lround(wanted[0])), int(std::lround(wanted[1])), int(std::lround(wanted[2]))));
            const quint32 got = matcher.colour(index);
            const Error3 miss{wanted[0] - redOf(got), wanted[1] - greenOf(got), wanted[2] - blueOf(got)};
            spread(current[size_t(x) + 2], miss, 7.0 / 16);
            spread(below[size_t(x)], miss, 3.0 / 16);
            spread(below[size_t(x) + 1], miss, 5.0 / 16);
            spread(below[size_t(x) + 2], miss, 1.0 / 16);
            result.image.pixels[p] = static_cast<char>(index);
            ++result.approximated;
        }
        std::swap(current, below);
    }
}

} // namespace

Lab labFromRgb(int red, int green, int blue)
{
    const double r = linearComponent(red);
    const double g = linearComponent(green);
    const double b = linearComponent(blue);
    // sRGB primaries to CIE XYZ, each divided by the D65 white's own value.
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
    const double fx = labCurve(x);
    const double fy = labCurve(y);
    const double fz = labCurve(z);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

double colourDifference(const Lab& first, const Lab& second)
{
    const double g = 0.5 * (1 - chromaWeight((std::hypot(first.a, first.b) + std::hypot(second.a, second.b)) / 2));
    const double a1 = (1 + g) * first.a;
    const double a2 = (1 + g) * second.a;
    const double c1 = std::hypot(a1, first.b);
    const double c2 = std::hypot(a2, second.b);
    const double h1 = hueAngle(first.b, a1);
    const double h2 = hueAngle(second.b, a2);
    const bool neutral = c1 * c2 == 0;

    double dh = neutral ? 0 : h2 - h1;
    if (dh > kPi)
        dh -= 2 * kPi;
    else if (dh < -kPi)
        dh += 2 * kPi;
    const double dL = second.l - first.l;
    const double dC = c2 - c1;
    const double dH = 2 * std::sqrt(c1 * c2) * std::sin(dh / 2);

    const double meanL = (first.l + second.l) / 2;
    const double meanC = (c1 + c2) / 2;
    double meanH = h1 + h2;
    if (!neutral) {
        if (std::abs(h1 - h2) <= kPi)
            meanH /= 2;
        else
            meanH = (meanH + (meanH < 2 * kPi ? 2 * kPi : -2 * kPi)) / 2;
    }
    const double t = 1 - 0.17 * std::cos(meanH - radians(30)) + 0.24 * std::cos(2 * meanH) + 0.32 * std::cos(3 * meanH + radians(6)) -
                     0.20 * std::cos(4 * meanH - radians(63));
    const double hueOffset = (meanH * 180 / kPi - 275) / 25;
    const double rotation = -std::sin(2 * radians(30) * std::exp(-hueOffset * hueOffset)) * 2 * chromaWeight(meanC);
    const double lightOffset = (meanL - 50) * (meanL - 50);
    const double sl = 1 + 0.015 * lightOffset / std::sqrt(20 + lightOffset);
    const double sc = 1 + 0.045 * meanC;
    const double sh = 1 + 0.015 * meanC * t;
    const double l = dL / sl;
    const double c = dC / sc;
    const double h = dH / sh;
    return std::sqrt(l * l + c * c + h * h + rotation * c * h);
}

ColourMatch matchColours(const RgbImage& picture, QByteArrayView colourTable, Dithering dithering)
{
    return matchColours(picture, colourTable, dithering, Transparency{});
}

ColourMatch matchColours(const RgbImage& picture, QByteArrayView colourTable, Dithering dithering, const Transparency& transparency)
{
    ColourMatch result;
    if (picture.isNull() || picture.rgb.size() != 3 * picture.pixelCount())
        return result;
    result.image = {picture.width, picture.height, QByteArray(qsizetype(picture.pixelCount()), '\0')};
    const TransparentPixels holes(transparency, picture.pixelCount());
    PaletteMatcher matcher(colourTable, holes.reservedIndex());
    if (matcher.isEmpty()) {
        result.approximated = picture.pixelCount();
        return result;
    }
    if (dithering == Dithering::FloydSteinberg)
        matchDithered(picture, matcher, holes, result);
    else
        matchPlain(picture, matcher, holes, result);
    return result;
}

} // namespace quill
