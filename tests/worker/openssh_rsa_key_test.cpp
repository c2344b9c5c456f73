// Keys as ssh-keygen writes them: an RSA key converts to the same key with
// its CRT parameters; anything else, damaged or not, is left to libssh.
#include "worker/openssh_rsa_key.h"

#include <gtest/gtest.h>
#include <libssh/libssh.h>

#include "support/agent_process.h"
#include "support/temp_dir.h"
#include "utils/ssh_handles.h"

namespace {

using namespace testing_support;

const std::string armour = "-----BEGIN OPENSSH PRIVATE KEY-----\n";

std::string keygen(const TempDir& dir, const std::string& name, const char* type,
                   const char* passphrase = "", const char* format = "RFC4716") {
  EXPECT_EQ(run_program({"ssh-keygen", "-q", "-t", type, "-N", passphrase, "-C", "", "-m", format,
                         "-f", dir.path() + "/" + name}).status, 0) << name;
  return dir.read(name);
}

// The key's bytes with `change` applied, armoured again.
template <class Change>
std::string changed(const std::string& file_text, Change change) {
  const std::size_t size = file_text.find("-----END") - armour.size();
  std::string blob = run_program({"base64", "-d"}, file_text.substr(armour.size(), size)).out;
  change(blob);
  return armour + run_program({"base64"}, blob).out + "-----END OPENSSH PRIVATE KEY-----\n";
}

TEST(OpensshRsaKeyTest, ConvertsOnlyIntactUnencryptedRsaKeys) {
  const TempDir dir;
  const std::string rsa = keygen(dir, "rsa", "rsa");
  const std::string pem = openssh_rsa_key_as_pem(rsa);
  ASSERT_EQ(pem.rfind("-----BEGIN RSA PRIVATE KEY-----\n", 0), 0u) << pem;
  ssh_key from_file = nullptr, from_pem = nullptr;
  ASSERT_EQ(ssh_pki_import_privkey_file((dir.path() + "/rsa").c_str(), nullptr, nullptr, nullptr,
                                        &from_file), SSH_OK);
  ASSERT_EQ(ssh_pki_import_privkey_base64(pem.c_str(), nullptr, nullptr, nullptr, &from_pem),
            SSH_OK);
  const utils::SshKey owned_file(from_file), owned_pem(from_pem);
  EXPECT_EQ(ssh_key_cmp(from_file, from_pem, SSH_KEY_CMP_PRIVATE), 0);
  EXPECT_EQ(openssh_rsa_key_as_pem(changed(rsa, [](std::string&) {})), pem);

  const std::string body = rsa.substr(armour.size());
  const std::pair<std::string, std::string> left_to_libssh[] = {
      {"empty", ""},
      {"PEM", keygen(dir, "pem", "rsa", "", "PEM")},
      {"Ed25519", keygen(dir, "ed25519", "ed25519")},
      {"passphrase", keygen(dir, "secret", "rsa", "Pa55-phrase")},
      {"truncated", changed(rsa, [](std::string& blob) { blob.resize(blob.size() - 40); })},
      // The private part ends in q, an empty comment and padding 1, 2, 3...
      {"q damaged", changed(rsa, [](std::string& blob) {
         blob[blob.find_last_not_of("\x01\x02\x03\x04\x05\x06\x07") - 24] ^= 0x10;
       })},
      {"odd base64 length", armour + body.substr(1)},
      {"not base64", armour + "!!!!" + body.substr(4)},
      {"no end line", armour + body.substr(0, body.find("-----"))},
  };
  for (const auto& c : left_to_libssh) EXPECT_EQ(openssh_rsa_key_as_pem(c.second), "") << c.first;
}

}  // namespace
