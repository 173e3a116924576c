/*
 * Computes both digests through OpenSSL's EVP calls and turns a refusal or an unexpected digest
 * length into one exception. The password check is an MD5 folded to 32 bits; chunk data keeps its
 * full SHA-256, made in a context the hasher owns.
 */
#include "store/Digests.h"

#include "Object/Exception.h"
#include "store/StoreFormat.h"

#include <openssl/evp.h>

namespace {

[[noreturn]] void RaiseDigestFailed() { Core::Raise(27948456, "Digest failed"); }

}  // namespace

uint32_t FoldDigest(std::span<const uint8_t, 16> digest) {
    uint32_t sum = 0;
    // Unsigned overflow wraps: the words 0xFFFFFFFF, 2, 0 and 0 give 1.
    for (int word = 0; word < 4; ++word) sum += StoreFormat::GetLE32(digest.data() + 4 * word);
    return sum;
}

uint32_t PasswordCheckValue(std::string_view password) {
    if (password.empty()) return 0;
    uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(password.data(), password.size(), digest, &length, EVP_md5(), nullptr) != 1 || length != 16)
        RaiseDigestFailed();
    return FoldDigest(std::span<const uint8_t, 16>(digest, 16));
}

ChunkHasher::ChunkHasher() : context_(EVP_MD_CTX_new()) {
    if (context_ == nullptr) RaiseDigestFailed();
}

ChunkHasher::~ChunkHasher() { EVP_MD_CTX_free(context_); }

ChunkDigest ChunkHasher::Digest(std::span<const uint8_t> data) {
    ChunkDigest digest{};
    unsigned int length = 0;
    // Initialising again discards the previous chunk's state, so one context serves every call.
    if (EVP_DigestInit_ex(context_, EVP_sha256(), nullptr) != 1 ||
        EVP_DigestUpdate(context_, data.data(), data.size()) != 1 ||
        EVP_DigestFinal_ex(context_, digest.data(), &length) != 1 || length != digest.size())
        RaiseDigestFailed();
    return digest;
}
