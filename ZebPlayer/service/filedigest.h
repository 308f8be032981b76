#pragma once
// SHA-256 of the update downloads, fed as the bytes arrive and once more over the finished file.
// OpenSSL's digest: several times faster than Qt's, so checking keeps pace with a fast download.
// One object per file; not shared between threads.

#include <QByteArray>
#include <QString>

#include <memory>

typedef struct evp_md_ctx_st EVP_MD_CTX;

class FileDigest {
public:
    static constexpr int kBytes = 32;

    FileDigest();
    ~FileDigest();
    FileDigest(const FileDigest &) = delete;
    FileDigest &operator=(const FileDigest &) = delete;

    void Add(const char *data, qint64 size);
    // The digest of everything added since construction or the last Reset.
    QByteArray Result() const;
    void Reset();

    // The digest and size of a whole file; false when it cannot be read.
    static bool OfFile(const QString &path, QByteArray &digest, qint64 &size);

private:
    struct Free {
        void operator()(EVP_MD_CTX *context) const;
    };
    std::unique_ptr<EVP_MD_CTX, Free> m_context;
};
