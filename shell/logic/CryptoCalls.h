/*
 * Routes the OpenSSL calls used for update signatures through libcrypto, which is opened lazily;
 * each macro below maps a function name onto K9_LAZY with the Crypto library.
 */
#pragma once
// libcrypto, opened at the first update signature checked.

#include "LazyLibrary.h"

#include <openssl/evp.h>

namespace k9lazy {
inline const TLibrary Crypto{K9_SONAME_CRYPTO, "the cryptography library"};
}

#define EVP_DigestVerify K9_LAZY(k9lazy::Crypto, EVP_DigestVerify)
#define EVP_DigestVerifyInit K9_LAZY(k9lazy::Crypto, EVP_DigestVerifyInit)
#define EVP_MD_CTX_free K9_LAZY(k9lazy::Crypto, EVP_MD_CTX_free)
#define EVP_MD_CTX_new K9_LAZY(k9lazy::Crypto, EVP_MD_CTX_new)
#define EVP_PKEY_free K9_LAZY(k9lazy::Crypto, EVP_PKEY_free)
#define EVP_PKEY_new_raw_public_key K9_LAZY(k9lazy::Crypto, EVP_PKEY_new_raw_public_key)
