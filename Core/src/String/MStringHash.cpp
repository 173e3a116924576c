// Hash texts over OpenSSL's MD5. The algorithm is fetched once; every digest
// has a context of its own, so threads need no lock.
#include "String/MString.h"

#include "Object/Exception.h"

#include <openssl/evp.h>

#include <array>
#include <memory>
#include <string>

namespace Core {

namespace {

constexpr int kHashCode = 70960503;
constexpr std::string_view kTag = "{H08A3E201:";
constexpr int kDigestBytes = 16;

// The MD5 algorithm of the default provider; never released, so that a digest
// taken during exit still finds it.
const EVP_MD* Md5() {
    static const EVP_MD* md5 = [] {
        EVP_MD* fetched = EVP_MD_fetch(nullptr, "MD5", nullptr);
        // No system call failed here, so no system text belongs in the message.
        if (fetched == nullptr) Raise(99820442, "CryptAcquireContext failed");
        return fetched;
    }();
    return md5;
}

// The 16 bytes of the MD5 digest of bytes.
std::array<unsigned char, kDigestBytes> Md5Digest(std::string_view bytes) {
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), Md5(), nullptr) != 1) throw Exception("CryptCreateHash failed");
    std::array<unsigned char, kDigestBytes> digest{};
    unsigned int size = 0;
    if (EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1 ||
        EVP_DigestFinal_ex(context.get(), digest.data(), &size) != 1 || size != digest.size())
        throw Exception("CryptHashData failed");
    return digest;
}

}  // namespace

MString MString::Hash() const {
    return Guarded(kHashCode, [&] {
        std::string hash(kTag);
        for (const unsigned char b : Md5Digest(view())) {
            hash += static_cast<char>(0x30 + (b & 0x1F));
            hash += static_cast<char>(0x30 + ((b << 4) & 0x1F));
        }
        hash += '}';
        return MString(std::string_view(hash));
    });
}

bool MString::IsHash() const {
    return Guarded(kHashCode, [&] { return view().starts_with(kTag); });
}

}  // namespace Core
