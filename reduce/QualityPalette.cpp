// The quality palette. A true-colour picture is counted into bins of 6 bits
// a channel, each keeping its mean colour and whether all its pixels have one
// colour (a flat fill's bin does); an 8-bit picture's samples are the
// colours of its table that occur. Then:
//   1. a variance split: the box of samples with the largest squared error
//      in OKLab is cut at its mean along its widest axis, until the palette
//      is filled;
//   2. rounds of k-means over the samples, weighted by their pixels;
//   3. samples far from every entry, a difference of hue counted twice (a
//      few hundred pixels of a saturated detail: an olive eye in brown fur),
//      take over the entries that cost least to give up, found by error with
//      their pixels capped and saturated details first: a palette that
//      minimises the total error alone would leave them out;
//   4. a few more rounds over all entries, then each entry takes the colour of its
//      cluster's largest flat bin exactly where that bin dominates the
//      cluster and lies close to its mean (a logo's green stays that green);
//   5. for error diffusion, every other entry moves outwards, away from the
//      picture's mean colour, by three quarters of its cluster's spread in
//      that direction: a cluster's mean lies inside the colours it stands
//      for, and the picture's outermost colours (a saturated red, a deep
//      orange) could not be mixed from entries that all lie inside them.
// Every step is integer arithmetic on fixed-point OKLab, and the threads only
// share out work whose results do not depend on how it is shared.
#include "QualityPalette.h"

#include "ReductionPathTraits.h"
#include "PaletteLookup.h"
#include "RowBands.h"
#include "SourceColours.h"
#include "SquareRoot.h"

#include "core/PixelBuffer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <optional>

namespace pirokel {
namespace {

constexpr std::uint32_t Pack(const Colour& c) { return std::uint32_t{c.blue} | std::uint32_t{c.green} << 8 | std::uint32_t{c.red} << 16; }
constexpr Colour Unpack(std::uint32_t p)
{
    return {static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p >> 16)};
}

// The colours of a picture that has at most limit of them, in the order a
// walk over the stored rows first meets them.
std::optional<Palette> ExactColours(const SourceColours& source, int limit)
{
    Palette palette;
    constexpr std::uint32_t slotCount = 1024, empty = 0xFFFFFFFF;
    std::array<std::uint32_t, slotCount> keys;
    keys.fill(empty);
    auto add = [&](const Colour& colour) {
        const std::uint32_t key = Pack(colour);
        std::uint32_t slot = (key * 2654435761u) >> 22;
        while (keys[slot] != empty) {
            if (keys[slot] == key)
                return true;
            slot = (slot + 1) & (slotCount - 1);
        }
        if (palette.size == limit)
            return false;
        keys[slot] = key;
        palette.colours[static_cast<std::size_t>(palette.size++)] = colour;
        return true;
    };
    std::array<bool, 256> indexSeen{};
    for (std::int64_t y = 0; y < source.Height(); ++y) {
        const std::uint8_t* row = source.Row(y);
        if (source.Indexed()) {
            for (std::int64_t x = 0; x < source.Width(); ++x)
                if (!indexSeen[row[x]]) {
                    indexSeen[row[x]] = true;
                    if (!add(source.TableColour(row[x])))
                        return std::nullopt;
                }
            continue;
        }
        std::uint32_t previous = empty;
        for (std::int64_t x = 0; x < source.Width(); ++x) {
            const std::uint32_t packed = std::uint32_t{row[3 * x]} | std::uint32_t{row[3 * x + 1]} << 8 | std::uint32_t{row[3 * x + 2]} << 16;
            if (packed != previous && !add(Unpack(packed)))
                return std::nullopt;
            previous = packed;
        }
    }
    return palette;
}

// A colour the palette is built from, standing for weight pixels.
struct Sample {
    Lab lab;
    std::int64_t weight = 0;
    Colour flat;                // the colour of a flat bin, or the table colour
    std::int64_t flatCount = 0;  // the pixels of a bin whose pixels all have one colour, else 0
    int bin = -1;               // true colour only
};

// A band's count of a bin in 16-bit fields, so that the bands' histograms
// take little fresh memory: the pixels, and the sums of each channel's two
// bits below the bin's. Before a sum could overflow, the fields are moved to
// a spill of the band's and start again from zero; a band has at most one
// spill for every spillPixels of its pixels.
struct BandBin {
    std::uint16_t count = 0;
    std::array<std::uint16_t, 3> low{};
};
constexpr std::uint16_t spillPixels = 65535 / 3;
struct Spill {
    std::uint32_t key;
    BandBin bin;
};
// The colours a band met in a bin, by their low bits (blue, green and red,
// two bits each, the bin holding the rest): the bits set in any of them, and
// above those, the bits clear in any. One colour alone leaves no bit both.
constexpr std::uint16_t MarkOf(unsigned low) { return static_cast<std::uint16_t>(low | (~low & 63) << 8); }
constexpr bool OneColour(std::uint16_t mark) { return (mark & mark >> 8 & 63) == 0; }

// At most this many bands keep a histogram of their own (2.5 MB each).
constexpr int maximumHistogramBands = 8;
// Bins worth a thread of their own when the bands' histograms are merged.
constexpr std::int64_t minimumBinsPerPart = std::int64_t{1} << 14;

std::vector<Sample> TrueColourSamples(const SourceColours& source, WorkerThreads& workers)
{
    const std::int64_t width = source.Width(), height = source.Height();
    const int bandCount = std::min(RowBandCount(workers, width, height), maximumHistogramBands);
    // One zeroed block for all the bands' bins and marks: its pages come in
    // as they are first counted into.
    constexpr std::size_t bandBytes = qualityBinCount * (sizeof(BandBin) + sizeof(std::uint16_t));
    PixelBuffer histograms;
    histograms.AssignZeroed(static_cast<std::size_t>(bandCount) * bandBytes);
    const auto binsOf = [&](int band) { return reinterpret_cast<BandBin*>(histograms.WritableData() + static_cast<std::size_t>(band) * bandBytes); };
    const auto marksOf = [&](int band) {
        return reinterpret_cast<std::uint16_t*>(histograms.WritableData() + static_cast<std::size_t>(band) * bandBytes + qualityBinCount * sizeof(BandBin));
    };
    std::vector<std::vector<Spill>> spills(static_cast<std::size_t>(bandCount));
    ForEachRowBand(workers, height, bandCount, [&](const RowBand& band) {
        BandBin* bins = binsOf(band.index);
        std::uint16_t* marks = marksOf(band.index);
        for (std::int64_t y = band.firstRow; y < band.endRow; ++y) {
            const std::uint8_t* row = source.Row(y);
            for (std::int64_t x = 0; x < width; ++x) {
                const Colour c{row[3 * x], row[3 * x + 1], row[3 * x + 2]};
                const auto key = static_cast<std::size_t>(QualityBinOf(c));
                BandBin& bin = bins[key];
                ++bin.count;
                bin.low[0] = static_cast<std::uint16_t>(bin.low[0] + (c.blue & 3u));
                bin.low[1] = static_cast<std::uint16_t>(bin.low[1] + (c.green & 3u));
                bin.low[2] = static_cast<std::uint16_t>(bin.low[2] + (c.red & 3u));
                marks[key] |= MarkOf((c.blue & 3u) | (c.green & 3u) << 2 | (c.red & 3u) << 4);
                if (bin.count == spillPixels) [[unlikely]] {
                    spills[static_cast<std::size_t>(band.index)].push_back({static_cast<std::uint32_t>(key), bin});
                    bin = {};
                }
            }
        }
    });
    std::vector<Spill> spilled;
    for (const auto& band : spills)
        spilled.insert(spilled.end(), band.begin(), band.end());
    std::ranges::sort(spilled, {}, &Spill::key);

    // The bins in key order, merged a range of keys a part.
    const int parts = workers.PartsFor(qualityBinCount, minimumBinsPerPart);
    std::vector<std::vector<Sample>> partSamples(static_cast<std::size_t>(parts));
    workers.Run(parts, [&](int part) {
        const std::size_t begin = std::size_t{qualityBinCount} * static_cast<std::size_t>(part) / static_cast<std::size_t>(parts);
        const std::size_t end = std::size_t{qualityBinCount} * static_cast<std::size_t>(part + 1) / static_cast<std::size_t>(parts);
        auto spill = std::ranges::lower_bound(spilled, static_cast<std::uint32_t>(begin), {}, &Spill::key);
        for (std::size_t key = begin; key < end; ++key) {
            std::int64_t count = 0;
            std::array<std::int64_t, 3> low{};
            const auto add = [&](const BandBin& bin) {
                count += bin.count;
                for (std::size_t c = 0; c < 3; ++c)
                    low[c] += bin.low[c];
            };
            // A bin is flat when all its pixels have one colour: no band met
            // a second colour, and every band that met it met the same one.
            std::uint16_t first = 0;
            bool flat = true;
            for (int band = 0; band < bandCount; ++band) {
                const std::uint16_t mark = marksOf(band)[key];
                if (mark == 0)
                    continue;
                if (first == 0)
                    first = mark;
                flat = flat && OneColour(mark) && mark == first;
                add(binsOf(band)[key]);
            }
            for (; spill != spilled.end() && spill->key == key; ++spill)
                add(spill->bin);
            if (count == 0)
                continue;
            const Colour corner = QualityBinCorner(static_cast<int>(key));
            const auto bits = [&](int shift) { return static_cast<std::uint8_t>(first >> shift & 3); };
            const Colour firstColour{static_cast<std::uint8_t>(corner.blue | bits(0)), static_cast<std::uint8_t>(corner.green | bits(2)),
                                     static_cast<std::uint8_t>(corner.red | bits(4))};
            auto mean = [&](std::uint8_t top, std::int64_t sum) { return static_cast<std::uint8_t>(top + (2 * sum + count) / (2 * count)); };
            const Colour meanColour{mean(corner.blue, low[0]), mean(corner.green, low[1]), mean(corner.red, low[2])};
            partSamples[static_cast<std::size_t>(part)].push_back({LabOf(meanColour), count, firstColour, flat ? count : 0, static_cast<int>(key)});
        }
    });
    std::vector<Sample> samples;
    for (const auto& part : partSamples)
        samples.insert(samples.end(), part.begin(), part.end());
    return samples;
}

std::vector<Sample> IndexedSamples(const SourceColours& source)
{
    std::array<std::int64_t, 256> counts{};
    for (std::int64_t y = 0; y < source.Height(); ++y) {
        const std::uint8_t* row = source.Row(y);
        for (std::int64_t x = 0; x < source.Width(); ++x)
            ++counts[row[x]];
    }
    // Table entries of the same colour are one sample.
    std::vector<Sample> samples;
    for (int i = 0; i < 256; ++i) {
        if (counts[static_cast<std::size_t>(i)] == 0)
            continue;
        const Colour colour = source.TableColour(static_cast<std::uint8_t>(i));
        auto same = std::ranges::find_if(samples, [&](const Sample& s) { return s.flat == colour; });
        if (same != samples.end()) {
            same->weight += counts[static_cast<std::size_t>(i)];
            same->flatCount = same->weight;
        } else {
            samples.push_back({LabOf(colour), counts[static_cast<std::size_t>(i)], colour, counts[static_cast<std::size_t>(i)], -1});
        }
    }
    return samples;
}

// Weighted sums of a set of samples' coordinates.
struct Moments {
    std::int64_t weight = 0;
    std::array<std::int64_t, 3> sum{}, sumOfSquares{};

    void Add(const Sample& s)
    {
        const std::array<std::int64_t, 3> v{s.lab.lightness, s.lab.a, s.lab.b};
        weight += s.weight;
        for (std::size_t k = 0; k < 3; ++k) {
            sum[k] += s.weight * v[k];
            sumOfSquares[k] += s.weight * v[k] * v[k];
        }
    }
    void Add(const Moments& other)
    {
        weight += other.weight;
        for (std::size_t k = 0; k < 3; ++k) {
            sum[k] += other.sum[k];
            sumOfSquares[k] += other.sumOfSquares[k];
        }
    }
    // The mean, each coordinate rounded towards zero.
    Lab Mean() const
    {
        return {static_cast<std::int32_t>(sum[0] / weight), static_cast<std::int32_t>(sum[1] / weight),
                static_cast<std::int32_t>(sum[2] / weight)};
    }
    // The squared error about the (rounded) mean along axis k.
    std::int64_t Error(std::size_t k) const
    {
        const std::int64_t m = sum[k] / weight;
        return sumOfSquares[k] - 2 * m * sum[k] + m * m * weight;
    }
};

constexpr std::int32_t Coordinate(const Lab& lab, std::size_t k) { return k == 0 ? lab.lightness : k == 1 ? lab.a : lab.b; }

// Cuts the samples into at most count boxes; returns each box's mean.
std::vector<Lab> VarianceSplit(const std::vector<Sample>& samples, int count)
{
    struct Box {
        std::size_t begin, end;
        Moments moments;
        std::int64_t error;  // along the widest axis
        std::size_t axis;
    };
    std::vector<std::int32_t> order(samples.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<std::int32_t>(i);
    auto makeBox = [&](std::size_t begin, std::size_t end) {
        Box box{begin, end, {}, 0, 0};
        for (std::size_t i = begin; i < end; ++i)
            box.moments.Add(samples[static_cast<std::size_t>(order[i])]);
        for (std::size_t k = 0; k < 3; ++k)
            if (const std::int64_t e = box.moments.Error(k); e > box.error)
                box.error = e, box.axis = k;
        if (end - begin < 2)
            box.error = 0;
        return box;
    };
    std::vector<Box> boxes{makeBox(0, samples.size())};
    while (static_cast<int>(boxes.size()) < count) {
        std::size_t widest = 0;
        for (std::size_t b = 1; b < boxes.size(); ++b)
            if (boxes[b].error > boxes[widest].error)
                widest = b;
        const Box box = boxes[widest];
        if (box.error == 0)
            break;
        // The mean rounded down lies between the lowest and the highest
        // coordinate; a cut just above it leaves both sides non-empty unless
        // it is the highest, and then a cut just below it does (an error
        // above zero means the coordinates are not all the same).
        const std::int64_t sum = box.moments.sum[box.axis], weight = box.moments.weight;
        const std::int64_t cut = sum / weight - (sum % weight < 0 ? 1 : 0);
        const auto begin = order.begin() + static_cast<std::ptrdiff_t>(box.begin);
        const auto end = order.begin() + static_cast<std::ptrdiff_t>(box.end);
        auto coordinate = [&](std::int32_t i) { return Coordinate(samples[static_cast<std::size_t>(i)].lab, box.axis); };
        const bool cutIsHighest = std::ranges::none_of(begin, end, [&](std::int32_t i) { return coordinate(i) > cut; });
        const auto middle = std::stable_partition(begin, end, [&](std::int32_t i) { return cutIsHighest ? coordinate(i) < cut : coordinate(i) <= cut; });
        const auto split = static_cast<std::size_t>(middle - order.begin());
        boxes[widest] = makeBox(box.begin, split);
        boxes.push_back(makeBox(split, box.end));
    }
    std::vector<Lab> means;
    for (const Box& box : boxes)
        means.push_back(box.moments.Mean());
    return means;
}

// Samples worth a thread of their own in an assignment: below this many
// distances a part costs more to hand over than it saves.
constexpr std::int64_t minimumDistancesPerPart = std::int64_t{1} << 16;

// Each sample's nearest centre, and with moments, each centre's moments over
// its samples. The parts' moments are added in part order; being integer
// sums, they are the same with any number of parts. A sample's search
// starts from its centre in earlier (an assignment to centres that have
// since moved, or none), which only makes it end sooner.
std::vector<std::int32_t> Assign(const std::vector<Sample>& samples, const std::vector<Lab>& centres, WorkerThreads& workers,
                                 const std::vector<std::int32_t>& earlier, std::vector<Moments>* moments = nullptr)
{
    const bool hinted = earlier.size() == samples.size();
    const NearestLab nearest(centres);
    std::vector<std::int32_t> assigned(samples.size());
    const int parts = workers.PartsFor(static_cast<std::int64_t>(samples.size() * centres.size()), minimumDistancesPerPart);
    std::vector<std::vector<Moments>> partMoments(moments ? static_cast<std::size_t>(parts) : 0, std::vector<Moments>(centres.size()));
    workers.Run(parts, [&](int part) {
        const std::size_t begin = samples.size() * static_cast<std::size_t>(part) / static_cast<std::size_t>(parts);
        const std::size_t end = samples.size() * static_cast<std::size_t>(part + 1) / static_cast<std::size_t>(parts);
        for (std::size_t i = begin; i < end; ++i)
            assigned[i] = hinted && earlier[i] < static_cast<std::int32_t>(centres.size()) ? nearest.Nearest(samples[i].lab, earlier[i])
                                                                                            : nearest.Nearest(samples[i].lab);
        if (moments)
            for (std::size_t i = begin; i < end; ++i)
                partMoments[static_cast<std::size_t>(part)][static_cast<std::size_t>(assigned[i])].Add(samples[i]);
    });
    if (moments) {
        moments->assign(centres.size(), Moments{});
        for (const auto& part : partMoments)
            for (std::size_t c = 0; c < centres.size(); ++c)
                (*moments)[c].Add(part[c]);
    }
    return assigned;
}

// One round of k-means: every centre moves to the mean of its samples (one
// with none stays). assigned, the assignment of the round before (or none),
// becomes the one this round started from.
void KMeansRound(const std::vector<Sample>& samples, std::vector<Lab>& centres, WorkerThreads& workers, std::vector<std::int32_t>& assigned)
{
    std::vector<Moments> clusters;
    assigned = Assign(samples, centres, workers, assigned, &clusters);
    for (std::size_t c = 0; c < centres.size(); ++c)
        if (clusters[c].weight > 0)
            centres[c] = clusters[c].Mean();
}

// Rounds of k-means before the details are given entries, and after: at 256
// colours so few that an entry given to a detail stays with it; at 16 a round
// costs a sixteenth as much and more of them bring the mean error down (an
// entry given to a detail far from the others stays with it all the same).
constexpr int RoundsBeforeDetails(int size) { return size <= 16 ? 5 : 3; }
constexpr int RoundsAfterDetails(int size) { return size <= 16 ? 20 : 3; }

std::int64_t ChromaOf(const Lab& lab) { return SquareRoot(std::int64_t{lab.a} * lab.a + std::int64_t{lab.b} * lab.b); }

// The squared distance with the difference of hue counted twice. OKLab puts
// a saturated colour whose hue has turned (an olive eye in brown fur) about
// as near as one a little lighter, but the eye sees another colour. The
// squared difference of hue is what is left of a² and b²'s once that of
// chroma is taken away.
std::int64_t HueWeightedDistance(const Lab& x, std::int64_t chromaX, const Lab& y, std::int64_t chromaY)
{
    const std::int64_t da = x.a - y.a, db = x.b - y.b, dc = chromaX - chromaY;
    return SquaredDistance(x, y) + 3 * std::max<std::int64_t>(0, da * da + db * db - dc * dc);
}

// A sample this far from its centre (about eight CIEDE2000 units), hue
// counted twice, is a detail that the palette lost.
constexpr std::int64_t detailDistance = labOne * 8 / 100;
// The lost samples tried as the seed of a detail's centre: enough to meet
// every cluster of a small detail, few enough to cost little at 256 colours.
constexpr std::size_t detailSeedCount = 64;

// Gives at most detailCount of the picture's lost details a centre of their
// own, each taken from the centre that is cheapest to give up (the fewest
// pixels times the squared distance to the next centre). Pixels are capped
// throughout, so that the pixels of one large area cannot outweigh a small
// detail. Each time, the lost samples with the largest distance times pixels
// are tried as seeds; a seed's gain is what the samples nearer to it than to
// their own centre would lose of their distance times pixels, and the seed
// whose gain times its chroma (plus a twentieth of labOne) is largest wins:
// a palette loses a saturated detail sooner than a grey one. The new centre
// is the mean of the samples nearer to the seed than to their own centre.
void KeepDetails(const std::vector<Sample>& samples, std::vector<Lab>& centres, int detailCount, WorkerThreads& workers,
                 std::vector<std::int32_t>& assigned)
{
    std::int64_t total = 0;
    for (const Sample& s : samples)
        total += s.weight;
    const std::int64_t cap = std::max<std::int64_t>(1, total / (16 * static_cast<std::int64_t>(centres.size())));
    // A gain is below total times 2^29; shifted so that it stays below 2^50
    // and times a chroma below 2^63.
    const int gainShift = std::max(0, static_cast<int>(std::bit_width(static_cast<std::uint64_t>(total))) - 21);
    std::vector<std::int64_t> chroma(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        chroma[i] = ChromaOf(samples[i].lab);
    for (int d = 0; d < detailCount && centres.size() > 1; ++d) {
        assigned = Assign(samples, centres, workers, assigned);
        std::vector<std::int64_t> centreChroma(centres.size());
        for (std::size_t c = 0; c < centres.size(); ++c)
            centreChroma[c] = ChromaOf(centres[c]);
        std::vector<std::int32_t> distance(samples.size());
        std::vector<std::int64_t> weighted(samples.size()), weight(centres.size(), 0);
        std::vector<std::pair<std::int64_t, std::size_t>> seeds;  // minus the score, the sample
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const auto c = static_cast<std::size_t>(assigned[i]);
            distance[i] = SquaredDistance(samples[i].lab, centres[c]);
            weighted[i] = HueWeightedDistance(samples[i].lab, chroma[i], centres[c], centreChroma[c]);
            weight[c] += samples[i].weight;
            if (weighted[i] > detailDistance * detailDistance)
                seeds.push_back({-weighted[i] * std::min(samples[i].weight, cap), i});
        }
        if (seeds.empty())
            return;
        std::ranges::sort(seeds);
        seeds.resize(std::min(seeds.size(), detailSeedCount));
        std::vector<std::int64_t> gains(seeds.size(), 0);
        const int parts = workers.PartsFor(static_cast<std::int64_t>(seeds.size() * samples.size()), minimumDistancesPerPart);
        workers.Run(parts, [&](int part) {
            for (std::size_t k = static_cast<std::size_t>(part); k < seeds.size(); k += static_cast<std::size_t>(parts)) {
                const std::size_t seed = seeds[k].second;
                for (std::size_t i = 0; i < samples.size(); ++i) {
                    if (SquaredDistance(samples[i].lab, samples[seed].lab) >= distance[i])
                        continue;
                    const std::int64_t near = HueWeightedDistance(samples[i].lab, chroma[i], samples[seed].lab, chroma[seed]);
                    if (near < weighted[i])
                        gains[k] += (weighted[i] - near) * std::min(samples[i].weight, cap);
                }
            }
        });
        std::size_t chosen = seeds[0].second;
        std::int64_t bestScore = -1;
        for (std::size_t k = 0; k < seeds.size(); ++k)
            if (const std::int64_t score = (gains[k] >> gainShift) * (chroma[seeds[k].second] + labOne / 20); score > bestScore)
                bestScore = score, chosen = seeds[k].second;
        std::size_t cheapest = 0;
        std::int64_t lowestCost = std::numeric_limits<std::int64_t>::max();
        for (std::size_t c = 0; c < centres.size(); ++c) {
            std::int32_t next = std::numeric_limits<std::int32_t>::max();
            for (std::size_t o = 0; o < centres.size(); ++o)
                if (o != c)
                    next = std::min(next, SquaredDistance(centres[c], centres[o]));
            if (const std::int64_t cost = weight[c] * next; cost < lowestCost)
                lowestCost = cost, cheapest = c;
        }
        const Lab seed = samples[chosen].lab;
        Moments taken;
        for (std::size_t i = 0; i < samples.size(); ++i)
            if (SquaredDistance(samples[i].lab, seed) < distance[i])
                taken.Add(samples[i]);
        centres[cheapest] = taken.weight > 0 ? taken.Mean() : seed;
    }
}

// An entry takes its cluster's flat colour when that colour holds at least a
// quarter of the cluster's pixels, at least this many, and lies within this
// distance of the cluster's mean (about two CIEDE2000 units).
constexpr std::int64_t minimumFlatPixels = 64;
constexpr std::int32_t snapDistance = labOne / 50;

// The centres moved outwards for error diffusion (step 5 above). Along the
// direction v from the picture's mean to a centre, each of its samples lies
// at p = (sample − centre)·v / |v| (rounded towards zero); the centre moves by
// three quarters of the root of the weighted mean of p², rounded likewise.
std::vector<Lab> SpreadForDiffusion(const std::vector<Sample>& samples, const std::vector<Lab>& centres,
                                    const std::vector<std::int32_t>& assigned)
{
    Moments all;
    for (const Sample& s : samples)
        all.Add(s);
    const Lab mean = all.Mean();
    using Vector = std::array<std::int64_t, 3>;
    auto difference = [](const Lab& x, const Lab& y) {
        return Vector{std::int64_t{x.lightness} - y.lightness, std::int64_t{x.a} - y.a, std::int64_t{x.b} - y.b};
    };
    std::vector<Vector> direction(centres.size());
    std::vector<std::int64_t> length(centres.size()), weight(centres.size(), 0), squares(centres.size(), 0);
    for (std::size_t c = 0; c < centres.size(); ++c) {
        direction[c] = difference(centres[c], mean);
        length[c] = SquareRoot(direction[c][0] * direction[c][0] + direction[c][1] * direction[c][1] + direction[c][2] * direction[c][2]);
    }
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const auto c = static_cast<std::size_t>(assigned[i]);
        if (length[c] == 0)
            continue;
        const Vector offset = difference(samples[i].lab, centres[c]);
        const std::int64_t p = (offset[0] * direction[c][0] + offset[1] * direction[c][1] + offset[2] * direction[c][2]) / length[c];
        weight[c] += samples[i].weight;
        squares[c] += samples[i].weight * p * p;
    }
    std::vector<Lab> spread = centres;
    for (std::size_t c = 0; c < centres.size(); ++c) {
        if (weight[c] == 0)
            continue;
        const std::int64_t shift = 3 * SquareRoot(squares[c] / weight[c]) / 4;
        spread[c].lightness += static_cast<std::int32_t>(direction[c][0] * shift / length[c]);
        spread[c].a += static_cast<std::int32_t>(direction[c][1] * shift / length[c]);
        spread[c].b += static_cast<std::int32_t>(direction[c][2] * shift / length[c]);
    }
    return spread;
}

Palette ColoursOfCentres(const std::vector<Sample>& samples, const std::vector<Lab>& centres,
                         const std::vector<std::int32_t>& assigned, PaletteUse use)
{
    Palette palette;
    palette.size = static_cast<int>(centres.size());
    std::vector<std::int64_t> weight(centres.size(), 0);
    std::vector<std::int32_t> flattest(centres.size(), -1);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const auto c = static_cast<std::size_t>(assigned[i]);
        weight[c] += samples[i].weight;
        if (flattest[c] < 0 || samples[i].flatCount > samples[static_cast<std::size_t>(flattest[c])].flatCount)
            flattest[c] = static_cast<std::int32_t>(i);
    }
    const std::vector<Lab> shown = use == PaletteUse::Diffused ? SpreadForDiffusion(samples, centres, assigned) : centres;
    for (std::size_t c = 0; c < centres.size(); ++c) {
        Colour colour = ColourOf(shown[c]);
        if (flattest[c] >= 0) {
            const Sample& flat = samples[static_cast<std::size_t>(flattest[c])];
            if (flat.flatCount >= minimumFlatPixels && 4 * flat.flatCount >= weight[c] &&
                SquaredDistance(LabOf(flat.flat), centres[c]) <= snapDistance * snapDistance)
                colour = flat.flat;
        }
        palette.colours[c] = colour;
    }
    return palette;
}

}  // namespace

Palette PaletteOfEntries(std::span<const RGBQUAD> entries)
{
    Palette palette;
    palette.size = static_cast<int>(std::min<std::size_t>(entries.size(), 256));
    for (std::size_t e = 0; e < static_cast<std::size_t>(palette.size); ++e)
        palette.colours[e] = {entries[e].rgbBlue, entries[e].rgbGreen, entries[e].rgbRed};
    return palette;
}

void StoreColours(const Palette& palette, std::span<RGBQUAD> entries)
{
    for (std::size_t e = 0; e < static_cast<std::size_t>(palette.size) && e < entries.size(); ++e)
        SetColour(entries[e], palette.colours[e].blue, palette.colours[e].green, palette.colours[e].red);
}

Palette BuildQualityPalette(const ConversionWorkspace& workspace, ReductionForm form, WorkerThreads& workers, PaletteUse use,
                            std::vector<std::int32_t>* cells)
{
    const SourceColours source(workspace, form);
    const int size = TraitsOf(form).paletteSize;
    if (std::optional<Palette> exact = ExactColours(source, size))
        return *exact;
    const std::vector<Sample> samples = source.Indexed() ? IndexedSamples(source) : TrueColourSamples(source, workers);
    if (cells && !source.Indexed())
        for (const Sample& sample : samples)
            cells->push_back(sample.bin);
    std::vector<Lab> centres = VarianceSplit(samples, size);
    std::vector<std::int32_t> assigned;
    for (int round = 0; round < RoundsBeforeDetails(size); ++round)
        KMeansRound(samples, centres, workers, assigned);
    KeepDetails(samples, centres, size / 16, workers, assigned);
    for (int round = 0; round < RoundsAfterDetails(size); ++round)
        KMeansRound(samples, centres, workers, assigned);
    return ColoursOfCentres(samples, centres, assigned, use);
}

}  // namespace pirokel
