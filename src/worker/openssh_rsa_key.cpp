#include "worker/openssh_rsa_key.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>

#include <cctype>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

const std::string begin_line = "-----BEGIN OPENSSH PRIVATE KEY-----";
const std::string end_line = "-----END OPENSSH PRIVATE KEY-----";
const std::string magic("openssh-key-v1\0", 15);

struct Deleter {
  void operator()(BIGNUM* number) const { BN_clear_free(number); }
  void operator()(BN_CTX* context) const { BN_CTX_free(context); }
  void operator()(OSSL_PARAM_BLD* builder) const { OSSL_PARAM_BLD_free(builder); }
  void operator()(OSSL_PARAM* params) const { OSSL_PARAM_free(params); }
  void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
  void operator()(BIO* bio) const { BIO_free(bio); }
};
using Number = std::unique_ptr<BIGNUM, Deleter>;

// Bytes of private key material, wiped when they go.
class Secret {
 public:
  Secret() = default;
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  ~Secret() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
  std::string bytes;
};

// The fields of an SSH wire-format blob, read front to back within bounds.
class BlobReader {
 public:
  explicit BlobReader(const std::string& blob) : blob_(blob) {}

  bool skip(std::size_t size) {
    if (size > blob_.size() - offset_) return false;
    offset_ += size;
    return true;
  }
  bool u32(uint32_t& value) {
    if (blob_.size() - offset_ < 4) return false;
    value = 0;
    for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(blob_[offset_++]);
    return true;
  }
  // A length-prefixed string; `data` points into the blob.
  bool string(const char*& data, std::size_t& size) {
    uint32_t length = 0;
    if (!u32(length) || length > blob_.size() - offset_) return false;
    data = blob_.data() + offset_;
    size = length;
    offset_ += length;
    return true;
  }
  bool string_is(const std::string& expected) {
    const char* data = nullptr;
    std::size_t size = 0;
    return string(data, size) && std::string(data, size) == expected;
  }
  Number mpint() {
    const char* data = nullptr;
    std::size_t size = 0;
    if (!string(data, size) || size == 0 || (data[0] & 0x80) != 0) return nullptr;
    return Number(BN_bin2bn(reinterpret_cast<const unsigned char*>(data), static_cast<int>(size),
                            nullptr));
  }

 private:
  const std::string& blob_;
  std::size_t offset_ = 0;
};

// The base64 text between the armour lines, decoded; false when it is not
// there or not base64.
bool decode_armour(const std::string& text, Secret& blob) {
  const std::size_t begin = text.find(begin_line);
  const std::size_t end = text.find(end_line);
  if (begin == std::string::npos || end == std::string::npos || end < begin) return false;
  Secret base64;
  base64.bytes.reserve(end - begin);  // no copies left behind by growing
  for (std::size_t i = begin + begin_line.size(); i < end; ++i) {
    if (!std::isspace(static_cast<unsigned char>(text[i]))) base64.bytes.push_back(text[i]);
  }
  if (base64.bytes.empty() || base64.bytes.size() % 4 != 0) return false;
  blob.bytes.resize(base64.bytes.size() / 4 * 3);
  const int size = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(&blob.bytes[0]),
                                   reinterpret_cast<const unsigned char*>(base64.bytes.data()),
                                   static_cast<int>(base64.bytes.size()));
  if (size < 0) return false;
  std::size_t padding = 0;
  while (padding < 2 && base64.bytes[base64.bytes.size() - 1 - padding] == '=') ++padding;
  blob.bytes.resize(static_cast<std::size_t>(size) - padding);
  return true;
}

// Whether the CRT parameters sign as n, e and d do: libssh used only those,
// so a file damaged elsewhere must not start failing now.
bool consistent(const BIGNUM* n, const BIGNUM* e, const BIGNUM* p, const BIGNUM* q,
                const BIGNUM* iqmp, const BIGNUM* p1, const BIGNUM* q1, const BIGNUM* dmp1,
                const BIGNUM* dmq1, BN_CTX* context) {
  const Number product(BN_new());
  if (!product || BN_mul(product.get(), p, q, context) != 1 || BN_cmp(product.get(), n) != 0) {
    return false;
  }
  const auto is_one = [&](const BIGNUM* a, const BIGNUM* b, const BIGNUM* modulus) {
    return BN_mod_mul(product.get(), a, b, modulus, context) == 1 && BN_is_one(product.get());
  };
  return is_one(q, iqmp, p) && is_one(e, dmp1, p1) && is_one(e, dmq1, q1);
}

std::string pem_of(const std::vector<std::pair<const char*, const BIGNUM*>>& parameters) {
  const std::unique_ptr<OSSL_PARAM_BLD, Deleter> builder(OSSL_PARAM_BLD_new());
  if (!builder) return "";
  for (const auto& parameter : parameters) {
    if (OSSL_PARAM_BLD_push_BN(builder.get(), parameter.first, parameter.second) != 1) return "";
  }
  const std::unique_ptr<OSSL_PARAM, Deleter> params(OSSL_PARAM_BLD_to_param(builder.get()));
  const std::unique_ptr<EVP_PKEY_CTX, Deleter> context(
      EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  EVP_PKEY* built = nullptr;
  if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
      EVP_PKEY_fromdata(context.get(), &built, EVP_PKEY_KEYPAIR, params.get()) != 1) {
    return "";
  }
  const std::unique_ptr<EVP_PKEY, Deleter> key(built);
  const std::unique_ptr<BIO, Deleter> bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_PrivateKey_traditional(bio.get(), key.get(), nullptr, nullptr, 0,
                                                   nullptr, nullptr) != 1) {
    return "";
  }
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  std::string pem(data, static_cast<std::size_t>(size));
  OPENSSL_cleanse(data, static_cast<std::size_t>(size));
  return pem;
}

}  // namespace

std::string openssh_rsa_key_as_pem(const std::string& file_text) {
  Secret blob;
  if (!decode_armour(file_text, blob)) return "";
  BlobReader reader(blob.bytes);
  uint32_t keys = 0;
  const char* data = nullptr;
  std::size_t size = 0;
  if (blob.bytes.compare(0, magic.size(), magic) != 0 || !reader.skip(magic.size()) ||
      !reader.string_is("none") || !reader.string_is("none") || !reader.string(data, size) ||
      !reader.u32(keys) || keys != 1 || !reader.string(data, size) || !reader.string(data, size)) {
    return "";
  }
  Secret section;
  section.bytes.assign(data, size);
  BlobReader keys_reader(section.bytes);
  uint32_t check1 = 0;
  uint32_t check2 = 0;
  if (!keys_reader.u32(check1) || !keys_reader.u32(check2) || check1 != check2 ||
      !keys_reader.string_is("ssh-rsa")) {
    return "";
  }
  // OpenSSH's order: n, e, d, iqmp, p, q.
  const Number n = keys_reader.mpint();
  const Number e = keys_reader.mpint();
  const Number d = keys_reader.mpint();
  const Number iqmp = keys_reader.mpint();
  const Number p = keys_reader.mpint();
  const Number q = keys_reader.mpint();
  const std::unique_ptr<BN_CTX, Deleter> context(BN_CTX_new());
  const Number dmp1(BN_new());
  const Number dmq1(BN_new());
  const Number p1(BN_new());
  const Number q1(BN_new());
  if (!n || !e || !d || !iqmp || !p || !q || !context || !dmp1 || !dmq1 || !p1 || !q1 ||
      BN_sub(p1.get(), p.get(), BN_value_one()) != 1 ||
      BN_sub(q1.get(), q.get(), BN_value_one()) != 1 ||
      BN_mod(dmp1.get(), d.get(), p1.get(), context.get()) != 1 ||
      BN_mod(dmq1.get(), d.get(), q1.get(), context.get()) != 1 ||
      !consistent(n.get(), e.get(), p.get(), q.get(), iqmp.get(), p1.get(), q1.get(), dmp1.get(),
                  dmq1.get(), context.get())) {
    return "";
  }
  return pem_of({{OSSL_PKEY_PARAM_RSA_N, n.get()},
                 {OSSL_PKEY_PARAM_RSA_E, e.get()},
                 {OSSL_PKEY_PARAM_RSA_D, d.get()},
                 {OSSL_PKEY_PARAM_RSA_FACTOR1, p.get()},
                 {OSSL_PKEY_PARAM_RSA_FACTOR2, q.get()},
                 {OSSL_PKEY_PARAM_RSA_EXPONENT1, dmp1.get()},
                 {OSSL_PKEY_PARAM_RSA_EXPONENT2, dmq1.get()},
                 {OSSL_PKEY_PARAM_RSA_COEFFICIENT1, iqmp.get()}});
}
