// The payload cipher of the archive: AES-128 under a key derived from the
// password, in the archive's own chaining mode.
//
// Key K = RIPEMD-128(password bytes); initial vector IV = AES-128(K, 16 x 0xFF).
// Chaining, with F the feedback (IV at the start of every message):
//   encryption, per whole block P:  C = E(P ^ F), then F ^= C;
//   decryption, per whole block C:  P = D(C) ^ F, then F ^= C;
//   a final part of r < 16 bytes is XORed with the first r bytes of E(F).
// The message keeps its length. Every message starts from the same IV, so equal
// payloads under one password give equal ciphertext; there is no salt and no
// MAC: both are fixed by the archive format.
#pragma once

#include <openssl/types.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

// The error code of the cipher's own failures (its "cipher exception"), raised
// through Core::Raise.
inline constexpr int kCipherErrorCode = 3;

// One cipher object codes one payload. Constructed with an empty password it
// stays uninitialised, and coding raises kCipherErrorCode. Destruction wipes
// the key material.
class TCipher_Rijndael {
public:
    explicit TCipher_Rijndael(std::string_view password);
    ~TCipher_Rijndael();
    TCipher_Rijndael(const TCipher_Rijndael&) = delete;
    TCipher_Rijndael& operator=(const TCipher_Rijndael&) = delete;

    bool IsInitialized() const { return encryptor_ != nullptr; }

    // Encrypts count bytes from source to destination as one message; the two
    // may be the same buffer.
    void EncodeBuffer(const uint8_t* source, uint8_t* destination, size_t count);

    // The inverse of EncodeBuffer, under the same rules.
    void DecodeBuffer(const uint8_t* source, uint8_t* destination, size_t count);

private:
    void EncryptBlock(const uint8_t* in, uint8_t* out);
    void XorTail(const uint8_t* feedback, const uint8_t* source, uint8_t* destination, size_t count);

    EVP_CIPHER_CTX* encryptor_ = nullptr;
    EVP_CIPHER_CTX* decryptor_ = nullptr;
    uint8_t key_[16] = {};
    uint8_t vector_[16] = {};
};
