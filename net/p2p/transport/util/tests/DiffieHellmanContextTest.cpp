// Diffie-Hellman over the MODP groups 2, 5 and 14: agreement between two
// contexts, the secret against python3's pow, keys made by openssl against
// its own derivation, the minimal byte forms, cache invalidation and the
// refusal of peer values that are empty, too long or out of range.
#include <cctype>
#include <cstring>

#include "net/p2p/transport/util/DiffieHellmanContext.h"
#include "net/p2p/transport/util/tests/CryptoTools.h"

namespace RTMFPUtil::test {
namespace {

// The MODP primes: 2^n - 2^(n-64) - 1 + 2^64 * (floor(2^(n-130) pi) + k).
const char* const kModp1024 =
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DD"
    "EF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED"
    "EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE65381FFFFFFFFFFFFFFFF";
// By the formula above, a larger n takes in more digits of pi, so these primes share a long
// beginning and part only near the end of the shorter one. A common start is therefore no sign of
// a copying mistake.
const char* const kModp1536 =
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DD"
    "EF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED"
    "EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE45B3DC2007CB8A163BF0598DA48361C55D39A69163FA8FD24CF5F"
    "83655D23DCA3AD961C62F356208552BB9ED529077096966D670C354E4ABC9804F1746C08CA237327FFFFFFFFFFFFFFFF";
const char* const kModp2048 =
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DD"
    "EF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED"
    "EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE45B3DC2007CB8A163BF0598DA48361C55D39A69163FA8FD24CF5F"
    "83655D23DCA3AD961C62F356208552BB9ED529077096966D670C354E4ABC9804F1746C08CA18217C32905E462E36CE3B"
    "E39E772C180E86039B2783A2EC07A28FB5C55DF06F4C52C9DE2BCBF6955817183995497CEA956AE515D2261898FA0510"
    "15728E5A8AACAA68FFFFFFFFFFFFFFFF";

// The number only labels failures; the prime is what the contexts receive.
struct GroupRow {
  int number;
  const char* prime;
} const kGroups[] = {{2, kModp1024}, {5, kModp1536}, {14, kModp2048}};

// The context returns numbers without leading zero bytes, but openssl's key text puts 00 before a
// number whose top bit is set. Both sides must have the same form before they are compared. A
// value of zeros alone becomes empty.
Bytes withoutLeadingZeros(Bytes bytes) {
  size_t zeros = 0;
  while (zeros < bytes.size() && bytes[zeros] == 0) ++zeros;
  bytes.erase(bytes.begin(), bytes.begin() + zeros);
  return bytes;
}

// Asking for the public value can make the context compute it. A null answer becomes empty bytes,
// which the callers check before they use front() or data().
Bytes publicOf(DiffieHellmanContext& context) {
  uint32_t length = 0;
  const uint8_t* bytes = context.publicKey(&length);
  return bytes ? Bytes(bytes, bytes + length) : Bytes();
}

// Gives what the last computeSharedSecret left, or empty bytes when there is no secret.
Bytes secretOf(const DiffieHellmanContext& context) {
  uint32_t length = 0;
  const uint8_t* bytes = context.sharedSecret(&length);
  return bytes ? Bytes(bytes, bytes + length) : Bytes();
}

// y^x mod p by python3 for each (y, x, p), as minimal big-endian bytes; one
// run serves all, since the interpreter is slow to start.
struct PowCase {
  Bytes y, x;
  const char* prime;
};
// Builds a one-line program that holds every case and prints one result per line, in the order of
// the cases. The program uses single quotes because the shell receives it between double quotes.
std::vector<Bytes> pythonPow(const std::vector<PowCase>& cases) {
  std::string program = "for y, x, p in [";
  for (const PowCase& c : cases)
    program += "(0x" + hexOf(c.y) + ", 0x" + hexOf(c.x) + ", 0x" + c.prime + "),";
  program += "]: print('%x' % pow(y, x, p))";
  std::vector<Bytes> results;
  for (const std::string& line : toolLines("python3", "-c \"" + program + "\"")) {
    // '%x' drops leading zeros and can print an odd number of digits: 1024 prints as 400 and needs
    // the extra 0 to become the bytes 04 00.
    results.push_back(bytesOfHex(line.size() % 2 ? "0" + line : line));
  }
  EXPECT_EQ(results.size(), cases.size());
  // When python3 fails, the missing results become empty entries, so the caller still compares
  // lists of equal length.
  results.resize(cases.size());
  return results;
}

// The helper returns void because the ASSERT_ macros need that in a function.
class DiffieHellmanTest : public UtilTest {
 protected:
  // A context of generator 2 and the group's prime.
  static void setGroup(DiffieHellmanContext& context, const char* prime) {
    const Bytes p = bytesOfHex(prime);
    ASSERT_TRUE(context.setGenerator(2));
    ASSERT_TRUE(context.setPrime(p.data(), uint32_t(p.size())));
  }
};

// Alice's private key is generated inside her context and never seen here, so python3 can follow
// only bob's side. Her side is covered through the equality of the two secrets: if bob's matches
// the model, so does hers.
TEST_F(DiffieHellmanTest, BothSidesAgreeOnPythonsSecret) {
  std::mt19937 engine(3526);
  RandomNumberGenerator random;
  std::vector<PowCase> cases;
  std::vector<Bytes> ours;  // bob's public value and secret, group by group
  for (const GroupRow& group : kGroups) {
    SCOPED_TRACE(group.number);
    DiffieHellmanContext alice, bob;
    setGroup(alice, group.prime);
    setGroup(bob, group.prime);
    ASSERT_TRUE(alice.generatePrivateKey(32, &random));
    // Bob's key comes from the seeded engine and is the same in each run, which lets the test hand
    // it to the model.
    const Bytes bobKey = randomBytes(engine, 32);
    ASSERT_TRUE(bob.setPrivateKey(bobKey.data(), uint32_t(bobKey.size())));
    const Bytes alicePublic = publicOf(alice), bobPublic = publicOf(bob);
    ASSERT_FALSE(alicePublic.empty());
    ASSERT_FALSE(bobPublic.empty());
    EXPECT_NE(bobPublic.front(), 0) << "public values have no leading zero byte";
    ASSERT_TRUE(alice.computeSharedSecret(bobPublic.data(), uint32_t(bobPublic.size())));
    ASSERT_TRUE(bob.computeSharedSecret(alicePublic.data(), uint32_t(alicePublic.size())));
    EXPECT_EQ(secretOf(alice), secretOf(bob));
    EXPECT_NE(secretOf(bob).front(), 0);
    // Two cases per group, in the same order as the two entries pushed to ours: 2^key is bob's
    // public value and alicePublic^key the secret. Changing one order without the other would
    // compare unrelated numbers.
    cases.push_back({{2}, bobKey, group.prime});
    cases.push_back({alicePublic, bobKey, group.prime});
    ours.push_back(bobPublic);
    ours.push_back(secretOf(bob));
  }
  EXPECT_EQ(ours, pythonPow(cases));
}

// The hexadecimal block that openssl's key text prints under a heading.
Bytes keyTextSection(const std::vector<std::string>& lines, const std::string& heading) {
  std::string hex;
  bool inside = false;
  for (const std::string& line : lines) {
    // The heading must be the whole line. Lines indented by four spaces belong to the block, and
    // the first other line closes it, so the numbers that follow under other headings stay out.
    if (line == heading) {
      inside = true;
    } else if (inside && line.rfind("    ", 0) == 0) {
      for (char c : line) {
        // Keeps the digits and drops the colons and blanks between the bytes.
        if (std::isxdigit(static_cast<unsigned char>(c))) hex += c;
      }
    } else {
      inside = false;
    }
  }
  return bytesOfHex(hex);
}

// The private key and the peer's public value come from openssl, so a mistake that both of our
// contexts would share cannot hide here. The key text gives the raw numbers that the PEM files
// encode.
TEST_F(DiffieHellmanTest, OpensslKeysDeriveOpensslsSecret) {
  const struct {
    const char* group;
    const char* prime;
  } rows[] = {{"modp_1536", kModp1536}, {"modp_2048", kModp2048}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.group);
    // The files are created empty to reserve their names, then openssl writes into them. They are
    // removed at the end of each row.
    TempFile alicePem, bobPem, bobPublicPem, derived;
    for (const TempFile* pem : {&alicePem, &bobPem}) {
      toolLines("openssl",
                std::string("genpkey -algorithm DH -pkeyopt group:") + row.group + " -out " + pem->path());
    }
    // The steps depend on each other: both keys must exist before bob's public half is extracted,
    // and that half before alice's key can derive the secret.
    toolLines("openssl", "pkey -in " + bobPem.path() + " -pubout -out " + bobPublicPem.path());
    toolLines("openssl", "pkeyutl -derive -inkey " + alicePem.path() + " -peerkey " + bobPublicPem.path() +
                             " -out " + derived.path());
    const auto aliceText = toolLines("openssl", "pkey -in " + alicePem.path() + " -text -noout");
    const auto bobText = toolLines("openssl", "pkey -in " + bobPem.path() + " -text -noout");
    const Bytes aliceKey = keyTextSection(aliceText, "private-key:");
    const Bytes bobPublic = withoutLeadingZeros(keyTextSection(bobText, "public-key:"));
    // toolLines reports a failed run but does not stop the test. Stopping here avoids working on
    // with empty keys.
    ASSERT_FALSE(aliceKey.empty());
    ASSERT_FALSE(bobPublic.empty());

    DiffieHellmanContext alice;
    setGroup(alice, row.prime);
    ASSERT_TRUE(alice.setPrivateKey(aliceKey.data(), uint32_t(aliceKey.size())));
    // The public value is checked before the secret, so a key that was read wrongly shows up here
    // first.
    EXPECT_EQ(publicOf(alice), withoutLeadingZeros(keyTextSection(aliceText, "public-key:")));
    ASSERT_TRUE(alice.computeSharedSecret(bobPublic.data(), uint32_t(bobPublic.size())));
    EXPECT_EQ(secretOf(alice), withoutLeadingZeros(readFile(derived.path())));
  }
}

// Small numbers make the byte forms visible: g^x is short, and changing the
// generator, the prime or the key recomputes it.
TEST_F(DiffieHellmanTest, PublicValueIsMinimalAndFollowsItsInputs) {
  DiffieHellmanContext context;
  EXPECT_EQ(context.publicKey(nullptr), nullptr);
  setGroup(context, kModp1024);
  EXPECT_EQ(context.publicKey(nullptr), nullptr) << "no private key yet";
  const uint8_t one[] = {0x01}, ten[] = {0x00, 0x0A}, two[] = {0x02};
  // 2^1 is 2, a single byte although the prime has 128.
  ASSERT_TRUE(context.setPrivateKey(one, 1));
  EXPECT_EQ(publicOf(context), Bytes{0x02});
  // Equal pointers show that the second call returns the stored value.
  EXPECT_EQ(context.publicKey(nullptr), context.publicKey(nullptr)) << "cached";
  // The key 00 0A is 10, so its leading zero does no harm. 2^10 is 1024, the bytes 04 00, and the
  // value stored for key 1 must not be returned.
  ASSERT_TRUE(context.setPrivateKey(ten, 2));
  EXPECT_EQ(publicOf(context), (Bytes{0x04, 0x00}));
  for (int32_t refused : {1, 0, -3}) EXPECT_FALSE(context.setGenerator(refused));
  EXPECT_EQ(publicOf(context), (Bytes{0x04, 0x00})) << "a refused generator keeps the earlier one";
  // 5^2 is 25, still far below the prime.
  ASSERT_TRUE(context.setGenerator(5));
  ASSERT_TRUE(context.setPrivateKey(two, 1));
  EXPECT_EQ(publicOf(context), Bytes{25});
  const uint8_t small[] = {23}, even[] = {24};
  // Only the prime changes: 25 mod 23 is 2. The key and the generator are kept, and the stored 25
  // is no longer valid.
  ASSERT_TRUE(context.setPrime(small, 1));
  EXPECT_EQ(publicOf(context), Bytes{2});
  EXPECT_FALSE(context.setPrime(small, 0));
  EXPECT_FALSE(context.setPrivateKey(two, 0));
  EXPECT_EQ(publicOf(context), Bytes{2}) << "refused lengths change nothing";
  // setPrime accepts the even number, and the failure appears only when the public value is asked
  // for.
  ASSERT_TRUE(context.setPrime(even, 1));
  EXPECT_EQ(context.publicKey(nullptr), nullptr) << "an even modulus has no Montgomery form";
}

// A fake source of key material that always fails.
class FailingProvider : public IRandomProvider {
 public:
  bool fillRandom(void*, uint32_t) override { return false; }
  // The source claims to be available, so the refusal has to come from the failed fillRandom
  // itself.
  bool isAvailable() override { return true; }
};

TEST_F(DiffieHellmanTest, PrivateKeyNeedsTheGeneratorsBytes) {
  DiffieHellmanContext context;
  setGroup(context, kModp1024);
  auto* provider = new FailingProvider;
  RandomNumberGenerator failing(provider);
  // Released only after the generator has been built on it, because the generator still calls it
  // below.
  provider->release();
  // Three different reasons to refuse: no generator, a key of no bytes, and a source that fails.
  // None of them may leave a key behind, which the null public value shows.
  EXPECT_FALSE(context.generatePrivateKey(32, nullptr));
  EXPECT_FALSE(context.generatePrivateKey(0, &failing));
  EXPECT_FALSE(context.generatePrivateKey(32, &failing));
  EXPECT_EQ(context.publicKey(nullptr), nullptr);
}

// The accepted values run from 2 to p - 2. The values 0, 1 and p - 1 lead to 0, 1 or plus or minus
// 1 whatever the private key is, so such a secret would be known to everyone.
TEST_F(DiffieHellmanTest, PeerValuesOutsideTheGroupAreRefused) {
  const Bytes p = bytesOfHex(kModp1024);
  auto below = [&](uint8_t distance) {  // the prime ends in 0xFF: no borrow
    Bytes value = p;
    value.back() = uint8_t(value.back() - distance);
    return value;
  };
  // The value is p - 2, which is in range, but it is written in 129 bytes against the prime's 128.
  // It is refused for its length alone.
  Bytes padded = {0x00};
  padded.insert(padded.end(), p.begin(), p.end());
  padded[padded.size() - 1] -= 2;
  const struct {
    const char* name;
    Bytes value;
    bool accepted;
  } rows[] = {
      {"zero", {0x00}, false},
      {"one", {0x01}, false},
      {"two", {0x02}, true},
      {"p - 2", below(2), true},
      {"p - 1", below(1), false},
      {"p", below(0), false},
      {"zero bytes", {0, 0, 0}, false},
      {"p - 2 padded longer than p", padded, false},
  };
  std::mt19937 engine(2409);
  const Bytes key = randomBytes(engine, 20);
  DiffieHellmanContext context;
  setGroup(context, kModp1024);
  EXPECT_EQ(context.sharedSecret(nullptr), nullptr) << "no secret before computeSharedSecret";
  ASSERT_TRUE(context.setPrivateKey(key.data(), uint32_t(key.size())));
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(context.computeSharedSecret(row.value.data(), uint32_t(row.value.size())), row.accepted);
    // The rows share one context on purpose. "p - 1" comes after two accepted values, so the null
    // expected there also shows that a refused value removes the earlier secret.
    EXPECT_EQ(context.sharedSecret(nullptr) != nullptr, row.accepted);
  }
  // Null or empty values change nothing; a length beyond the prime is refused
  // before a byte of it is read.
  const uint8_t two[] = {0x02};
  // Sets a secret again, so that the next refusals have something they could lose.
  ASSERT_TRUE(context.computeSharedSecret(two, 1));
  EXPECT_FALSE(context.computeSharedSecret(nullptr, 8));
  EXPECT_FALSE(context.computeSharedSecret(two, 0));
  EXPECT_NE(context.sharedSecret(nullptr), nullptr);
  // Unlike the null and empty values, a length that is too long does remove the secret.
  EXPECT_FALSE(context.computeSharedSecret(two, 0x7FFFFFFF));
  EXPECT_EQ(context.sharedSecret(nullptr), nullptr);
}

}  // namespace
}  // namespace RTMFPUtil::test
