// libFuzzer target: any bytes as what a terminal sends, split into reads where the input says.
// Besides the sanitizers, every input is checked against what the decoder promises: the reads
// give the same keys as one read of the same bytes, no byte gives more than one key, and a
// carriage return then plain letters always come through as ENTER and those letters, whatever
// came before them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "pc/hosts/terminal/term_keys.h"

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "terminal keys: %s\n", what);
    std::abort();
}

std::vector<pc::TermInput> decodeWhole(std::string_view bytes) {
    pc::TermDecoder decoder;
    std::vector<pc::TermInput> out;
    pc::decodeTerminalBytes(decoder, bytes, out);
    return out;
}

}  // namespace

// The first bytes give the lengths of the reads (1 to 16 each, cycled); the rest is the input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t splitCount = 1 + data[0] % 8;
    if (size < 1 + splitCount) return 0;
    const std::uint8_t* splits = data + 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1 + splitCount),
                                 size - 1 - splitCount);

    const std::vector<pc::TermInput> whole = decodeWhole(bytes);
    if (whole.size() > bytes.size()) fail("more keys than bytes");

    pc::TermDecoder decoder;
    std::vector<pc::TermInput> split;
    std::size_t at = 0;
    for (std::size_t i = 0; at < bytes.size(); ++i) {
        const std::size_t length = 1 + splits[i % splitCount] % 16;
        pc::decodeTerminalBytes(decoder, bytes.substr(at, length), split);
        at += length;
    }
    if (split != whole) fail("reads give other keys than one read");

    pc::decodeTerminalBytes(decoder, "\rAB", split);
    const std::size_t n = split.size();
    if (n < 3) fail("a carriage return and two letters lost");
    const auto isChar = [](const pc::TermInput& input, std::uint8_t code) {
        return input == pc::TermInput{pc::TermInput::Kind::Key, pc::charKey(code)};
    };
    if (!isChar(split[n - 3], 13) || !isChar(split[n - 2], 'A') || !isChar(split[n - 1], 'B'))
        fail("a carriage return does not end what came before it");
    return 0;
}
