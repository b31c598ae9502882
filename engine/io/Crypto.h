// Eng::Crypto: the cryptographic primitives of the game, client and server alike, on
// OpenSSL's EVP interface: AES-128-ECB with PKCS#7, MD5, Base64, RSA PKCS#1 v1.5,
// HMAC-SHA256 and random bytes. Keys are raw bytes here; the game's key texts live in
// src/data (AesEncryptUtil) and the build settings.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/core/Result.h"

namespace Eng {

// The big-endian components of an RSA key. A public key needs n and e; decrypting needs
// the private parts as well (d, and the CRT parts p, q, dp, dq, qi when known).
struct RsaKeyParts {
    std::string n;   // modulus
    std::string e;   // public exponent
    std::string d;   // private exponent (empty for a public key)
    std::string p;   // first prime factor
    std::string q;   // second prime factor
    std::string dp;  // d mod (p - 1)
    std::string dq;  // d mod (q - 1)
    std::string qi;  // q^-1 mod p
};

class Crypto {
public:
    // AES-128 in ECB mode with PKCS#7 padding; `key` must be 16 bytes.
    static Result<std::string> AesEncrypt(std::string_view plain, std::string_view key);
    // Inverse of AesEncrypt. Fails on a length that is not a multiple of 16 or on bad
    // padding (the usual sign of another key).
    static Result<std::string> AesDecrypt(std::string_view cipher, std::string_view key);
    // Decrypts in place: `data` becomes the plain text (shorter by the padding).
    static Status AesDecryptInPlace(std::string& data, std::string_view key);

    // The 16 raw bytes of the MD5 digest.
    static std::string Md5(std::string_view data);
    // MD5 as 32 lower-case hexadecimal digits.
    static std::string Md5Hex(std::string_view data);
    // MD5 of a file's bytes as 32 lower-case hexadecimal digits, read through one 128 KB
    // buffer (an archive of hundreds of megabytes is never held in memory). The error
    // names the file and what failed. Safe on any thread.
    static Result<std::string> Md5FileHex(const std::filesystem::path& file);
    // Lower-case hexadecimal text of raw bytes.
    static std::string Hex(std::string_view bytes);

    // Standard Base64 with "=" padding, no line breaks.
    static std::string Base64Encode(std::string_view bytes);
    // Strict standard Base64; blanks, tabs and line breaks anywhere are skipped. Fails on any
    // other character, misplaced padding or a length that is not a multiple of 4.
    static Result<std::string> Base64Decode(std::string_view text);
    // As Base64Decode, into `out` (replaced), leaving `padding` spare bytes of capacity
    // after the data so that a parser needing zeroed slack can use the buffer directly.
    static Status Base64DecodeInto(std::string_view text, std::string& out, std::size_t padding = 0);

    // Strict Base64 of `text` (no blanks skipped) written to `out`, which must hold
    // text.size() / 4 * 3 bytes; returns the bytes written. For decoding pieces of one
    // text in parallel.
    static Result<std::size_t> Base64DecodeTo(std::string_view text, char* out);
    // Decrypts `size` bytes (a multiple of 16) in place; with `padded` the PKCS#7 padding of
    // the last block is checked and removed. Returns the plain length. For decrypting
    // pieces of one text in parallel (ECB blocks are independent).
    static Result<std::size_t> AesDecryptRange(char* data, std::size_t size, std::string_view key,
                                               bool padded);

    // RSA encryption with PKCS#1 v1.5 padding under the public key (n, e).
    static Result<std::string> RsaEncrypt(std::string_view plain, const RsaKeyParts& key);
    // RSA decryption with PKCS#1 v1.5 padding under a private key.
    static Result<std::string> RsaDecrypt(std::string_view cipher, const RsaKeyParts& key);

    // HMAC-SHA256 of `data` under `key`, as 64 lower-case hexadecimal digits.
    static std::string HmacSha256Hex(std::string_view key, std::string_view data);
    // `count` bytes from the operating system's secure random source.
    static std::string RandomBytes(std::size_t count);
    // Comparison whose time does not depend on where the texts differ.
    static bool ConstantTimeEquals(std::string_view a, std::string_view b);
};

}  // namespace Eng
