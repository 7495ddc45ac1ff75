// Error diffusion of up to eight bands side by side: band i of a group is
// lane i of 16-bit vector registers (SSE2). Each step walks one row of every
// band, pixel by pixel; the bands' rows are the same distance into their
// walks, so they run in the same direction. A pixel's lookups are done lane
// by lane, its arithmetic for all lanes at once.
//
// The arithmetic is the one-band walk's, in 16-bit words: lights are
// unsigned; the errors reaching a pixel stay within ±16383, so they are
// signed words; an error's magnitude and its sign are taken apart, so that
// each fraction of it is rounded towards zero as the one-band walk's integer
// division rounds it, with a multiplication that keeps the high word.
#include "ErrorDiffusion.h"

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>
#define PIROKEL_SIDE_BY_SIDE 1
#endif

#include <utility>
#include <vector>

namespace pirokel {

#if PIROKEL_SIDE_BY_SIDE

// The 32-bit build asks for SSE2 in these functions alone and checks the
// processor before it takes this walk.
#if defined(__i386__)
#define PIROKEL_SSE2 __attribute__((target("sse2")))
#else
#define PIROKEL_SSE2
#endif
#define PIROKEL_SSE2_INLINE PIROKEL_SSE2 __attribute__((always_inline)) inline

namespace {

using Words = __m128i;

constexpr short Word(std::int32_t value) { return static_cast<short>(value); }

// light + error within 0..linearOne: lights are unsigned words, errors
// signed ones.
PIROKEL_SSE2_INLINE Words Target(Words light, Words error)
{
    const Words zero = _mm_setzero_si128();
    const Words up = _mm_max_epi16(error, zero), down = _mm_max_epi16(_mm_sub_epi16(zero, error), zero);
    return _mm_subs_epu16(_mm_adds_epu16(light, up), down);
}

// The magnitude, negated in the lanes where negative is all ones.
PIROKEL_SSE2_INLINE Words WithSign(Words magnitude, Words negative)
{
    return _mm_sub_epi16(_mm_xor_si128(magnitude, negative), negative);
}

// The parts of a pixel's damped error (Damp) that it passes on, each
// rounded towards zero: 7/16 along the row, 3/16, 5/16 and 1/16 to the next.
struct Passed {
    Words along, behind, below, ahead;
};

// still: all ones in the lanes that pass on nothing.
PIROKEL_SSE2_INLINE Passed Pass(Words target, Words got, Words still)
{
    const Words over = _mm_subs_epu16(target, got), under = _mm_subs_epu16(got, target);
    const Words negative = _mm_xor_si128(_mm_cmpeq_epi16(under, _mm_setzero_si128()), _mm_set1_epi16(-1));
    // floor(7m / 8) of the magnitude, at most maximumDiffusedError.
    Words damped = _mm_mulhi_epu16(_mm_or_si128(over, under), _mm_set1_epi16(Word(7 << 13)));
    damped = _mm_subs_epu16(damped, _mm_subs_epu16(damped, _mm_set1_epi16(Word(maximumDiffusedError))));
    damped = _mm_andnot_si128(still, damped);
    return {WithSign(_mm_mulhi_epu16(damped, _mm_set1_epi16(Word(7 << 12))), negative),
            WithSign(_mm_mulhi_epu16(damped, _mm_set1_epi16(Word(3 << 12))), negative),
            WithSign(_mm_mulhi_epu16(damped, _mm_set1_epi16(Word(5 << 12))), negative),
            WithSign(_mm_srli_epi16(damped, 4), negative)};
}

// The errors reaching one column, lane by lane. The rows of them are not
// held as vectors: the 32-bit Windows build's allocations are aligned to
// 8 bytes only, so they are loaded and stored unaligned.
struct ColumnErrors {
    std::array<std::int16_t, sideBySideBands> blue, green, red;
};

// A pixel's three channels, lane by lane.
struct Channels {
    Words blue, green, red;
};

PIROKEL_SSE2_INLINE Channels Load(const ColumnErrors& errors)
{
    return {_mm_loadu_si128(reinterpret_cast<const Words*>(errors.blue.data())),
            _mm_loadu_si128(reinterpret_cast<const Words*>(errors.green.data())),
            _mm_loadu_si128(reinterpret_cast<const Words*>(errors.red.data()))};
}
PIROKEL_SSE2_INLINE void Store(ColumnErrors& errors, const Channels& value)
{
    _mm_storeu_si128(reinterpret_cast<Words*>(errors.blue.data()), value.blue);
    _mm_storeu_si128(reinterpret_cast<Words*>(errors.green.data()), value.green);
    _mm_storeu_si128(reinterpret_cast<Words*>(errors.red.data()), value.red);
}

using Lanes = std::make_integer_sequence<int, sideBySideBands>;

class SideBySide {
public:
    SideBySide(const DiffusionInputs& inputs, std::span<const std::int64_t> bands)
        : m_source(inputs.source), m_pixels(inputs.pixels), m_tables(inputs.tables), m_nearest(inputs.nearest),
          m_lanes(static_cast<int>(bands.size())), m_current(static_cast<std::size_t>(m_source.Width() + 2)),
          m_next(m_current.size())
    {
        for (int lane = 0; lane < m_lanes; ++lane) {
            const std::int64_t band = bands[static_cast<std::size_t>(lane)];
            m_first[static_cast<std::size_t>(lane)] = band * diffusionBandRows;
            m_end[static_cast<std::size_t>(lane)] = std::min(m_source.Height(), (band + 1) * diffusionBandRows);
            m_indices[static_cast<std::size_t>(lane)].resize(static_cast<std::size_t>(m_source.Width()));
        }
    }

    // Each lane's band starts with its lead rows, the first band (which has
    // none) as many steps later, so that every lane is the same distance
    // into its walk and its rows run in the same direction.
    void Walk(const DiffusedRow& store)
    {
        std::int64_t steps = 0;
        for (int lane = 0; lane < m_lanes; ++lane)
            steps = std::max(steps, m_end[static_cast<std::size_t>(lane)] - m_first[static_cast<std::size_t>(lane)] + diffusionLeadRows);
        for (std::int64_t s = 0; s < steps; ++s) {
            unsigned active = 0;
            for (int lane = 0; lane < m_lanes; ++lane) {
                const auto l = static_cast<std::size_t>(lane);
                const std::int64_t y = m_first[l] - diffusionLeadRows + s;
                if (y >= 0 && y < m_end[l]) {
                    active |= 1u << lane;
                    m_rows[l] = m_source.Row(y);
                    m_indexRows[l] = m_indices[l].data();
                }
            }
            const bool forward = s % 2 == 0;
            if (m_source.Indexed())
                forward ? Row<1, true>(active) : Row<-1, true>(active);
            else
                forward ? Row<1, false>(active) : Row<-1, false>(active);
            for (int lane = 0; lane < m_lanes; ++lane) {
                const auto l = static_cast<std::size_t>(lane);
                const std::int64_t y = m_first[l] - diffusionLeadRows + s;
                if ((active >> lane & 1) != 0 && y >= m_first[l])
                    store(y, m_indices[l].data());
            }
            std::swap(m_current, m_next);
        }
    }

private:
    // One row of each active lane, walked left to right (step 1) or right to
    // left (-1), as the one-band walk walks it. A lane that is not active,
    // and a pixel whose colour is an entry, pass on no error: an inactive
    // lane's errors stay zero for when its band starts.
    template <std::int64_t step, bool indexed>
    PIROKEL_SSE2 void Row(unsigned active)
    {
        const std::int64_t width = m_source.Width();
        const std::int64_t start = step > 0 ? 0 : width - 1, end = step > 0 ? width : -1;
        const Words zero = _mm_setzero_si128();
        const Words laneBits = _mm_setr_epi16(1, 2, 4, 8, 16, 32, 64, Word(128));
        const ColumnErrors* current = m_current.data() + 1;
        ColumnErrors* next = m_next.data() + 1;
        Store(next[start - step], {zero, zero, zero});
        Store(next[start], {zero, zero, zero});
        Words alongBlue = zero, alongGreen = zero, alongRed = zero;
        Channels light{zero, zero, zero}, got{zero, zero, zero};
        for (std::int64_t x = start; x != end; x += step) {
            unsigned pending = 0;
            ReadLanes<indexed>(Lanes{}, x, active, pending, light);
            const Words still = _mm_cmpeq_epi16(_mm_and_si128(_mm_set1_epi16(Word(static_cast<std::int32_t>(pending))), laneBits), zero);
            const Channels reaching = Load(current[x]);
            const Channels target{Target(light.blue, _mm_add_epi16(reaching.blue, alongBlue)),
                                  Target(light.green, _mm_add_epi16(reaching.green, alongGreen)),
                                  Target(light.red, _mm_add_epi16(reaching.red, alongRed))};
            if (pending != 0)
                LookUpLanes(Lanes{}, x, pending, target, got);
            const Passed blue = Pass(target.blue, got.blue, still);
            const Passed green = Pass(target.green, got.green, still);
            const Passed red = Pass(target.red, got.red, still);
            alongBlue = blue.along;
            alongGreen = green.along;
            alongRed = red.along;
            const Channels behind = Load(next[x - step]);
            Store(next[x - step], {_mm_add_epi16(behind.blue, blue.behind), _mm_add_epi16(behind.green, green.behind),
                                   _mm_add_epi16(behind.red, red.behind)});
            const Channels below = Load(next[x]);
            Store(next[x], {_mm_add_epi16(below.blue, blue.below), _mm_add_epi16(below.green, green.below),
                            _mm_add_epi16(below.red, red.below)});
            Store(next[x + step], {blue.ahead, green.ahead, red.ahead});
        }
    }

    // Reads each active lane's pixel: an entry's colour takes the entry,
    // any other is pending, its light put in its lane.
    template <bool indexed, int lane>
    PIROKEL_SSE2_INLINE void ReadLane(std::int64_t x, unsigned active, unsigned& pending, Channels& light)
    {
        if ((active >> lane & 1) == 0)
            return;
        const auto [colour, exact] = m_pixels.At<indexed>(m_rows[lane], x);
        if (exact >= 0) {
            m_indexRows[lane][x] = static_cast<std::uint8_t>(exact);
            return;
        }
        pending |= 1u << lane;
        light.blue = _mm_insert_epi16(light.blue, LinearOf(colour.blue), lane);
        light.green = _mm_insert_epi16(light.green, LinearOf(colour.green), lane);
        light.red = _mm_insert_epi16(light.red, LinearOf(colour.red), lane);
    }
    template <bool indexed, int... lane>
    PIROKEL_SSE2_INLINE void ReadLanes(std::integer_sequence<int, lane...>, std::int64_t x, unsigned active, unsigned& pending,
                                       Channels& light)
    {
        (ReadLane<indexed, lane>(x, active, pending, light), ...);
    }

    // Each pending lane's nearest entry to its target, and that entry's light.
    template <int lane>
    PIROKEL_SSE2_INLINE void LookUpLane(std::int64_t x, unsigned pending, const Channels& target, Channels& got)
    {
        if ((pending >> lane & 1) == 0)
            return;
        const auto byteOf = [](int light) { return ChannelOfLight(static_cast<std::uint32_t>(light)); };
        const std::uint32_t key = m_tables.keys[0][byteOf(_mm_extract_epi16(target.blue, lane))] +
                                  m_tables.keys[1][byteOf(_mm_extract_epi16(target.green, lane))] +
                                  m_tables.keys[2][byteOf(_mm_extract_epi16(target.red, lane))];
        const int entry = m_nearest.EntryOfKey(key);
        m_indexRows[lane][x] = static_cast<std::uint8_t>(entry);
        const std::array<std::uint16_t, 4>& light = m_tables.entryLight[static_cast<std::size_t>(entry)];
        got.blue = _mm_insert_epi16(got.blue, light[0], lane);
        got.green = _mm_insert_epi16(got.green, light[1], lane);
        got.red = _mm_insert_epi16(got.red, light[2], lane);
    }
    template <int... lane>
    PIROKEL_SSE2_INLINE void LookUpLanes(std::integer_sequence<int, lane...>, std::int64_t x, unsigned pending, const Channels& target,
                                         Channels& got)
    {
        (LookUpLane<lane>(x, pending, target, got), ...);
    }

    const SourceColours& m_source;
    const SourcePixels& m_pixels;
    const DiffusionTables& m_tables;
    CellNearest& m_nearest;
    const int m_lanes;
    // Each lane's band: its first row and the row after its last.
    std::array<std::int64_t, sideBySideBands> m_first{}, m_end{};
    // Each lane's source row and palette indices of the step.
    std::array<const std::uint8_t*, sideBySideBands> m_rows{};
    std::array<std::uint8_t*, sideBySideBands> m_indexRows{};
    std::array<std::vector<std::uint8_t>, sideBySideBands> m_indices;
    // Errors reaching the current and the next row, with a column of margin
    // on each side.
    std::vector<ColumnErrors> m_current, m_next;
};

}  // namespace

bool SideBySideDiffusionAvailable()
{
#if defined(__i386__)
    return __builtin_cpu_supports("sse2");
#else
    return true;
#endif
}

void DiffuseSideBySide(const DiffusionInputs& inputs, std::span<const std::int64_t> bands, const DiffusedRow& store)
{
    SideBySide(inputs, bands).Walk(store);
}

#else

bool SideBySideDiffusionAvailable() { return false; }

void DiffuseSideBySide(const DiffusionInputs& inputs, std::span<const std::int64_t> bands, const DiffusedRow& store)
{
    DiffuseBandByBand(inputs, bands, store);
}

#endif

}  // namespace pirokel
