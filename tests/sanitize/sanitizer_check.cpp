// A program with one deliberate fault, chosen by its argument, for the tests that show that
// a sanitizer build stops at a finding instead of going on.
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    if (std::strcmp(argv[1], "heap-overflow") == 0) {
        auto bytes = std::make_unique<char[]>(8);
        volatile int past = 8;
        bytes[past] = 1;
        std::printf("%d\n", bytes[0]);
    } else if (std::strcmp(argv[1], "signed-overflow") == 0) {
        volatile int largest = INT_MAX;
        const int next = largest + 1;
        std::printf("%d\n", next);
    } else if (std::strcmp(argv[1], "leak") == 0) {
        // Found at the exit, which must then fail.
        volatile char* lost = new char[64];
        lost[0] = 1;
        lost = nullptr;
        return 0;
    } else {
        return 2;
    }
    std::printf("not stopped\n");
    return 0;
}
