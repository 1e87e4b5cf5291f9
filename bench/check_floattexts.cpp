// Checks the float-text routines of common/numbers.h on every single-precision value of
// 2^-9 <= |x| < 2^22 (520 093 696 values, both signs) against the general conversions of
// the C++ library:
//   appendexactdecimal  the text std::to_chars writes (fixed, shortest), which
//                       std::from_chars reads back as the value
//   readexactvalue      kind number, the number strtold reads from that text (all 80 bits),
//                       its single-precision value the float that number rounds to
//   readsinglevalue     kind number and the same single-precision value
//   putfixedna          (with --fixed) the text std::to_chars writes with 0 to 6 decimals,
//                       with the "NA" rule, for widths 0 and 7
// and prints the values checked and the disagreements of each routine.
//
// Usage: quorvel_check_floattexts [--fixed] [--threads N] [--from E --to E]
//   --fixed       also check the fixed formatter (about eight times longer)
//   --threads N   worker threads (default: the hardware's)
//   --from/--to   the binades 2^E checked, from E to E - 1 (default -9 and 22)
// Exit status 0 when every value agrees, 1 otherwise. Built with the benchmarks, not run
// by ctest: a full run takes minutes.
#include <atomic>
#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/numbers.h"
#include "common/starfields.h"

using namespace quorvel;

namespace {

struct counts {
    std::uint64_t values = 0, texts = 0, exact = 0, single = 0, fixed = 0;
    std::uint32_t first = 0;  // bits of the first value that disagrees, 0 for none
};

void note(counts& c, std::uint64_t& bad, std::uint32_t bits) {
    if (bad++ == 0 && c.first == 0) c.first = bits;
}

// fixedna by std::to_chars of the value alone, written at out.
std::string_view referencefixedna(float value, int w, int d, char* out) {
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, d);
    std::string_view t(text, static_cast<std::size_t>(r.ptr - text));
    if (t[0] == '-' && t.find_first_of("123456789") == std::string_view::npos) t.remove_prefix(1);
    if (t.find("9999") != std::string_view::npos) {
        std::memcpy(out, "NA", 2);
        return {out, 2};
    }
    const std::size_t pad = static_cast<int>(t.size()) < w ? w - t.size() : 0;
    std::memset(out, ' ', pad);
    std::memcpy(out + pad, t.data(), t.size());
    return {out, pad + t.size()};
}

void check(float v, bool fixed, counts& c) {
    const auto bits = std::bit_cast<std::uint32_t>(v);
    ++c.values;
    char reference[512];
    const auto r =
        std::to_chars(reference, reference + sizeof reference, v, std::chars_format::fixed);
    const std::string_view text(reference, static_cast<std::size_t>(r.ptr - reference));
    char got[512];
    const std::string_view ours(
        got, static_cast<std::size_t>(appendexactdecimal(v, got, got + sizeof got) - got));
    float back = 0.0f;
    std::from_chars(text.data(), text.data() + text.size(), back);
    if (ours != text || std::bit_cast<std::uint32_t>(back) != bits) note(c, c.texts, bits);

    *r.ptr = '\0';
    const long double number = std::strtold(reference, nullptr);
    const auto rounded = static_cast<float>(number);
    fieldvalue exact, single;
    readexactvalue(v, exact);
    if (exact.kind != fieldkind::number || std::memcmp(&exact.number, &number, 10) != 0 ||
        std::bit_cast<std::uint32_t>(exact.value) != std::bit_cast<std::uint32_t>(rounded)) {
        note(c, c.exact, bits);
    }
    readsinglevalue(v, single);
    if (single.kind != fieldkind::number ||
        std::bit_cast<std::uint32_t>(single.value) != std::bit_cast<std::uint32_t>(rounded) ||
        rounded != v) {
        note(c, c.single, bits);
    }
    if (fixed) {
        for (int d = 0; d <= 6; ++d) {
            for (const int w : {0, 7}) {
                char mine[maxfloatfixedna], theirs[64];
                const std::string_view a(
                    mine, static_cast<std::size_t>(putfixedna(mine, v, w, d) - mine));
                if (a != referencefixedna(v, w, d, theirs)) note(c, c.fixed, bits);
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool fixed = false;
    unsigned threads = std::thread::hardware_concurrency();
    int from = -9, to = 22;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--fixed") {
            fixed = true;
        } else if (a == "--threads" && i + 1 < argc) {
            threads = static_cast<unsigned>(std::atoi(argv[++i]));
        } else if (a == "--from" && i + 1 < argc) {
            from = std::atoi(argv[++i]);
        } else if (a == "--to" && i + 1 < argc) {
            to = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--fixed] [--threads N] [--from E --to E]\n", argv[0]);
            return 2;
        }
    }
    if (threads == 0) threads = 1;
    if (from < -126 || to > 128 || from >= to) {
        std::fprintf(stderr, "%s: binades from 2^-126 to 2^128, --from below --to\n", argv[0]);
        return 2;
    }
    // The positive values' bits run from 2^from to 2^to; each is checked with both signs.
    const auto lo = static_cast<std::uint32_t>(from + 127) << 23;
    const auto hi = static_cast<std::uint32_t>(to + 127) << 23;
    constexpr std::uint32_t block = 1u << 16;
    std::atomic<std::uint32_t> next{lo};
    std::vector<counts> results(threads);
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            counts& c = results[t];
            for (;;) {
                const std::uint32_t begin = next.fetch_add(block);
                if (begin >= hi) break;
                const std::uint32_t end = hi - begin < block ? hi : begin + block;
                for (std::uint32_t bits = begin; bits < end; ++bits) {
                    check(std::bit_cast<float>(bits), fixed, c);
                    check(std::bit_cast<float>(bits | 0x80000000u), fixed, c);
                }
            }
        });
    }
    for (std::thread& w : workers) w.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    counts total;
    for (const counts& c : results) {
        total.values += c.values;
        total.texts += c.texts;
        total.exact += c.exact;
        total.single += c.single;
        total.fixed += c.fixed;
        if (total.first == 0) total.first = c.first;
    }
    std::printf("values 2^%d <= |x| < 2^%d: %llu checked in %.1f s on %u threads\n", from, to,
                static_cast<unsigned long long>(total.values), seconds, threads);
    std::printf("appendexactdecimal differs from std::to_chars: %llu\n",
                static_cast<unsigned long long>(total.texts));
    std::printf("readexactvalue differs from strtold of the text: %llu\n",
                static_cast<unsigned long long>(total.exact));
    std::printf("readsinglevalue differs from the text's value: %llu\n",
                static_cast<unsigned long long>(total.single));
    if (fixed) {
        std::printf("putfixedna differs from std::to_chars (d 0 to 6, w 0 and 7): %llu\n",
                    static_cast<unsigned long long>(total.fixed));
    }
    const bool agree = total.texts + total.exact + total.single + total.fixed == 0;
    if (!agree) {
        std::printf("first value that differs: %a (bits %08x)\n",
                    static_cast<double>(std::bit_cast<float>(total.first)), total.first);
    }
    return agree ? 0 : 1;
}
