/*
 * Computes SHA-256 over data handed over in pieces or over a whole file. The constructor starts
 * the context, Add feeds it, and Result may be asked at any point in between; Reset starts over.
 * OfFile takes the same path with an object of its own.
 */
#include "filedigest.h"

#include <QFile>

#include <openssl/evp.h>

namespace {

constexpr qint64 kReadChunk = 1 << 20;

}  // namespace

void FileDigest::Free::operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }

FileDigest::FileDigest() : m_context(EVP_MD_CTX_new()) { Reset(); }

FileDigest::~FileDigest() = default;

void FileDigest::Reset() { EVP_DigestInit_ex(m_context.get(), EVP_sha256(), nullptr); }

void FileDigest::Add(const char *data, qint64 size) {
    // A negative size would turn into a huge one in the cast to size_t.
    if (size > 0) EVP_DigestUpdate(m_context.get(), data, static_cast<size_t>(size));
}

QByteArray FileDigest::Result() const {
    // Finishing ends a context: a copy finishes, so more can still be added.
    std::unique_ptr<EVP_MD_CTX, Free> copy(EVP_MD_CTX_new());
    QByteArray digest(kBytes, '\0');
    unsigned int length = 0;
    if (!copy || EVP_MD_CTX_copy_ex(copy.get(), m_context.get()) != 1 ||
        EVP_DigestFinal_ex(copy.get(), reinterpret_cast<unsigned char *>(digest.data()), &length) != 1 ||
        length != kBytes) {
        return QByteArray();
    }
    return digest;
}

// An empty file succeeds with size 0 and the digest of no data. After a read error digest is
// untouched, but size already holds the bytes read so far, so both count only when true is
// returned.
bool FileDigest::OfFile(const QString &path, QByteArray &digest, qint64 &size) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    FileDigest hash;
    QByteArray chunk(static_cast<int>(kReadChunk), Qt::Uninitialized);
    size = 0;
    for (;;) {
        const qint64 n = file.read(chunk.data(), kReadChunk);
        if (n < 0) return false;
        if (n == 0) break;
        hash.Add(chunk.constData(), n);
        size += n;
    }
    digest = hash.Result();
    return !digest.isEmpty();
}
