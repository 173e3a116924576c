/*
 * Encrypts and decrypts byte buffers of arbitrary length by driving OpenSSL one block at a time or
 * in batches. The constructor turns the password into a key and a starting vector, which both
 * coding calls copy into a local feedback block, so no chaining state carries over from one call
 * to the next. Encryption and decryption share XorTail for a short last part, which needs only the
 * encrypting context; the decrypting one is made on first use. OpenSSL failures leave through
 * Core::Raise.
 */
#include "codec/BlockCipher.h"

#include "Object/Exception.h"
#include "codec/Ripemd128.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kBlock = 16;

// AES-128 in ECB form is the block primitive: the chaining is ours. The
// cipher is fetched once for the process; contexts are made per object.
const EVP_CIPHER* Aes128Ecb() {
    // A failed fetch stays null for the whole process, and NewContext then raises on every call.
    static EVP_CIPHER* const cipher = EVP_CIPHER_fetch(nullptr, "AES-128-ECB", nullptr);
    return cipher;
}

EVP_CIPHER_CTX* NewContext(const uint8_t* key, bool encrypt) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // Padding must be off: otherwise decryption would hold back the last block and the callers'
    // checks of the produced length would fail.
    if (ctx == nullptr || Aes128Ecb() == nullptr ||
        EVP_CipherInit_ex(ctx, Aes128Ecb(), nullptr, key, nullptr, encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx, 0) != 1) {
        EVP_CIPHER_CTX_free(ctx);
        Core::Raise(kCipherErrorCode, "Cipher setup failed");
    }
    return ctx;
}

// Both inputs are loaded before the store, so target may be either of them, and memcpy lifts any
// alignment demand.
inline void Xor16(uint8_t* target, const uint8_t* a, const uint8_t* b) {
    uint64_t x[2], y[2];
    std::memcpy(x, a, kBlock);
    std::memcpy(y, b, kBlock);
    x[0] ^= y[0];
    x[1] ^= y[1];
    std::memcpy(target, x, kBlock);
}

}  // namespace

TCipher_Rijndael::TCipher_Rijndael(std::string_view password) {
    // The null encryptor_ left here is what IsInitialized reports.
    if (password.empty()) return;
    THash_RipeMD128::Digest digest = THash_RipeMD128::Of(password);
    std::memcpy(key_, digest.data(), sizeof key_);
    OPENSSL_cleanse(digest.data(), digest.size());
    encryptor_ = NewContext(key_, true);
    std::memset(vector_, 0xFF, sizeof vector_);
    // Needs encryptor_ in place already; the block is encrypted over itself.
    EncryptBlock(vector_, vector_);
}

TCipher_Rijndael::~TCipher_Rijndael() {
    EVP_CIPHER_CTX_free(encryptor_);
    EVP_CIPHER_CTX_free(decryptor_);
    OPENSSL_cleanse(key_, sizeof key_);
    OPENSSL_cleanse(vector_, sizeof vector_);
}

void TCipher_Rijndael::EncryptBlock(const uint8_t* in, uint8_t* out) {
    int produced = 0;
    if (EVP_EncryptUpdate(encryptor_, out, &produced, in, int(kBlock)) != 1 || produced != int(kBlock))
        Core::Raise(kCipherErrorCode, "Cipher failure");
}

// XOR undoes itself, so the same call serves both directions.
void TCipher_Rijndael::XorTail(const uint8_t* feedback, const uint8_t* source, uint8_t* destination,
                               size_t count) {
    uint8_t pad[kBlock];
    EncryptBlock(feedback, pad);
    for (size_t i = 0; i < count; ++i) destination[i] = source[i] ^ pad[i];
    OPENSSL_cleanse(pad, sizeof pad);
}

void TCipher_Rijndael::EncodeBuffer(const uint8_t* source, uint8_t* destination, size_t count) {
    if (!IsInitialized()) Core::Raise(kCipherErrorCode, "Cipher not initialized");
    uint8_t feedback[kBlock];
    std::memcpy(feedback, vector_, kBlock);
    // For count 40, whole is 32 and the tail 8; below 16 there is only a tail, and 0 writes
    // nothing.
    const size_t whole = count - count % kBlock;
    uint8_t mixed[kBlock];
    for (size_t at = 0; at < whole; at += kBlock) {
        Xor16(mixed, source + at, feedback);
        EncryptBlock(mixed, destination + at);
        // Reads the ciphertext from destination, since in an in-place call the source block is
        // already overwritten.
        Xor16(feedback, feedback, destination + at);
    }
    if (whole < count) XorTail(feedback, source + whole, destination + whole, count - whole);
    OPENSSL_cleanse(mixed, sizeof mixed);
    OPENSSL_cleanse(feedback, sizeof feedback);
}

void TCipher_Rijndael::DecodeBuffer(const uint8_t* source, uint8_t* destination, size_t count) {
    if (!IsInitialized()) Core::Raise(kCipherErrorCode, "Cipher not initialized");
    if (decryptor_ == nullptr) decryptor_ = NewContext(key_, false);
    uint8_t feedback[kBlock];
    std::memcpy(feedback, vector_, kBlock);
    const size_t whole = count - count % kBlock;
    // The feedback depends only on the ciphertext, so whole blocks decrypt as
    // one batch per piece; the piece is copied first because source and
    // destination may be the same buffer.
    constexpr size_t kPiece = 4096;
    uint8_t cipherText[kPiece];
    for (size_t at = 0; at < whole; at += kPiece) {
        // kPiece is a multiple of 16, so n is too: 10000 bytes go as 4096, 4096 and 1808.
        const size_t n = std::min(kPiece, whole - at);
        std::memcpy(cipherText, source + at, n);
        int produced = 0;
        if (EVP_DecryptUpdate(decryptor_, destination + at, &produced, cipherText, int(n)) != 1 ||
            produced != int(n))
            Core::Raise(kCipherErrorCode, "Cipher failure");
        for (size_t b = 0; b < n; b += kBlock) {
            Xor16(destination + at + b, destination + at + b, feedback);
            // Uses the saved copy, because destination now holds plaintext.
            Xor16(feedback, feedback, cipherText + b);
        }
    }
    if (whole < count) XorTail(feedback, source + whole, destination + whole, count - whole);
    OPENSSL_cleanse(feedback, sizeof feedback);
}
