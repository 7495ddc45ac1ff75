#include "QualityReferenceModel.h"

#include "reduce/ReductionPathTraits.h"
#include "reduce/Oklab.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <vector>

namespace pirokel::test {
namespace {

using pirokel::Colour;

struct Source {
    std::int64_t width, height, stride;
    bool indexed;
    const ConversionWorkspace* w;

    // Pixel (x, y) of the stored rows, bottom row first.
    Colour At(std::int64_t x, std::int64_t y) const
    {
        const std::uint8_t* row = w->sourcePixels.data() + y * stride;
        if (indexed) {
            const RGBQUAD& q = w->palette256[row[x]];
            return {q.rgbBlue, q.rgbGreen, q.rgbRed};
        }
        return {row[3 * x], row[3 * x + 1], row[3 * x + 2]};
    }
};

Source SourceOf(const ConversionWorkspace& w, ReductionForm form)
{
    const ReductionPathTraits traits = TraitsOf(form);
    return {w.infoHeader.biWidth, w.infoHeader.biHeight, SourceStride(w, traits), traits.indexedSource, &w};
}

int BinOf(const Colour& c) { return (c.red >> 2) << 12 | (c.green >> 2) << 6 | c.blue >> 2; }

int Nearest(const std::vector<Lab>& points, const Lab& lab)
{
    int best = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        if (SquaredDistance(points[i], lab) < SquaredDistance(points[static_cast<std::size_t>(best)], lab))
            best = static_cast<int>(i);
    return best;
}

int Exact(const Palette& palette, const Colour& c)
{
    for (int e = 0; e < palette.size; ++e)
        if (palette.colours[static_cast<std::size_t>(e)] == c)
            return e;
    return -1;
}

std::vector<Lab> LabsOf(const Palette& palette)
{
    std::vector<Lab> labs;
    for (int e = 0; e < palette.size; ++e)
        labs.push_back(LabOf(palette.colours[static_cast<std::size_t>(e)]));
    return labs;
}

struct Sample {
    Lab lab;
    std::int64_t weight;
    Colour flat;
    std::int64_t flatCount;
    int bin;
};

std::vector<Sample> Samples(const Source& s)
{
    std::vector<Sample> samples;
    if (s.indexed) {
        std::array<std::int64_t, 256> counts{};
        for (std::int64_t y = 0; y < s.height; ++y)
            for (std::int64_t x = 0; x < s.width; ++x)
                ++counts[s.w->sourcePixels[static_cast<std::size_t>(y * s.stride + x)]];
        for (std::size_t i = 0; i < 256; ++i) {
            if (counts[i] == 0)
                continue;
            const RGBQUAD& q = s.w->palette256[i];
            const Colour c{q.rgbBlue, q.rgbGreen, q.rgbRed};
            bool merged = false;
            for (Sample& sample : samples)
                if (sample.flat == c) {
                    sample.weight += counts[i];
                    sample.flatCount = sample.weight;
                    merged = true;
                }
            if (!merged)
                samples.push_back({LabOf(c), counts[i], c, counts[i], -1});
        }
        return samples;
    }
    struct Bin {
        std::int64_t count = 0, flatCount = 0;
        std::array<std::int64_t, 3> sum{};
        Colour first;
    };
    std::map<int, Bin> bins;
    for (std::int64_t y = 0; y < s.height; ++y)
        for (std::int64_t x = 0; x < s.width; ++x) {
            const Colour c = s.At(x, y);
            auto [it, added] = bins.try_emplace(BinOf(c));
            Bin& bin = it->second;
            if (added)
                bin.first = c;
            ++bin.count;
            bin.sum[0] += c.blue, bin.sum[1] += c.green, bin.sum[2] += c.red;
            bin.flatCount += c == bin.first;
        }
    // A bin is flat when all its pixels have its first colour.
    for (const auto& [key, bin] : bins) {
        // The mean of each channel, rounded half up.
        auto mean = [&](std::int64_t sum) { return static_cast<std::uint8_t>((2 * sum + bin.count) / (2 * bin.count)); };
        samples.push_back({LabOf({mean(bin.sum[0]), mean(bin.sum[1]), mean(bin.sum[2])}), bin.count, bin.first,
                           bin.flatCount == bin.count ? bin.count : 0, key});
    }
    return samples;
}

std::int32_t Coordinate(const Lab& lab, int k) { return k == 0 ? lab.lightness : k == 1 ? lab.a : lab.b; }

struct Stats {
    std::int64_t weight = 0;
    std::array<std::int64_t, 3> sum{}, squares{};
};

Stats StatsOf(const std::vector<Sample>& samples, const std::vector<std::size_t>& members)
{
    Stats st;
    for (std::size_t i : members) {
        const Sample& s = samples[i];
        st.weight += s.weight;
        for (int k = 0; k < 3; ++k) {
            st.sum[static_cast<std::size_t>(k)] += s.weight * Coordinate(s.lab, k);
            st.squares[static_cast<std::size_t>(k)] += s.weight * Coordinate(s.lab, k) * Coordinate(s.lab, k);
        }
    }
    return st;
}

Lab MeanOf(const Stats& st)
{
    return {static_cast<std::int32_t>(st.sum[0] / st.weight), static_cast<std::int32_t>(st.sum[1] / st.weight),
            static_cast<std::int32_t>(st.sum[2] / st.weight)};
}

// The squared error about the mean rounded towards zero, along axis k.
std::int64_t ErrorOf(const Stats& st, std::size_t k)
{
    const std::int64_t m = st.sum[k] / st.weight;
    return st.squares[k] - 2 * m * st.sum[k] + m * m * st.weight;
}

std::vector<Lab> Split(const std::vector<Sample>& samples, int count)
{
    std::vector<std::vector<std::size_t>> boxes(1);
    for (std::size_t i = 0; i < samples.size(); ++i)
        boxes[0].push_back(i);
    // The widest axis and its error; a box of one sample cannot be cut.
    auto widest = [&](const std::vector<std::size_t>& box) {
        const Stats st = StatsOf(samples, box);
        std::pair<std::int64_t, std::size_t> best{0, 0};
        for (std::size_t k = 0; k < 3; ++k)
            if (ErrorOf(st, k) > best.first)
                best = {ErrorOf(st, k), k};
        if (box.size() < 2)
            best.first = 0;
        return best;
    };
    while (static_cast<int>(boxes.size()) < count) {
        std::size_t chosen = 0;
        for (std::size_t b = 1; b < boxes.size(); ++b)
            if (widest(boxes[b]).first > widest(boxes[chosen]).first)
                chosen = b;
        const auto [error, axis] = widest(boxes[chosen]);
        if (error == 0)
            break;
        const Stats st = StatsOf(samples, boxes[chosen]);
        // The mean rounded down; the samples on it go to the lower side,
        // unless no sample lies above it.
        const std::int64_t sum = st.sum[axis];
        std::int64_t cut = sum / st.weight;
        if (cut * st.weight > sum)
            --cut;
        std::int64_t highest = std::numeric_limits<std::int64_t>::min();
        for (std::size_t i : boxes[chosen])
            highest = std::max<std::int64_t>(highest, Coordinate(samples[i].lab, static_cast<int>(axis)));
        std::vector<std::size_t> lower, upper;
        for (std::size_t i : boxes[chosen]) {
            const std::int64_t v = Coordinate(samples[i].lab, static_cast<int>(axis));
            ((highest == cut ? v < cut : v <= cut) ? lower : upper).push_back(i);
        }
        boxes[chosen] = lower;
        boxes.push_back(upper);
    }
    std::vector<Lab> means;
    for (const auto& box : boxes)
        means.push_back(MeanOf(StatsOf(samples, box)));
    return means;
}

std::vector<int> AssignAll(const std::vector<Sample>& samples, const std::vector<Lab>& centres)
{
    std::vector<int> assigned;
    for (const Sample& s : samples)
        assigned.push_back(Nearest(centres, s.lab));
    return assigned;
}

std::vector<int> Round(const std::vector<Sample>& samples, std::vector<Lab>& centres)
{
    const std::vector<int> assigned = AssignAll(samples, centres);
    for (std::size_t c = 0; c < centres.size(); ++c) {
        std::vector<std::size_t> members;
        for (std::size_t i = 0; i < samples.size(); ++i)
            if (assigned[i] == static_cast<int>(c))
                members.push_back(i);
        if (!members.empty())
            centres[c] = MeanOf(StatsOf(samples, members));
    }
    return assigned;
}

std::int64_t Root(std::int64_t v)
{
    std::int64_t r = 0;
    while ((r + 1) * (r + 1) <= v)
        ++r;
    return r;
}

std::int64_t ChromaOf(const Lab& l) { return Root(std::int64_t{l.a} * l.a + std::int64_t{l.b} * l.b); }

// The squared distance plus three times the squared difference of hue (of
// a and b, what the difference of chroma does not explain).
std::int64_t HueWeighted(const Lab& x, const Lab& y)
{
    const std::int64_t da = x.a - y.a, db = x.b - y.b, dc = ChromaOf(x) - ChromaOf(y);
    return SquaredDistance(x, y) + 3 * std::max<std::int64_t>(0, da * da + db * db - dc * dc);
}

// At most count times, with pixels capped at a sixteenth of the pixels a
// centre: the samples farther than 8/100 of labOne from their centre, hue
// counted twice, are ordered by that squared distance times their pixels
// (the larger first, then the earlier); of the first 64, the seed wins whose
// gain (over the samples nearer to it than to their own centre, what their
// hue-weighted distance would fall by, times their pixels), shifted right by
// the bits of the total pixels beyond 21, times its chroma plus labOne/20, is
// the largest (the first on ties). A centre at the mean of the samples
// nearer to the seed than to their own replaces the centre with the least
// pixels times squared distance to its nearest other centre.
void KeepDetails(const std::vector<Sample>& samples, std::vector<Lab>& centres, int count)
{
    std::int64_t total = 0;
    for (const Sample& s : samples)
        total += s.weight;
    const std::int64_t cap = std::max<std::int64_t>(1, total / (16 * static_cast<std::int64_t>(centres.size())));
    int bits = 0;
    while (bits < 63 && (std::int64_t{1} << bits) <= total)
        ++bits;
    const int shift = std::max(0, bits - 21);
    constexpr std::int64_t far = labOne * 8 / 100;
    for (int d = 0; d < count && centres.size() > 1; ++d) {
        const std::vector<int> assigned = AssignAll(samples, centres);
        std::vector<std::int32_t> distance;
        std::vector<std::int64_t> weighted;
        std::vector<std::int64_t> weight(centres.size(), 0);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const Lab& centre = centres[static_cast<std::size_t>(assigned[i])];
            distance.push_back(SquaredDistance(samples[i].lab, centre));
            weighted.push_back(HueWeighted(samples[i].lab, centre));
            weight[static_cast<std::size_t>(assigned[i])] += samples[i].weight;
        }
        std::vector<std::size_t> lost;
        for (std::size_t i = 0; i < samples.size(); ++i)
            if (weighted[i] > far * far)
                lost.push_back(i);
        if (lost.empty())
            return;
        std::ranges::stable_sort(lost, [&](std::size_t x, std::size_t y) {
            return weighted[x] * std::min(samples[x].weight, cap) > weighted[y] * std::min(samples[y].weight, cap);
        });
        if (lost.size() > 64)
            lost.resize(64);
        std::size_t chosen = lost[0];
        std::int64_t best = -1;
        for (std::size_t seed : lost) {
            std::int64_t gain = 0;
            for (std::size_t i = 0; i < samples.size(); ++i)
                if (SquaredDistance(samples[i].lab, samples[seed].lab) < distance[i] &&
                    HueWeighted(samples[i].lab, samples[seed].lab) < weighted[i])
                    gain += (weighted[i] - HueWeighted(samples[i].lab, samples[seed].lab)) * std::min(samples[i].weight, cap);
            const std::int64_t score = (gain >> shift) * (ChromaOf(samples[seed].lab) + labOne / 20);
            if (score > best)
                best = score, chosen = seed;
        }
        std::size_t cheapest = 0;
        std::int64_t lowest = -1;
        for (std::size_t c = 0; c < centres.size(); ++c) {
            std::int64_t next = -1;
            for (std::size_t o = 0; o < centres.size(); ++o)
                if (o != c && (next < 0 || SquaredDistance(centres[c], centres[o]) < next))
                    next = SquaredDistance(centres[c], centres[o]);
            if (lowest < 0 || weight[c] * next < lowest)
                lowest = weight[c] * next, cheapest = c;
        }
        std::vector<std::size_t> taken;
        for (std::size_t i = 0; i < samples.size(); ++i)
            if (SquaredDistance(samples[i].lab, samples[chosen].lab) < distance[i])
                taken.push_back(i);
        centres[cheapest] = taken.empty() ? samples[chosen].lab : MeanOf(StatsOf(samples, taken));
    }
}

// For error diffusion: each centre moves away from the mean of all samples,
// along the line from that mean to it, by three quarters of the root of the
// weighted mean square of its samples' signed distances along that line
// (each distance rounded towards zero, as is each coordinate's move).
std::vector<Lab> Spread(const std::vector<Sample>& samples, const std::vector<Lab>& centres, const std::vector<int>& assigned)
{
    std::vector<std::size_t> everything(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        everything[i] = i;
    const Lab mean = MeanOf(StatsOf(samples, everything));
    std::vector<Lab> spread = centres;
    for (std::size_t c = 0; c < centres.size(); ++c) {
        const std::int64_t v[3] = {centres[c].lightness - mean.lightness, centres[c].a - mean.a, centres[c].b - mean.b};
        const std::int64_t length = Root(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (length == 0)
            continue;
        std::int64_t weight = 0, squares = 0;
        for (std::size_t i = 0; i < samples.size(); ++i)
            if (assigned[i] == static_cast<int>(c)) {
                const Lab& l = samples[i].lab;
                const std::int64_t p = ((l.lightness - centres[c].lightness) * v[0] + (l.a - centres[c].a) * v[1] + (l.b - centres[c].b) * v[2]) / length;
                weight += samples[i].weight;
                squares += samples[i].weight * p * p;
            }
        if (weight == 0)
            continue;
        const std::int64_t shift = 3 * Root(squares / weight) / 4;
        spread[c].lightness += static_cast<std::int32_t>(v[0] * shift / length);
        spread[c].a += static_cast<std::int32_t>(v[1] * shift / length);
        spread[c].b += static_cast<std::int32_t>(v[2] * shift / length);
    }
    return spread;
}

// The quality palette and, for true colour, each bin's entry.
Palette BuildPalette(const Source& s, int size, PaletteUse use)
{
    Palette palette;
    bool fits = true;
    for (std::int64_t y = 0; y < s.height && fits; ++y)
        for (std::int64_t x = 0; x < s.width && fits; ++x) {
            const Colour c = s.At(x, y);
            if (Exact(palette, c) >= 0)
                continue;
            if (palette.size == size)
                fits = false;
            else
                palette.colours[static_cast<std::size_t>(palette.size++)] = c;
        }
    if (fits)
        return palette;

    const std::vector<Sample> samples = Samples(s);
    std::vector<Lab> centres = Split(samples, size);
    // Rounds of k-means: 3 before the details and 3 after at 256 colours,
    // 5 and 20 at 16.
    for (int round = 0; round < (size <= 16 ? 5 : 3); ++round)
        Round(samples, centres);
    KeepDetails(samples, centres, size / 16);
    for (int round = 1; round < (size <= 16 ? 20 : 3); ++round)
        Round(samples, centres);
    const std::vector<int> assigned = Round(samples, centres);

    palette.size = static_cast<int>(centres.size());
    const std::vector<Lab> shown = use == PaletteUse::Diffused ? Spread(samples, centres, assigned) : centres;
    for (std::size_t c = 0; c < centres.size(); ++c) {
        // The member with the most pixels of one exact colour (the first such
        // member on ties) lends its colour when that colour holds a quarter of
        // the cluster, at least 64 pixels, and lies near the mean.
        std::int64_t weight = 0;
        const Sample* flattest = nullptr;
        for (std::size_t i = 0; i < samples.size(); ++i)
            if (assigned[i] == static_cast<int>(c)) {
                weight += samples[i].weight;
                if (!flattest || samples[i].flatCount > flattest->flatCount)
                    flattest = &samples[i];
            }
        Colour colour = ColourOf(shown[c]);
        constexpr std::int32_t near = labOne / 50;
        if (flattest && flattest->flatCount >= 64 && 4 * flattest->flatCount >= weight &&
            SquaredDistance(LabOf(flattest->flat), centres[c]) <= near * near)
            colour = flattest->flat;
        palette.colours[c] = colour;
    }
    return palette;
}

// The entry nearest to c among its cell's candidates: the cell of 6 bits a
// channel around c, its centre (low bits 2) and its radius √q, the distance
// from the centre to its farthest corner (low bits 0 or 3); with d1 the
// squared distance from the centre to its nearest entry, the candidates are
// the entries within √d1 + 2√q of the centre. The first on ties.
int NearestThroughCell(const std::vector<Lab>& labs, const Colour& c)
{
    auto with = [](std::uint8_t v, int low) { return static_cast<std::uint8_t>((v & 0xFC) | low); };
    const Lab centre = LabOf({with(c.blue, 2), with(c.green, 2), with(c.red, 2)});
    std::int64_t q = 0;
    for (int b : {0, 3})
        for (int g : {0, 3})
            for (int r : {0, 3})
                q = std::max<std::int64_t>(q, SquaredDistance(centre, LabOf({with(c.blue, b), with(c.green, g), with(c.red, r)})));
    const std::int64_t d1 = SquaredDistance(labs[static_cast<std::size_t>(Nearest(labs, centre))], centre);
    const Lab lab = LabOf(c);
    int best = -1;
    for (std::size_t e = 0; e < labs.size(); ++e) {
        // √d ≤ √d1 + 2√q, in integers.
        const std::int64_t g = SquaredDistance(labs[e], centre) - d1 - 4 * q;
        const bool candidate = g <= 0 || g * g <= 16 * q * d1;
        if (candidate && (best < 0 || SquaredDistance(labs[e], lab) < SquaredDistance(labs[static_cast<std::size_t>(best)], lab)))
            best = static_cast<int>(e);
    }
    return best;
}

constexpr int bayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},   {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21},
};

}  // namespace

Palette ReferenceQualityPalette(const ConversionWorkspace& w, ReductionForm form, PaletteUse use)
{
    return BuildPalette(SourceOf(w, form), TraitsOf(form).paletteSize, use);
}

void ReferenceQualityMapping(ConversionWorkspace& w, ReductionForm form, const Palette& palette, Dither dither)
{
    const ReductionPathTraits traits = TraitsOf(form);
    const Source s = SourceOf(w, form);
    const std::vector<Lab> labs = LabsOf(palette);
    std::vector<std::vector<int>> index(static_cast<std::size_t>(s.height), std::vector<int>(static_cast<std::size_t>(s.width)));

    std::array<std::int32_t, 256> spacing{};
    for (int e = 0; e < palette.size; ++e) {
        std::int64_t best = -1;
        for (int o = 0; o < palette.size; ++o) {
            const Colour& a = palette.colours[static_cast<std::size_t>(e)];
            const Colour& b = palette.colours[static_cast<std::size_t>(o)];
            if (a == b)
                continue;
            const std::int64_t d = (a.blue - b.blue) * (a.blue - b.blue) + (a.green - b.green) * (a.green - b.green) +
                                   (a.red - b.red) * (a.red - b.red);
            if (best < 0 || d < best)
                best = d;
        }
        std::int32_t root = 0;
        while (best >= 0 && std::int64_t{root + 1} * (root + 1) <= best)
            ++root;
        spacing[static_cast<std::size_t>(e)] = root;
    }

    // Error diffusion runs in bands of 256 rows, each after a diffusion of
    // the 16 rows below it that starts from no error; the other mappings
    // are one band.
    const std::int64_t bandRows = dither == Dither::ErrorDiffusion ? 256 : s.height;
    const std::int64_t leadRows = dither == Dither::ErrorDiffusion ? 16 : 0;
    for (std::int64_t band = 0; band * bandRows < s.height; ++band) {
        // Errors in units of light (LinearOf), by row and column (a column of
        // margin each side).
        std::vector<std::vector<std::array<std::int32_t, 3>>> error(
            static_cast<std::size_t>(s.height + 1), std::vector<std::array<std::int32_t, 3>>(static_cast<std::size_t>(s.width + 2)));
        std::vector<std::vector<int>> lead = index;
        for (std::int64_t y = std::max<std::int64_t>(0, band * bandRows - leadRows); y < std::min(s.height, (band + 1) * bandRows); ++y)
            for (std::int64_t i = 0; i < s.width; ++i) {
                const bool forward = y % 2 == 0;
                const std::int64_t x = dither == Dither::ErrorDiffusion && !forward ? s.width - 1 - i : i;
                const Colour c = s.At(x, y);
                int& out = (y < band * bandRows ? lead : index)[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
                if (const int exact = Exact(palette, c); exact >= 0) {
                    out = exact;
                    continue;
                }
                if (dither == Dither::None) {
                    out = s.indexed ? Nearest(labs, LabOf(c)) : NearestThroughCell(labs, c);
                } else if (dither == Dither::Ordered) {
                    const int base = NearestThroughCell(labs, c);
                    // Up to half the spacing at 256 colours, a third at 16.
                    const int offset = (2 * bayer[y & 7][x & 7] - 63) * spacing[static_cast<std::size_t>(base)] / (traits.paletteSize > 16 ? 128 : 192);
                    auto move = [&](int v) { return static_cast<std::uint8_t>(std::clamp(v + offset, 0, 255)); };
                    out = NearestThroughCell(labs, {move(c.blue), move(c.green), move(c.red)});
                } else {
                    const std::array<std::int32_t, 3> channel{c.blue, c.green, c.red};
                    std::array<std::int32_t, 3> target{};
                    std::array<std::uint8_t, 3> level{};
                    const auto& reaching = error[static_cast<std::size_t>(y)][static_cast<std::size_t>(x + 1)];
                    for (std::size_t k = 0; k < 3; ++k) {
                        target[k] = std::clamp(LinearOf(static_cast<std::uint8_t>(channel[k])) + reaching[k], 0, linearOne);
                        level[k] = ChannelOfLinear(target[k]);
                    }
                    out = NearestThroughCell(labs, {level[0], level[1], level[2]});
                    const Colour& got = palette.colours[static_cast<std::size_t>(out)];
                    const std::array<std::int32_t, 3> chosen{got.blue, got.green, got.red};
                    const std::int64_t ahead = x + 1 + (forward ? 1 : -1), behind = x + 1 - (forward ? 1 : -1);
                    for (std::size_t k = 0; k < 3; ++k) {
                        // Seven eighths of the error, at most a quarter of the
                        // full light, goes on.
                        const std::int32_t e = std::clamp((target[k] - LinearOf(static_cast<std::uint8_t>(chosen[k]))) * 7 / 8, -linearOne / 4, linearOne / 4);
                        error[static_cast<std::size_t>(y)][static_cast<std::size_t>(ahead)][k] += e * 7 / 16;
                        error[static_cast<std::size_t>(y + 1)][static_cast<std::size_t>(behind)][k] += e * 3 / 16;
                        error[static_cast<std::size_t>(y + 1)][static_cast<std::size_t>(x + 1)][k] += e * 5 / 16;
                        error[static_cast<std::size_t>(y + 1)][static_cast<std::size_t>(ahead)][k] += e / 16;
                    }
                }
            }
    }

    const std::int64_t outputStride = OutputStride(w, traits);
    w.outputPixels.AssignZeroed(static_cast<std::size_t>(outputStride * s.height));
    for (std::int64_t y = 0; y < s.height; ++y)
        for (std::int64_t x = 0; x < s.width; ++x) {
            const auto v = static_cast<std::uint8_t>(index[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]);
            std::uint8_t& byte = w.outputPixels.WritableBytes()[static_cast<std::size_t>(y * outputStride + (traits.packedOutput ? x / 2 : x))];
            byte = traits.packedOutput ? static_cast<std::uint8_t>(byte | (x % 2 == 0 ? v << 4 : v)) : v;
        }
}

}  // namespace pirokel::test
