// SHA-256 of the manifest against the published test vectors.
#include <gtest/gtest.h>

#include <string>

#include "sha256.h"

using nokari::trainer::sha256Bytes;

TEST(Sha256, PublishedVectors) {
    EXPECT_EQ(sha256Bytes(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256Bytes("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Two blocks of padding.
    EXPECT_EQ(sha256Bytes("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(sha256Bytes(std::string(1000, 'a')).substr(0, 16), "41edece42d63e8d9");
}
