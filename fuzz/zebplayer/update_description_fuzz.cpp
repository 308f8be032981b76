// The update description as the update manager's reader takes it from the network.

#include <QString>

#include <cstddef>
#include <cstdint>

#include "updatedescription.h"

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The comma expression gives the static its value, so the handler is installed once, on the
    // first input.
    static const bool installed = (qInstallMessageHandler(quiet), true);
    (void)installed;
    // One byte above kMaxBytes is let through, so the reader also meets a description just over
    // its limit.
    if (size > static_cast<size_t>(UpdateDescription::kMaxBytes) + 1) return 0;
    UpdateDescription description;
    QString problem;
    UpdateDescription::Read(QByteArray(reinterpret_cast<const char *>(data), static_cast<int>(size)), description, &problem);
    for (const UpdateDescription::StickEntry &stick : description.sticks) {
        for (const UpdateDescription::StickVariant &variant : stick.variants) {
            // A variant may come without a hash, but one that is there must be a raw SHA-256
            // digest of 32 bytes; its 64-character hex text would trap.
            if (!variant.check.sha256.isEmpty() && variant.check.sha256.size() != 32) __builtin_trap();
        }
    }
    return 0;
}
