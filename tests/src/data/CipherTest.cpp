// The payload cipher, the RSA helper, the crypto primitives and development login tokens.
#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include "engine/io/Crypto.h"
#include "engine/io/DevLoginToken.h"
#include "src/data/AesEncryptUtil.h"
#include "src/data/RsaUtils.h"

namespace {

// Tests the ciphers, the encodings and the login token signing through their public calls, by
// round trip, by damaged input and against fixed vectors. The AES tests encrypt with one of the
// two class keys and hand the result, whole or altered, to the checked Decrypt, the tolerant
// one-argument Decrypt or DecryptToBuffer. The RSA test generates its own key and writes it as XML
// with Bn, which relies on the Base64 encoder tested further up. The tests share no state and can
// run in any order.
TEST(AesEncryptUtil, RoundTripsTextWithEitherKey) {
    // The lengths are chosen around the 16-byte AES block: one byte, a text that fills a block and
    // leaves no room for padding, and 100000 bytes, which is 6250 full blocks.
    const std::string texts[] = {"a", "exactly 16 bytes", "{\"title\":\"夜里的钟声\",\"n\":1}",
                                 "中文 mixed with ASCII and 😀", std::string(100000, 'x')};
    for (const char* key : {AesEncryptUtil::Key, AesEncryptUtil::LoginKey}) {
        for (const std::string& text : texts) {
            std::string cipher = AesEncryptUtil::Encrypt(text, key);
            auto plain = AesEncryptUtil::Decrypt(cipher, key);
            // A fatal assert, because the next line dereferences the result and a failed one holds
            // no text.
            ASSERT_TRUE(plain.ok()) << plain.error();
            EXPECT_EQ(*plain, text);
            // No IV, no salt: the same text always gives the same cipher text.
            EXPECT_EQ(AesEncryptUtil::Encrypt(text, key), cipher);
        }
    }
}

TEST(AesEncryptUtil, DecryptFailsOnBadInputAndEmptyIsEmpty) {
    std::string good = AesEncryptUtil::Encrypt("secret text", AesEncryptUtil::Key);
    EXPECT_EQ(AesEncryptUtil::Decrypt("", AesEncryptUtil::Key).value(), "");
    EXPECT_FALSE(AesEncryptUtil::Decrypt("not base64 at all!", AesEncryptUtil::Key).ok());
    EXPECT_FALSE(AesEncryptUtil::Decrypt(good, AesEncryptUtil::LoginKey).ok());  // other key: bad padding
    // "secret text" is 11 bytes, so it encrypts to one 16-byte block, or 24 Base64 characters.
    // Without the last four, 20 characters remain: still well-formed Base64, but only 15 bytes and
    // so no whole block.
    EXPECT_FALSE(AesEncryptUtil::Decrypt(good.substr(0, good.size() - 4), AesEncryptUtil::Key).ok());
    // Line breaks and blanks inside the text are skipped.
    std::string wrapped = good.substr(0, 8) + "\r\n " + good.substr(8) + "\n";
    EXPECT_EQ(AesEncryptUtil::Decrypt(wrapped, AesEncryptUtil::Key).value(), "secret text");
}

TEST(AesEncryptUtil, TolerantDecryptPassesPlainJsonAndSwallowsErrors) {
    // The one-argument form returns a plain string and passes JSON text through undecrypted.
    // Failed decryption and empty input both come back empty, so a caller that must tell them
    // apart needs the form with a key.
    EXPECT_EQ(AesEncryptUtil::Decrypt(std::string_view("{\"a\":1}")), "{\"a\":1}");
    EXPECT_EQ(AesEncryptUtil::Decrypt(std::string_view("")), "");
    EXPECT_EQ(AesEncryptUtil::Decrypt(std::string_view("%%%")), "");
    // The view points into the temporary string that Encrypt returns. That string lives until the
    // end of the full expression, so it is still there while Decrypt reads it.
    EXPECT_EQ(AesEncryptUtil::Decrypt(std::string_view(AesEncryptUtil::Encrypt("[1]", AesEncryptUtil::Key))),
              "[1]");
}

TEST(AesEncryptUtil, Md5SumIsLowerCaseHexWithLeadingZeros) {
    EXPECT_EQ(AesEncryptUtil::Md5Sum(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(AesEncryptUtil::Md5Sum("a"), "0cc175b9c0f1b6a831c399e269772661");  // first byte below 16
    EXPECT_EQ(AesEncryptUtil::Md5Sum("中文"), "a7bac2239fcdcb3a067903d8077c4a07");
    // GetHash gives the 16 raw digest bytes, where Md5Sum gives 32 hex characters.
    EXPECT_EQ(AesEncryptUtil::GetHash("a").size(), 16u);
}

// Blanks and line breaks are dropped before the groups of four are judged, so " T W\nF u " reads
// as "TWFu". The refused texts are a group of three, too little padding, too much padding, data
// after a padded group, data after a pad inside a group, and a character outside the alphabet.
TEST(Crypto, Base64DecoderIsStrict) {
    struct Case {
        const char* text;
        bool ok;
        // Compared only for accepted texts; refused ones leave it empty.
        const char* bytes;
    } cases[] = {
        {"TWFu", true, "Man"}, {"TWE=", true, "Ma"}, {"TQ==", true, "M"}, {" T W\nF u ", true, "Man"},
        {"TWF", false, ""},    {"TQ=", false, ""},   {"T===", false, ""}, {"TQ==TWFu", false, ""},
        {"TW=u", false, ""},   {"TWF*", false, ""},  {"", true, ""},
    };
    for (const auto& c : cases) {
        auto r = Eng::Crypto::Base64Decode(c.text);
        EXPECT_EQ(r.ok(), c.ok) << c.text;
        // Both flags are needed: if a text expected to decode is refused, the check above reports
        // it and the missing value is not read.
        if (c.ok && r.ok()) {
            EXPECT_EQ(*r, c.bytes) << c.text;
        }
    }
    EXPECT_EQ(Eng::Crypto::Base64Encode("Ma"), "TWE=");
}

TEST(Crypto, HmacSha256MatchesTheReferenceVector) {
    EXPECT_EQ(Eng::Crypto::HmacSha256Hex("Jefe", "what do ya want for nothing?"),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    EXPECT_EQ(Eng::Crypto::RandomBytes(32).size(), 32u);
    // Two draws of 16 bytes match by chance once in 2^128 runs, so this does not make the test
    // flaky.
    EXPECT_NE(Eng::Crypto::RandomBytes(16), Eng::Crypto::RandomBytes(16));
}

TEST(DevLoginToken, SignsAndChecksTokens) {
    auto token = Eng::DevLoginToken::Make("测试玩家");
    ASSERT_TRUE(token.ok());
    EXPECT_EQ(token->kid.size(), 32u);
    // The MAC covers the kid directly followed by the name, keyed with the development secret.
    // Changing either one invalidates it, which the two refusals below check one at a time.
    EXPECT_EQ(token->macKey,
              Eng::Crypto::HmacSha256Hex(BuildSettings::DEV_LOGIN_SECRET, token->kid + "测试玩家"));
    EXPECT_TRUE(Eng::DevLoginToken::Check(token->kid, "测试玩家", token->macKey));
    EXPECT_FALSE(Eng::DevLoginToken::Check(token->kid, "别人", token->macKey));
    EXPECT_FALSE(Eng::DevLoginToken::Check("other", "测试玩家", token->macKey));
    EXPECT_FALSE(Eng::DevLoginToken::CheckWith("", token->kid, "测试玩家", token->macKey));  // off
}

// Returns one number of the key as Base64 of its big-endian bytes, the form the XML elements take.
// The name must be a parameter that the key holds.
std::string Bn(const EVP_PKEY* key, const char* name) {
    // Starting from null makes OpenSSL allocate the number, which this function then owns and must
    // free.
    BIGNUM* bn = nullptr;
    EVP_PKEY_get_bn_param(key, name, &bn);
    // BN_num_bytes is the length without leading zeros, exactly what BN_bn2bin writes. The usual
    // exponent 65537 takes three bytes, 01 00 01, and becomes "AQAB".
    std::string bytes(BN_num_bytes(bn), '\0');
    BN_bn2bin(bn, reinterpret_cast<unsigned char*>(bytes.data()));
    BN_free(bn);
    return Eng::Crypto::Base64Encode(bytes);
}

TEST(RsaUtils, EncryptsWithXmlPublicKeyAndDecryptsWithXmlPrivateKey) {
    EVP_PKEY* key = EVP_RSA_gen(1024);
    ASSERT_NE(key, nullptr);
    std::string pub = "<RSAKeyValue><Modulus>" + Bn(key, OSSL_PKEY_PARAM_RSA_N) + "</Modulus><Exponent>" +
                      Bn(key, OSSL_PKEY_PARAM_RSA_E) + "</Exponent></RSAKeyValue>";
    // The private form repeats the modulus and exponent and adds the primes, the CRT values and D.
    // The public form above lacks these, which is why decrypting with it must fail.
    std::string priv =
        "<RSAKeyValue><Modulus>" + Bn(key, OSSL_PKEY_PARAM_RSA_N) + "</Modulus><Exponent>" +
        Bn(key, OSSL_PKEY_PARAM_RSA_E) + "</Exponent><P>" + Bn(key, OSSL_PKEY_PARAM_RSA_FACTOR1) + "</P><Q>" +
        Bn(key, OSSL_PKEY_PARAM_RSA_FACTOR2) + "</Q><DP>" + Bn(key, OSSL_PKEY_PARAM_RSA_EXPONENT1) +
        "</DP><DQ>" + Bn(key, OSSL_PKEY_PARAM_RSA_EXPONENT2) + "</DQ><InverseQ>" +
        Bn(key, OSSL_PKEY_PARAM_RSA_COEFFICIENT1) + "</InverseQ><D>" + Bn(key, OSSL_PKEY_PARAM_RSA_D) +
        "</D></RSAKeyValue>";
    // The XML strings hold copies of the numbers, so the key is no longer needed from here on.
    EVP_PKEY_free(key);
    auto cipher = RsaUtils::EncryptWith(pub, "密码 pass");
    ASSERT_TRUE(cipher.ok()) << cipher.error();
    // An RSA cipher text is as long as the modulus: 1024 bits make 128 bytes, however short the
    // message is.
    EXPECT_EQ(Eng::Crypto::Base64Decode(*cipher)->size(), 128u);
    auto plain = RsaUtils::RSADecrypt(priv, *cipher);
    ASSERT_TRUE(plain.ok()) << plain.error();
    EXPECT_EQ(*plain, "密码 pass");
    EXPECT_FALSE(RsaUtils::RSADecrypt(pub, *cipher).ok());  // no private part
    EXPECT_FALSE(RsaUtils::EncryptWith("", "x").ok());      // no key: off
}

TEST(RsaUtils, Base64InANamedEncoding) {
    // In GBK the two characters are the four bytes D6 D0 CE C4, hence the "==" at the end. UTF-8
    // would give six bytes and no padding.
    EXPECT_EQ(RsaUtils::EncodeBase64("GBK", "中文"), "1tDOxA==");
    EXPECT_EQ(RsaUtils::DecodeBase64("GBK", "1tDOxA=="), "中文");
    EXPECT_EQ(RsaUtils::EncodeBase64("UTF-8", "abc"), "YWJj");
    EXPECT_EQ(RsaUtils::EncodeBase64("NO-SUCH-ENCODING", "中文"),
              "中文");  // conversion fails: the text itself
    // The encoding exists here but cannot hold these characters, and the result is the same
    // fallback as for an unknown encoding.
    EXPECT_EQ(RsaUtils::EncodeBase64("ASCII", "中文"), "中文");
    // Text that is not Base64 also comes back unchanged, so the result alone does not show whether
    // decoding took place.
    EXPECT_EQ(RsaUtils::DecodeBase64("GBK", "@@@"), "@@@");
}

}  // namespace

namespace {

TEST(AesEncryptUtil, LargeTextsDecryptInPiecesLikeSmallOnes) {
    std::string text;
    // Runs until the text reaches 6 MiB. The running number makes the lines differ, so swapped or
    // repeated pieces would show in the comparison.
    for (int i = 0; text.size() < (6u << 20); ++i) text += "第" + std::to_string(i) + "行：夜里的钟声。\n";
    std::string cipher = AesEncryptUtil::Encrypt(text, AesEncryptUtil::Key);
    // The cut case keeps an odd number of characters, so its last Base64 group is incomplete. The
    // bad character replaces another one, so the length stays right and only its content can give
    // it away.
    struct Case {
        const char* name;
        std::string input;
        bool ok;
    } cases[] = {
        {"whole", cipher, true},
        {"trailing line break", cipher + "\r\n", true},
        {"wrapped lines", cipher.substr(0, 1000) + "\n" + cipher.substr(1000), true},
        {"other key", AesEncryptUtil::Encrypt(text, AesEncryptUtil::LoginKey), false},
        {"cut in the middle", cipher.substr(0, cipher.size() / 2 + 3), false},
        {"bad character inside", cipher.substr(0, 3000000) + "*" + cipher.substr(3000001), false},
    };
    for (const auto& c : cases) {
        std::string out;
        auto st = AesEncryptUtil::DecryptToBuffer(c.input, AesEncryptUtil::Key, out, 64);
        EXPECT_EQ(st.ok(), c.ok) << c.name;
        if (c.ok && st.ok()) {
            // Compared as a bool so that a mismatch does not print megabytes of text.
            EXPECT_TRUE(out == text) << c.name;
            // The last argument of DecryptToBuffer asks for spare room: the caller can use 64
            // bytes past the text without a reallocation.
            EXPECT_GE(out.capacity(), out.size() + 64) << c.name;
        }
    }
}

}  // namespace
