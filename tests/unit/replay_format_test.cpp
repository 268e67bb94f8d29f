// The recording file: items and sections written and read back, and what
// the reader makes of bytes that are not a whole recording of this format.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/replay/format.h"

namespace {

using namespace plat::replay;

// Writes recordings, reads them back, and checks that spoilt ones are refused for the right
// reason. An ItemWriter puts the sample items into a byte stream, which small_recording wraps with
// arguments, a start time, an end and, if asked, a seal. The first test reads the bare stream with
// an ItemReader; the others pass whole files through encode and decode and look at the refusal.
// Writer, reader and recording must all be given the same START for the clock items to come back
// right.
constexpr int64_t START = 1'767'225'600'000;

// One of every item, with the values at the edges of their codes.
std::vector<uint8_t> every_item()
{
    // The order matters: EveryItemReadsBackAsWritten finds items by index, so one added in the
    // middle shifts the later ones. New items go at the end, with the count of 22 raised.
    ItemWriter w(START);
    w.clock(START);           // 0 ms later: one byte
    w.clock(START + 63);      // the last near one
    w.clock(START + 64);      // far
    w.clock(START - 5000);    // set back
    w.present(0, 0xAB);       // a picture at step 0
    w.present(63, 0x01);      // the last near step
    // Step 127 is 64 after the present before it, one more than the gap of 63 above.
    w.present(63 + 64, 0x02); // far
    w.key(1000, {0x14B, true, false, 0, 75});
    w.key(1000, {0x1E, true, true, 'a', 0});
    w.key(1001, {0x1E, true, true, 'a', 0}); // repeated: the key before it again
    w.key_byte(1001, 0xE0);
    w.terminal_key(-2);
    w.terminal_key(255);
    w.console_clock(17);
    w.console_clock(1'000'017);
    w.fact(FACT_SOUND_CARD, false);
    w.display_error("no display");
    const uint8_t settings[] = {'0', ' ', '0', ' ', '3', '\r', '\n'};
    // The three outcomes of a read: content with its bytes, a failure with its errno and no bytes,
    // and a status alone.
    w.read("quillax2.cfg", READ_CONTENT, 0, settings, sizeof settings);
    w.read("high.dat", READ_FAILED, ENOENT, nullptr, 0);
    w.read("temp.swp", READ_AS_WRITTEN, 0, nullptr, 0);
    w.write("high.dat", false, ENOSPC);
    w.lock("high.dat", true, 0);
    return w.bytes();
}

Recording small_recording(bool sealed)
{
    Recording r;
    r.data_digest = 0x0123456789ABCDEFull;
    r.data_files = 83;
    r.args = {"play"};
    r.text = {true, false, true};
    r.start_ms = START;
    r.stream = every_item();
    // The 2000 steps must not be fewer than the highest step in the stream, 1001, since decode
    // refuses a key after the last step.
    r.end = {3, false, 2000, 3, 0xFEEDFACECAFEBEEFull, 12345};
    r.sealed = sealed;
    // Without a seal the fields keep their defaults, which the round trip expects back as score 0
    // and an empty name.
    if (sealed) r.seal = {1234, 17, 2, true, "ANNA"};
    return r;
}

TEST(ReplayFormat, EveryItemReadsBackAsWritten)
{
    const Recording rec = small_recording(false);
    ItemReader r(rec.stream, START);
    std::vector<Item> got;
    Item item;
    while (!r.at_end()) {
        // ASSERT and not EXPECT: the test stops at the first item that does not read, so the loop
        // cannot go round for ever on it.
        ASSERT_TRUE(r.next(item)) << "at byte " << r.offset();
        got.push_back(item);
    }
    // 4 clocks, 3 presents, 3 keys, a key byte, 2 terminal keys, 2 console clocks, a fact, a
    // display error, 3 reads, a write and a lock.
    ASSERT_EQ(got.size(), 22u);
    EXPECT_EQ(rec.stream[0], 0x00) << "a clock read in the same millisecond is one byte";
    const int64_t clocks[] = {START, START + 63, START + 64, START - 5000};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(got[i].kind, ItemKind::clock);
        EXPECT_EQ(got[i].value, clocks[i]);
    }
    const uint64_t steps[] = {0, 63, 127};
    const uint8_t checks[] = {0xAB, 0x01, 0x02};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(got[4 + i].kind, ItemKind::present);
        EXPECT_EQ(got[4 + i].step, steps[i]);
        EXPECT_EQ(got[4 + i].check, checks[i]);
    }
    EXPECT_EQ(got[7].key.pckey, 0x14B);
    EXPECT_EQ(got[7].key.extended, 75);
    EXPECT_TRUE(got[8].key.repeat);
    EXPECT_EQ(got[8].key.ascii, 'a');
    EXPECT_EQ(got[8].step, 1000u);
    EXPECT_EQ(got[9].key.ascii, 'a');
    EXPECT_TRUE(got[9].key.repeat && got[9].key.down);
    EXPECT_EQ(got[9].step, 1001u);
    EXPECT_EQ(got[10].value, 0xE0);
    EXPECT_EQ(got[10].step, 1001u);
    EXPECT_EQ(got[11].value, -2);
    EXPECT_EQ(got[12].value, 255);
    EXPECT_EQ(got[14].value, 1'000'017);
    EXPECT_EQ(got[15].fact, FACT_SOUND_CARD);
    EXPECT_EQ(got[15].value, 0);
    EXPECT_EQ(got[16].text, "no display");
    EXPECT_EQ(got[17].name, "quillax2.cfg");
    // The item gives its content as an offset and length in the stream, so rec must outlive it.
    EXPECT_EQ(std::string(rec.stream.begin() + static_cast<std::ptrdiff_t>(got[17].content_at),
                          rec.stream.begin() + static_cast<std::ptrdiff_t>(got[17].content_at + got[17].content_len)),
              "0 0 3\r\n");
    EXPECT_EQ(got[18].err, ENOENT);
    EXPECT_EQ(got[19].status, READ_AS_WRITTEN);
    EXPECT_EQ(got[20].kind, ItemKind::write);
    EXPECT_EQ(got[20].err, ENOSPC);
    EXPECT_EQ(got[21].kind, ItemKind::lock);
    EXPECT_EQ(got[21].status, 1);
}

TEST(ReplayFormat, ARecordingReadsBackAsWrittenSealedOrNot)
{
    for (bool sealed : {false, true}) {
        SCOPED_TRACE(sealed ? "sealed" : "not sealed");
        const Recording rec = small_recording(sealed);
        const std::vector<uint8_t> bytes = encode(rec);
        const Decoded d = decode(bytes.data(), bytes.size());
        ASSERT_EQ(d.refusal, Refusal::none) << d.why;
        EXPECT_EQ(d.rec.data_digest, rec.data_digest);
        EXPECT_EQ(d.rec.data_files, 83u);
        EXPECT_EQ(d.rec.args, rec.args);
        EXPECT_TRUE(d.rec.text.in_window);
        EXPECT_FALSE(d.rec.text.terminal);
        EXPECT_EQ(d.rec.start_ms, START);
        EXPECT_EQ(d.rec.stream, rec.stream);
        EXPECT_EQ(d.rec.end.exit_code, 3);
        EXPECT_EQ(d.rec.end.steps, 2000u);
        EXPECT_EQ(d.rec.end.digest, rec.end.digest);
        EXPECT_EQ(d.rec.end.game_ms, 12345);
        EXPECT_EQ(d.rec.sealed, sealed);
        EXPECT_EQ(d.rec.seal.score, sealed ? 1234u : 0u);
        EXPECT_EQ(d.rec.seal.name, sealed ? "ANNA" : "");
        // The checksum is the IEEE CRC-32 of all that comes before it.
        const uint32_t stored = bytes[bytes.size() - 4] | bytes[bytes.size() - 3] << 8 | bytes[bytes.size() - 2] << 16 |
                                static_cast<uint32_t>(bytes.back()) << 24;
        EXPECT_EQ(stored, crc32(bytes.data(), bytes.size() - 4));
    }
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    // The well-known check value of this CRC. Without it, encode and decode could share a wrong
    // checksum and still agree.
    EXPECT_EQ(crc32(check, sizeof check), 0xCBF43926u);
}

TEST(ReplayFormat, EveryCutAndEveryChangedByteIsRefused)
{
    const std::vector<uint8_t> bytes = encode(small_recording(true));
    // Every shorter length, from the empty file to one byte short. Which refusal is given depends
    // on where the cut falls, so only that there is one is checked.
    for (size_t n = 0; n < bytes.size(); ++n) {
        const Decoded d = decode(bytes.data(), n);
        EXPECT_NE(d.refusal, Refusal::none) << "cut to " << n << " bytes";
    }
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::vector<uint8_t> changed = bytes;
        // Flips a single bit, which a CRC-32 always notices, in a fresh copy, so just one byte
        // differs each time.
        changed[i] ^= 0x10;
        const Decoded d = decode(changed.data(), changed.size());
        // Bytes 0 to 3 mark the format and 4 and 5 hold the version. Both must be judged before
        // the checksum, which a change there breaks too; otherwise these files would be called
        // damaged. From byte 6 on, the checksum's own four bytes included, it is damage.
        const Refusal expected = i < 4 ? Refusal::not_a_recording : i < 6 ? Refusal::other_version : Refusal::damaged;
        EXPECT_EQ(d.refusal, expected) << "byte " << i << " changed";
        EXPECT_FALSE(d.why.empty());
    }
    std::vector<uint8_t> longer = bytes;
    // The checksum must be the last thing in the file, so even one zero byte after it is refused.
    longer.push_back(0);
    EXPECT_EQ(decode(longer.data(), longer.size()).refusal, Refusal::damaged);
}

TEST(ReplayFormat, OtherVersionsAreNamedAndRefused)
{
    std::vector<uint8_t> bytes = encode(small_recording(false));
    // The checksum is left as it was, so this also needs the version to be looked at first. The
    // message must name both the file's version and the one that can be read.
    bytes[4] = 2;
    const Decoded d = decode(bytes.data(), bytes.size());
    EXPECT_EQ(d.refusal, Refusal::other_version);
    EXPECT_EQ(d.version, 2);
    EXPECT_NE(d.why.find("version 2"), std::string::npos) << d.why;
    EXPECT_NE(d.why.find("version 1"), std::string::npos) << d.why;
    const std::string text = "QLXPLAY recording? no";
    EXPECT_EQ(decode(reinterpret_cast<const uint8_t*>(text.data()), text.size()).refusal, Refusal::not_a_recording);
}

TEST(ReplayFormat, ItemsThatMakeNoSenseAreDamageEvenWithARightChecksum)
{
    // Whole files with a good checksum, each with one item no recorder
    // writes: the reader refuses them before anything plays.
    struct Case {
        const char* what;
        std::vector<uint8_t> stream;
        // Goes into end.steps. The first case has it at 4 so that its key falls after the end; the
        // others have 10.
        uint64_t steps;
    } const cases[] = {
        {"a key after the last step", {0x82, 0x05, 0x1E, 0x01, 0x00, 0x00}, 4},
        {"a clock before the epoch", {0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, 10},
        {"a clock past 2038", {0x80, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, 10},
        {"an unknown item", {0x9F}, 10},
        {"a repeat of no key", {0x8B, 0x01}, 10},
        {"an unknown fact", {0x86, 0x09, 0x01}, 10},
        {"a terminal byte out of range", {0x84, 0x80, 0x04}, 10},
        {"a read cut short", {0x88, 0x08, 'h', 'i', 'g', 'h', '.', 'd', 'a', 't', 0x01, 0x7F, 0x00}, 10},
        {"a read of no name", {0x88, 0x00, 0x00, 0x00}, 10},
        {"a varint without an end", {0x81, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recording rec = small_recording(false);
        rec.stream = c.stream;
        rec.end.steps = c.steps;
        // Encoding comes after the stream is replaced, so the checksum covers the bad item and
        // cannot be the cause of the refusal.
        const std::vector<uint8_t> bytes = encode(rec);
        const Decoded d = decode(bytes.data(), bytes.size());
        EXPECT_EQ(d.refusal, Refusal::damaged);
        // The offset is where the bad item starts in the stream, not where reading it failed: the
        // read cut short is 13 bytes long and is still reported at byte 0.
        EXPECT_NE(d.why.find("does not read at byte 0"), std::string::npos) << d.why;
    }
}

} // namespace
