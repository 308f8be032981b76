// DVB text from the service information: both forms of DvbStringToQString, the terminated form
// play-list entries keep of a service name, and the ISO/IEC 6937 converter with small and large
// output areas, every buffer exactly as large as it claims.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "dvbtext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4096) return 0;
    // Without a terminator behind it: the length form must stay inside.
    const std::vector<char> field(data, data + size);
    DvbStringToQString(field.data(), static_cast<int>(field.size()));
    // Entries read their name up to the first NUL: none may stand inside it.
    if (TerminatedServiceName(field.data(), static_cast<int>(field.size())).contains('\0')) std::abort();

    std::vector<char> text(data, data + size);
    text.push_back('\0');
    DvbStringToQString(text.data());

    const auto *input = reinterpret_cast<const unsigned char *>(text.data());
    for (int outputSize : {0, 1, 2, 3, 4, 5, 6, 7, 8, static_cast<int>(size) * 3 + 1}) {
        std::vector<unsigned char> output(static_cast<size_t>(outputSize));
        const int written = ConvertIso6937ToUtf8(input, output.data(), outputSize);
        if (written < 0 || (written > 0 && (written >= outputSize || output[static_cast<size_t>(written)] != 0))) {
            std::abort();
        }
    }
    return 0;
}
