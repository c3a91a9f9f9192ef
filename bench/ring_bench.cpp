// The identity of a record's pigeon field (rings::identity over its 12
// bytes), the key the register makes for every record that holds a digit,
// in nanoseconds a call:
//   ring_identity_club   the fields of a club's files: "BE26-1234567" for
//                        about half, "B-26-1234567", "NL26-1234567",
//                        "FR26-123456", "FR 26-123456", "BE261234567", the
//                        old French order, German club rings, and free
//                        texts with a digit;
//   ring_identity_be     "BE26-1234567" alone, as the register's benchmark
//                        writes its rings;
//   ring_identity_other  what the common notations leave to the full
//                        reader: German club rings, four-digit years, the
//                        old French order, region parts, free texts.
// 65,536 fields of a fixed seed, cycled.

#include "core/ring/ring.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace {

using Field = std::array<char, 12>;

Field field(const char *text)
{
    Field f;
    f.fill(' ');
    std::memcpy(f.data(), text, std::min<size_t>(f.size(), std::strlen(text)));
    return f;
}

enum class Mix { Club, Belgian, Other };

std::vector<Field> fields(Mix mix)
{
    std::mt19937 rng(20260102u);
    std::vector<Field> out;
    char t[32];
    while (out.size() < 65536) {
        const unsigned k = rng() % 100;
        const int yy = int(rng() % 27);
        const unsigned serial = rng() % 10000000;
        if (mix == Mix::Belgian) {
            std::snprintf(t, sizeof t, "BE%02d-%07u", yy, serial);
        } else if (mix == Mix::Other) {
            switch (k % 6) {
            case 0: std::snprintf(t, sizeof t, "D%05u%02d%04u", serial % 100000, yy, serial % 10000); break;
            case 1: std::snprintf(t, sizeof t, "FR2026-%05u", serial % 100000); break;
            case 2: std::snprintf(t, sizeof t, "%06u-%02d F", serial % 1000000, yy); break;
            case 3: std::snprintf(t, sizeof t, "SK22-%03u-%03u", serial % 1000, serial / 10000); break;
            case 4: std::snprintf(t, sizeof t, "BLEU %u", serial % 100); break;
            default: std::snprintf(t, sizeof t, "ROUGE %u", serial % 1000); break;
            }
        } else if (k < 55) {
            std::snprintf(t, sizeof t, "BE%02d-%07u", yy, serial);
        } else if (k < 65) {
            std::snprintf(t, sizeof t, "B-%02d-%07u", yy, serial);
        } else if (k < 75) {
            std::snprintf(t, sizeof t, "NL%02d-%07u", yy, serial);
        } else if (k < 82) {
            std::snprintf(t, sizeof t, "FR%02d-%06u", yy, serial % 1000000);
        } else if (k < 86) {
            std::snprintf(t, sizeof t, "FR %02d-%06u", yy, serial % 1000000);
        } else if (k < 89) {
            std::snprintf(t, sizeof t, "%06u-%02d F", serial % 1000000, yy);
        } else if (k < 92) {
            std::snprintf(t, sizeof t, "D%05u%02d%04u", serial % 100000, yy, serial % 10000);
        } else if (k < 95) {
            std::snprintf(t, sizeof t, "BE%02d%07u", yy, serial);
        } else if (k < 98) {
            std::snprintf(t, sizeof t, "BLEU %u", serial % 100);
        } else {
            std::snprintf(t, sizeof t, "%u", serial);
        }
        out.push_back(field(t));
    }
    return out;
}

void identities(benchmark::State &state, Mix mix)
{
    const std::vector<Field> all = fields(mix);
    size_t i = 0;
    for (auto _ : state) {
        const Field &f = all[i++ & (all.size() - 1)];
        rings::Key key = rings::identity(std::string_view(f.data(), f.size()));
        benchmark::DoNotOptimize(key);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Club(benchmark::State &state) { identities(state, Mix::Club); }
void BM_Belgian(benchmark::State &state) { identities(state, Mix::Belgian); }
void BM_Other(benchmark::State &state) { identities(state, Mix::Other); }

} // namespace

BENCHMARK(BM_Club)->Name("ring_identity_club");
BENCHMARK(BM_Belgian)->Name("ring_identity_be");
BENCHMARK(BM_Other)->Name("ring_identity_other");
BENCHMARK_MAIN();
