// The conversions between 8-bit sRGB and fixed-point OKLab. Every step is an
// integer operation with a stated rounding, so the tables below are the whole
// of what could differ between machines, and they are literal or made from
// integers alone.
#include "Oklab.h"

#include <algorithm>
#include <array>

namespace pirokel {

// round(65535 × the sRGB transfer function's inverse) of each byte.
constexpr std::array<std::uint16_t, 256> linearOfChannel = {
    0, 20, 40, 60, 80, 99, 119, 139, 159, 179, 199, 219, 241, 264, 288, 313,
    340, 367, 396, 427, 458, 491, 526, 562, 599, 637, 677, 718, 761, 805, 851, 898,
    947, 997, 1048, 1101, 1156, 1212, 1270, 1330, 1391, 1453, 1517, 1583, 1651, 1720, 1790, 1863,
    1937, 2013, 2090, 2170, 2250, 2333, 2418, 2504, 2592, 2681, 2773, 2866, 2961, 3058, 3157, 3258,
    3360, 3464, 3570, 3678, 3788, 3900, 4014, 4129, 4247, 4366, 4488, 4611, 4736, 4864, 4993, 5124,
    5257, 5392, 5530, 5669, 5810, 5953, 6099, 6246, 6395, 6547, 6700, 6856, 7014, 7174, 7335, 7500,
    7666, 7834, 8004, 8177, 8352, 8528, 8708, 8889, 9072, 9258, 9445, 9635, 9828, 10022, 10219, 10417,
    10619, 10822, 11028, 11235, 11446, 11658, 11873, 12090, 12309, 12530, 12754, 12980, 13209, 13440, 13673, 13909,
    14146, 14387, 14629, 14874, 15122, 15371, 15623, 15878, 16135, 16394, 16656, 16920, 17187, 17456, 17727, 18001,
    18277, 18556, 18837, 19121, 19407, 19696, 19987, 20281, 20577, 20876, 21177, 21481, 21787, 22096, 22407, 22721,
    23038, 23357, 23678, 24002, 24329, 24658, 24990, 25325, 25662, 26001, 26344, 26688, 27036, 27386, 27739, 28094,
    28452, 28813, 29176, 29542, 29911, 30282, 30656, 31033, 31412, 31794, 32179, 32567, 32957, 33350, 33745, 34143,
    34544, 34948, 35355, 35764, 36176, 36591, 37008, 37429, 37852, 38278, 38706, 39138, 39572, 40009, 40449, 40891,
    41337, 41785, 42236, 42690, 43147, 43606, 44069, 44534, 45002, 45473, 45947, 46423, 46903, 47385, 47871, 48359,
    48850, 49344, 49841, 50341, 50844, 51349, 51858, 52369, 52884, 53401, 53921, 54445, 54971, 55500, 56032, 56567,
    57105, 57646, 58190, 58737, 59287, 59840, 60396, 60955, 61517, 62082, 62650, 63221, 63795, 64372, 64952, 65535,
};

namespace {

constexpr bool LightsLieMoreThan16Apart()
{
    for (std::size_t c = 0; c + 1 < linearOfChannel.size(); ++c)
        if (linearOfChannel[c + 1] - linearOfChannel[c] <= 16)
            return false;
    return true;
}
static_assert(LightsLieMoreThan16Apart(), "a step of 16 lights would hold two changes of byte");

constexpr ChannelSteps MakeChannelSteps()
{
    // Lights in increasing order: the nearest byte only moves up, to the
    // next byte once that one is strictly nearer.
    ChannelSteps steps{};
    std::size_t byte = 0;
    for (std::int32_t light = 0; light <= linearOne; ++light) {
        const std::size_t step = static_cast<std::size_t>(light) / 16;
        const bool moved = byte < 255 && linearOfChannel[byte + 1] - light < light - linearOfChannel[byte];
        if (moved)
            ++byte;
        if (light % 16 == 0) {
            steps[step] = static_cast<std::uint16_t>(byte | 16 << 8);
        } else if (moved) {
            steps[step] = static_cast<std::uint16_t>((steps[step] & 255) | (light % 16) << 8);
        }
    }
    return steps;
}

}  // namespace

constexpr ChannelSteps channelSteps = MakeChannelSteps();

namespace {

// Cube roots of the cone responses: cubeRoot[x] = floor(65536 × ∛(x / 65536)),
// found by bisection on integers.
constexpr int responseOne = 65536;
constexpr std::array<std::uint16_t, responseOne + 1> MakeCubeRoots()
{
    std::array<std::uint16_t, responseOne + 1> roots{};
    std::uint32_t root = 0;
    for (std::size_t x = 0; x <= responseOne; ++x) {
        const std::uint64_t cube = std::uint64_t{x} << 32;  // (65536 × ∛(x / 65536))³ = x × 2³²
        // Roots only grow with x: step up from the last one.
        while (root < responseOne && std::uint64_t{root + 1} * (root + 1) * (root + 1) <= cube)
            ++root;
        roots[x] = static_cast<std::uint16_t>(std::min<std::uint32_t>(root, 65535));
    }
    return roots;
}

constexpr std::array<std::uint16_t, responseOne + 1> cubeRoots = MakeCubeRoots();

// The matrices of OKLab with 14 fractional bits.
constexpr int matrixBits = 14;
constexpr std::int64_t toResponse[3][3] = {{6754, 8787, 843}, {3472, 11153, 1760}, {1447, 4616, 10322}};
constexpr std::int64_t toLab[3][3] = {{3448, 13003, -67}, {32408, -39790, 7383}, {424, 12825, -13249}};
constexpr std::int64_t fromLab[3][3] = {{16384, 6494, 3536}, {16384, -1730, -1046}, {16384, -1466, -21160}};
constexpr std::int64_t fromResponse[3][3] = {{66793, -54194, 3784}, {-20782, 42758, -5592}, {-69, -11525, 27978}};

// Rounds value / 2^bits to nearest, halves away from minus infinity; the
// shift of a negative number is arithmetic in every compiler this builds with.
constexpr std::int64_t RoundShift(std::int64_t value, int bits) { return (value + (std::int64_t{1} << (bits - 1))) >> bits; }

// The point of the cone responses' sums (the matrix's products, 14
// fractional bits).
Lab LabOfSums(const std::int64_t (&sums)[3])
{
    std::int64_t root[3];
    for (int i = 0; i < 3; ++i)
        root[i] = cubeRoots[static_cast<std::size_t>(std::clamp<std::int64_t>(RoundShift(sums[i], matrixBits), 0, responseOne))];
    // Roots have 16 fractional bits and the matrix 14; Lab keeps 13.
    constexpr int shift = 16 + matrixBits - 13;
    std::int32_t lab[3];
    for (int i = 0; i < 3; ++i)
        lab[i] = static_cast<std::int32_t>(RoundShift(toLab[i][0] * root[0] + toLab[i][1] * root[1] + toLab[i][2] * root[2], shift));
    return {lab[0], lab[1], lab[2]};
}

}  // namespace

Lab LabOf(Colour colour)
{
    const std::int64_t linear[3] = {linearOfChannel[colour.red], linearOfChannel[colour.green], linearOfChannel[colour.blue]};
    std::int64_t sums[3];
    for (int i = 0; i < 3; ++i)
        sums[i] = toResponse[i][0] * linear[0] + toResponse[i][1] * linear[1] + toResponse[i][2] * linear[2];
    return LabOfSums(sums);
}

void LabsOfCube(Colour first, std::span<Lab, 64> labs)
{
    // Each channel's products with the matrix, for its four values.
    std::int64_t part[3][3][4];
    const std::uint8_t start[3] = {first.red, first.green, first.blue};
    for (int j = 0; j < 3; ++j)
        for (int v = 0; v < 4; ++v) {
            const std::int64_t linear = linearOfChannel[static_cast<std::size_t>(start[j] + v)];
            for (int i = 0; i < 3; ++i)
                part[i][j][v] = toResponse[i][j] * linear;
        }
    for (int red = 0; red < 4; ++red)
        for (int green = 0; green < 4; ++green)
            for (int blue = 0; blue < 4; ++blue) {
                std::int64_t sums[3];
                for (int i = 0; i < 3; ++i)
                    sums[i] = part[i][0][red] + part[i][1][green] + part[i][2][blue];
                labs[static_cast<std::size_t>(blue + 4 * green + 16 * red)] = LabOfSums(sums);
            }
}

Colour ColourOf(const Lab& lab)
{
    const std::int64_t in[3] = {lab.lightness, lab.a, lab.b};
    std::int64_t response[3];
    for (int i = 0; i < 3; ++i) {
        // 13 + 14 fractional bits, back to 13; cubed, 39, down to 16.
        const std::int64_t root = RoundShift(fromLab[i][0] * in[0] + fromLab[i][1] * in[1] + fromLab[i][2] * in[2], matrixBits);
        response[i] = RoundShift(root * root * root, 3 * 13 - 16);
    }
    std::uint8_t channel[3];
    for (int i = 0; i < 3; ++i) {
        const std::int64_t linear =
            RoundShift(fromResponse[i][0] * response[0] + fromResponse[i][1] * response[1] + fromResponse[i][2] * response[2], matrixBits);
        channel[i] = ChannelOfLinear(static_cast<std::int32_t>(std::clamp<std::int64_t>(linear, 0, linearOne)));
    }
    return {channel[2], channel[1], channel[0]};
}

}  // namespace pirokel
