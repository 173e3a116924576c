/*
 * Checks a password-keyed cipher against a reference built from plain OpenSSL AES-128. The
 * reference derives from the password the 16 bytes that the cipher is expected to XOR into the
 * first block, and the known-answer tests compare real output with them. The other tests need no
 * reference: they check round trips, repeatability, feedback between blocks and the failure of a
 * cipher without a password.
 */
#include "codec/BlockCipher.h"
#include "codec/Ripemd128.h"

#include "Object/Exception.h"
#include "TestData.h"

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using CipherBlock = std::array<uint8_t, 16>;

namespace {

// Plain AES-128 of one block, straight from the library, as the reference.
CipherBlock Aes(const THash_RipeMD128::Digest& key, const CipherBlock& in) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key.data(), nullptr);
    // One whole block goes in, so with padding off the update call alone yields all 16 bytes and
    // no final call is needed.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    CipherBlock out{};
    int n = 0;
    EVP_EncryptUpdate(ctx, out.data(), &n, in.data(), 16);
    EVP_CIPHER_CTX_free(ctx);
    return out;
}

// E_K(IV) with K = RIPEMD-128(password) and IV = E_K(16 x 0xFF).
CipherBlock EncryptedVector(const std::string& password) {
    const auto key = THash_RipeMD128::Of(password);
    CipherBlock ones;
    ones.fill(0xFF);
    // The inner call makes the IV, the outer one encrypts it.
    return Aes(key, Aes(key, ones));
}

// Takes data by value, so the caller's plaintext survives the in-place encoding, and builds a new
// cipher each time, so no feedback carries over between calls.
std::vector<uint8_t> Encode(const std::string& password, std::vector<uint8_t> data) {
    TCipher_Rijndael cipher(password);
    cipher.EncodeBuffer(data.data(), data.data(), data.size());
    return data;
}

}  // namespace

// XOR with zeros leaves the pad itself as the output.
TEST(BlockCipher, ZeroBlockEncryptsToTheEncryptedVector) {
    const std::vector<uint8_t> zero(16, 0);
    const CipherBlock expected = EncryptedVector("secret");
    EXPECT_EQ(Encode("secret", zero), std::vector<uint8_t>(expected.begin(), expected.end()));
}

TEST(BlockCipher, ShortMessageIsXoredWithTheEncryptedVector) {
    const std::vector<uint8_t> message = CodecTest::BytesOf("hello");
    const CipherBlock pad = EncryptedVector("secret");
    std::vector<uint8_t> expected(5);
    for (int i = 0; i < 5; ++i) expected[i] = message[i] ^ pad[i];
    EXPECT_EQ(Encode("secret", message), expected);
}

TEST(BlockCipher, RoundTripsKeepTheLength) {
    // Lengths on both sides of the 16-byte block edges; 4101 is 256 blocks and 5 bytes over, 10000
    // exactly 625 blocks.
    for (const size_t length : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 4096u + 5u, 10000u}) {
        const std::vector<uint8_t> plain = CodecTest::Random(length, uint32_t(length));
        std::vector<uint8_t> coded = Encode("pw", plain);
        ASSERT_EQ(coded.size(), length);
        // Two empty buffers would compare equal.
        if (length > 0) {
            EXPECT_NE(coded, plain) << length;
        }
        // Separate source and destination give the same as in place.
        std::vector<uint8_t> apart(length);
        TCipher_Rijndael(std::string("pw")).EncodeBuffer(plain.data(), apart.data(), length);
        EXPECT_EQ(apart, coded);
        TCipher_Rijndael decoder("pw");
        decoder.DecodeBuffer(coded.data(), coded.data(), length);
        EXPECT_EQ(coded, plain) << length;
    }
}

TEST(BlockCipher, SamePasswordSameCiphertextAndFeedbackChangesPerBlock) {
    const std::vector<uint8_t> plain(64, 0x41);  // four equal blocks
    const std::vector<uint8_t> a = Encode("pw", plain);
    EXPECT_EQ(a, Encode("pw", plain));
    EXPECT_NE(a, Encode("pW", plain));
    // Each later block is compared with the first only; i = 3 takes bytes 48 to 63.
    for (int i = 1; i < 4; ++i)
        EXPECT_NE(std::vector<uint8_t>(a.begin(), a.begin() + 16), std::vector<uint8_t>(a.begin() + 16 * i, a.begin() + 16 * i + 16));
}

TEST(BlockCipher, LongPasswordStillKeysThroughTheDigest) {
    const std::string longPassword(200, 'p');
    const CipherBlock expected = EncryptedVector(longPassword);
    EXPECT_EQ(Encode(longPassword, std::vector<uint8_t>(16, 0)), std::vector<uint8_t>(expected.begin(), expected.end()));
}

TEST(BlockCipher, UninitialisedCipherRaisesCode3) {
    TCipher_Rijndael cipher("");
    EXPECT_FALSE(cipher.IsInitialized());
    uint8_t byte = 0;
    try {
        cipher.EncodeBuffer(&byte, &byte, 1);
        FAIL() << "no failure";
    } catch (const Core::Exception& e) {
        // rfind from position 0 matches only a prefix, so "13," would not pass.
        EXPECT_EQ(e.Message().rfind("3,", 0), 0u) << e.Message();
    }
}
