# Recomputes the stored form of one encrypted database page with the
# openssl command line: the keystream is AES-128-ECB of the counter blocks
# (the nonce, counting in its bytes 4 and 5, little-endian), the code is the
# last block of AES-128-CBC over the plain content with AES(nonce) as its
# initial vector. Arguments: key (hex), page number, usable size, a file
# holding the plain page and the stored page in hex, one a line (the nonce
# is read from the stored page). Prints the expected stored page in hex.
import subprocess
import sys

key, page_number, usable, pages = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
with open(pages) as f:
    plain_hex, stored_hex = f.read().split()
plain, stored = bytes.fromhex(plain_hex), bytes.fromhex(stored_hex)


def openssl(mode, data, iv=None):
    command = ["openssl", "enc", mode, "-nopad", "-K", key]
    if iv is not None:
        command += ["-iv", iv.hex()]
    return subprocess.run(command, input=data, capture_output=True, check=True).stdout


nonce = stored[usable + 16:usable + 32]
counter = bytearray(nonce)
blocks = []
for _ in range((usable + 16 + 15) // 16):
    blocks.append(bytes(counter))
    value = (counter[4] | counter[5] << 8) + 1 & 0xFFFF
    counter[4], counter[5] = value & 0xFF, value >> 8
keystream = openssl("-aes-128-ecb", b"".join(blocks))
code = openssl("-aes-128-cbc", plain[:usable], openssl("-aes-128-ecb", nonce))[-16:]
body = plain[:usable] + code
expected = bytes(a ^ b for a, b in zip(body, keystream)) + nonce + plain[usable + 32:]
if page_number == 1:
    expected = expected[:16] + plain[16:24] + expected[24:]
print(expected.hex())
