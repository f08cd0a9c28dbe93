#include "common/Md5.h"

#include <openssl/evp.h>

#include <array>
#include <memory>
#include <stdexcept>

namespace velmora {

namespace {

struct DigestContextDeleter
{
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};

struct DigestDeleter
{
    void operator()(EVP_MD *digest) const { EVP_MD_free(digest); }
};

} // namespace

std::string Md5Hex(std::string_view bytes)
{
    // Fetched once: looking the algorithm up in OpenSSL's providers on every call costs more
    // than hashing a request. One context per thread, reused.
    static const std::unique_ptr<EVP_MD, DigestDeleter> md5(EVP_MD_fetch(nullptr, "MD5", nullptr));
    thread_local const std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context(EVP_MD_CTX_new());
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (!md5 || !context || EVP_DigestInit_ex2(context.get(), md5.get(), nullptr) != 1
        || EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1
        || EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1) {
        throw std::runtime_error("MD5 digest failed");
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string hex(std::size_t{2} * length, '0');
    for (std::size_t i = 0; i < length; ++i) {
        hex[2 * i] = kHex[digest[i] >> 4];
        hex[2 * i + 1] = kHex[digest[i] & 0x0F];
    }
    return hex;
}

} // namespace velmora
